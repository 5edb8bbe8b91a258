#include "XlsWriter.h"

#include <QSaveFile>

namespace xls {

struct Workbook::Impl
{
    QString sheetName;
    QStringList header;
    QVector<QVector<Cell>> rows;
    QString error;
};

Workbook::Workbook(const QString &sheetName) : d(new Impl)
{
    d->sheetName = sheetName;
}

Workbook::~Workbook()
{
    delete d;
}

void Workbook::setHeader(const QStringList &captions)
{
    d->header = captions;
}

void Workbook::addRow(const QVector<Cell> &cells)
{
    d->rows.append(cells);
}

int Workbook::rowCount() const
{
    return int(d->rows.size());
}

bool Workbook::write(QIODevice *)
{
    d->error = QStringLiteral("not written yet");
    return false;
}

QString Workbook::errorString() const
{
    return d->error;
}

bool Workbook::save(const QString &path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        d->error = f.errorString();
        return false;
    }
    if (!write(&f))
        return false;
    if (!f.commit()) {
        d->error = f.errorString();
        return false;
    }
    return true;
}

} // namespace xls
