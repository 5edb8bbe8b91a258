#include "GridExport.h"

#include "Errors.h"
#include "FooterRow.h"
#include "Grid.h"
#include "Money.h"
#include "MoneyTotal.h"
#include "ShownRows.h"
#include "XlsWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace GridExport {

namespace {
SaveDialogHook &hook()
{
    static SaveDialogHook h;
    return h;
}

xls::Cell cellOf(const QVariant &v)
{
    if (v.isNull() || !v.isValid()) return xls::Cell::blank();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return xls::Cell::fromNumber(v.toDouble());
    case QMetaType::QDate:
        return xls::Cell::fromDate(v.toDate());
    case QMetaType::QDateTime:
        return xls::Cell::fromDate(v.toDateTime().date());
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<Money>())
        return xls::Cell::fromMoneyUnits(v.value<Money>().units());
    if (v.metaType() == QMetaType::fromType<MoneyTotal>()) {
        const MoneyTotal t = v.value<MoneyTotal>();
        if (const auto m = t.toMoney()) return xls::Cell::fromMoneyUnits(m->units());
        return t.isInRange() ? xls::Cell::fromMoney(t.toDouble()) : xls::Cell::fromText(t.toDecimalString());
    }
    return xls::Cell::fromText(v.toString());
}
} // namespace

namespace {

// Whether a file can be made in the folder: asked of the folder itself, since Windows' access
// lists (a standard user in Program Files) are not in its attributes.
bool canWriteIn(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tamsaron-XXXXXX")));
    return probe.open();
}

bool isInside(const QString &path, const QString &folder)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (f.isEmpty()) return false;
    return p.compare(f, cs) == 0 || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'), cs);
}

} // namespace

QString startFolder()
{
    return startFolder(QDir::currentPath(), QCoreApplication::applicationDirPath());
}

QString startFolder(const QString &working, const QString &programFolder)
{
    if (!isInside(working, programFolder) && canWriteIn(working)) return working;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void setSaveDialogHook(SaveDialogHook h)
{
    hook() = std::move(h);
}

SaveRequest saveRequest(const QString &proposedName)
{
    SaveRequest r;
    r.title = QStringLiteral("บันทึกเป็น");
    r.directory = startFolder();
    r.filter = QStringLiteral("Excel 2003 file (*.xls)");
    r.defaultSuffix = QStringLiteral("xls");
    r.proposedName = proposedName;
    return r;
}

SaveRequest pdfSaveRequest(const QString &proposedName)
{
    SaveRequest r = saveRequest(proposedName);
    r.title = QStringLiteral("บันทึกเป็น PDF");
    r.filter = QStringLiteral("ไฟล์ PDF (*.pdf)");
    r.defaultSuffix = QStringLiteral("pdf");
    return r;
}

// Qt's file dialog keeps its history and last folder in the toolkit's own settings file
// (QtProject.conf in the user's settings folder) and cannot be told not to. The program keeps no
// files but its own settings, so the toolkit's go to a folder of this run, removed at its end.
void keepNoDialogHistory()
{
    static QTemporaryDir folder;
    static const bool redirected = [] {
        if (folder.isValid())
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        return folder.isValid();
    }();
    Q_UNUSED(redirected);
}

QString askSavePath(QWidget *parent, const QString &proposedName)
{
    return askSavePath(parent, saveRequest(proposedName));
}

QString askSavePath(QWidget *parent, const SaveRequest &r)
{
    QString path;
    if (hook()) {
        path = hook()(parent, r);
    } else {
        keepNoDialogHistory();
        QFileDialog dialog(parent, r.title, r.directory, r.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(r.defaultSuffix);
        dialog.selectNameFilter(r.filter);
        if (!r.proposedName.isEmpty()) dialog.selectFile(QDir(r.directory).filePath(r.proposedName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        path = dialog.selectedFiles().constFirst();
    }
    if (path.isEmpty()) return QString();
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + r.defaultSuffix;
    return path;
}

bool fill(const Grid &grid, xls::Workbook &workbook, const StepPace &pace)
{
    const TableModel *model = grid.model();
    // The columns are taken before the first batch: what the user changes meanwhile comes too late.
    const QList<int> columns = grid.shownColumns();
    QStringList header;
    for (int c : columns)
        header << model->caption(c);
    workbook.setHeader(header);
    if (grid.kind() == Grid::Kind::Banded) {
        // The band captions stand over their shown columns, as in the grid's header.
        QList<xls::Band> bands;
        const QList<GridColumn> &defined = model->columns();
        int previousBand = -1;
        for (int i = 0; i < int(columns.size()); ++i) {
            const int c = columns[i];
            const int band = c < defined.size() ? defined[c].band : -1;
            if (band >= 0 && band < model->bands().size()) {
                if (band == previousBand)
                    bands.last().last = i;
                else
                    bands.append({model->bands()[band].caption, i, i});
            }
            previousBand = band;
        }
        workbook.setBands(bands);
    }
    // The footer's totals, as formulas under the rows, for the summed columns shown.
    QVector<int> totals;
    for (const int c : grid.footer()->sumColumns()) {
        if (const qsizetype at = columns.indexOf(c); at >= 0) totals << int(at);
    }
    workbook.setTotals(totals);
    QVector<int> rows;
    if (!shownDatasetRows(grid, &rows, pace)) return false;
    QVector<xls::Cell> cells(columns.size());
    // A list whose read was cancelled says so before its rows.
    if (const QString partial = grid.partialText(); !partial.isEmpty() && !columns.isEmpty()) {
        cells[0] = cellOf(Grid::incompleteHeading(partial));
        workbook.addRow(cells);
        cells[0] = xls::Cell();
    }
    const int count = int(rows.size());
    workbook.expectRows(count);
    StepBatch batch;
    for (int r = 0; r < count; ++r) {
        // Through the dataset row: the model answers in its own (sorted) order, which a sort
        // meanwhile may change.
        const int row = model->rowOf(rows[r]);
        for (qsizetype i = 0; i < columns.size(); ++i)
            cells[i] = cellOf(model->rawValue(row, columns[i]));
        workbook.addRow(cells);
        if (pace && batch.over(r + 1) && !pace(r + 1, count)) return false;
    }
    return true;
}

void save(const Grid &grid, const QString &path, const QString &sheetName)
{
    xls::Workbook workbook(sheetName);
    fill(grid, workbook);
    if (!workbook.save(path))
        throw AppError(
            QStringLiteral("%1\n(%2)").arg(workbook.errorString(), QDir::toNativeSeparators(path)));
}

bool save(const Grid &grid, const QString &path, const QString &sheetName, StepProgress &progress)
{
    progress.begin();
    const auto over = qScopeGuard([&progress] { progress.end(); });
    xls::Workbook workbook(sheetName);
    const StepPace pace = progress.pacer([](int done, int all) {
        return QStringLiteral("กำลังส่งออก %1 / %2 รายการ\u2026")
            .arg(Grid::groupedCount(done), Grid::groupedCount(all));
    });
    // Stopped here, the rows taken so far go with the workbook (and its temporary file).
    if (!fill(grid, workbook, pace)) return false;
    // Writing the file is the workbook's alone: it runs on a thread of its own.
    QString failure;
    const bool saved = progress.runOffThread([&](const StepProgress::Report &report) {
        workbook.setProgress([&report](qint64 written, qint64 total) {
            const int percent = total > 0 ? int(written * 100 / total) : 100;
            return report(QStringLiteral("กำลังบันทึกไฟล์ %1%\u2026").arg(percent));
        });
        if (workbook.save(path)) return true;
        failure = workbook.errorString();
        return false;
    });
    if (saved) return true;
    // A cancel leaves no file, as any failed save does.
    if (workbook.wasStopped()) return false;
    throw AppError(QStringLiteral("%1\n(%2)").arg(failure, QDir::toNativeSeparators(path)));
}

bool run(QWidget *parent, const Grid &grid, const QString &proposedName, const QString &sheetName,
         StepProgress *progress)
{
    const QString path = askSavePath(parent, proposedName);
    if (path.isEmpty()) return false;
    if (progress) return save(grid, path, sheetName, *progress);
    save(grid, path, sheetName);
    return true;
}

} // namespace GridExport
