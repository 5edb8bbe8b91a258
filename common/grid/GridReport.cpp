#include "GridReport.h"

#include "BandedHeader.h"
#include "FooterRow.h"
#include "FreeOffThread.h"
#include "Grid.h"
#include "ShownRows.h"
#include "StepProgress.h"

#include <utility>

namespace GridReport {

Report fromGrid(const Grid &grid, const QString &title, const QStringList &headings)
{
    return *fromGrid(grid, title, headings, StepPace());
}

std::optional<Report> fromGrid(const Grid &grid, const QString &title, const QStringList &headings,
                               const StepPace &pace)
{
    Report report;
    report.title = title;
    report.headings = headings;
    const TableModel *model = grid.model();
    // A hidden column is left out of the report as it is out of the grid. The columns and the
    // footer are taken before the first batch: what the user changes meanwhile comes too late.
    const QList<int> columns = grid.shownColumns();
    const bool banded = grid.kind() == Grid::Kind::Banded;
    if (banded) {
        for (const GridBand &band : model->bands())
            report.bands << band.caption;
    }
    const QList<GridColumn> &defined = model->columns();
    bool leading = true; // still among the leading ids and codes
    for (int c : columns) {
        ReportColumn column;
        // A banded grid shows a column's own caption under its band; a plain grid shows the
        // band's caption where a column has none of its own, as the model's caption does.
        const bool inBand = banded && c < defined.size();
        column.caption = inBand ? defined[c].caption : model->caption(c);
        column.band = inBand ? defined[c].band : -1;
        column.width = grid.header()->sectionSize(c);
        const FieldType type = model->fieldType(c);
        column.alignment = type == FieldType::Money ? Qt::AlignRight : Qt::AlignLeft;
        const bool names = type == FieldType::Integer || type == FieldType::BigInt || grid.isCodeColumn(c);
        leading = leading && names;
        if (leading)
            column.kind = ReportColumn::Kind::Key;
        else if (type != FieldType::Text || grid.isCodeColumn(c))
            column.kind = ReportColumn::Kind::Figure;
        report.columns.append(column);
    }
    const FooterRow *footer = grid.footer();
    if (!footer->sumColumns().isEmpty()) {
        for (int c : columns)
            report.footer << footer->text(c);
    }
    QVector<int> rows;
    if (!shownDatasetRows(grid, &rows, pace)) return std::nullopt;
    const int count = int(rows.size());
    report.rows.reserve(count);
    StepBatch batch;
    for (int r = 0; r < count; ++r) {
        // Through the dataset row, so a sort meanwhile does not move the rows under the report.
        const int row = model->rowOf(rows[r]);
        QStringList texts;
        texts.reserve(columns.size());
        for (int c : columns)
            texts << model->displayText(row, c);
        report.rows.append(texts);
        if (pace && batch.over(r + 1) && !pace(r + 1, count)) return std::nullopt;
    }
    return report;
}

void release(std::optional<Report> &&report)
{
    constexpr qsizetype freedHere = 20000;
    if (!report || report->rows.size() < freedHere) {
        report.reset();
        return;
    }
    // The rows are the bulk of it; freed in slices, they leave the heap to the window meanwhile.
    freeSlicedOffThread(std::exchange(report->rows, QVector<QStringList>()));
    report.reset();
}

} // namespace GridReport
