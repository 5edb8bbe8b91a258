#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

// The text of a PDF as pdftotext reads it, with the words apart as the page sets them; empty
// when it cannot be read.
inline QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What pdfinfo says of a PDF; empty when it cannot be read.
inline QString pdfInfo(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Its pages; 0 when it cannot be read.
inline int pdfPages(const QString &path)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    return pages.match(pdfInfo(path)).captured(1).toInt();
}

// Whether its pages are wider than high.
inline bool pdfLandscape(const QString &path)
{
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
    const QRegularExpressionMatch m = size.match(pdfInfo(path));
    return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
}
