#pragma once

#include <QFile>
#include <QString>
#include <QTest>

// What a drill did, for the one-line summary the test command prints: one line per drill run
// ("name faults-injected rows-checked rows-lost-or-doubled") in drills.log of the test run's
// temporary folder.
namespace DrillLog {

inline void record(const char *name, int faults, qint64 rowsChecked, qint64 rowsLostOrDoubled)
{
    const QByteArray dir = qgetenv("TAMSARON_TEST_TMP");
    if (dir.isEmpty()) return;
    QFile f(QFile::decodeName(dir) + QStringLiteral("/drills.log"));
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    QByteArray tag = QTest::currentDataTag() ? QByteArray(":") + QTest::currentDataTag() : QByteArray();
    f.write(QByteArray(name).replace(' ', '_') + tag.replace(' ', '_') + ' ' + QByteArray::number(faults) +
            ' ' + QByteArray::number(rowsChecked) + ' ' + QByteArray::number(rowsLostOrDoubled) + '\n');
}

} // namespace DrillLog
