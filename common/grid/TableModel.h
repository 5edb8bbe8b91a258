#pragma once

#include "CellText.h"
#include "Dataset.h"
#include "Money.h"
#include "RowOrder.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <limits>
#include <memory>
#include <optional>

// A column of a list window's grid.
struct GridColumn
{
    QString field;   // dataset column shown
    QString caption; // empty: the band's caption stands for the column
    int width = 0;   // pixels; 0 takes the grid's default
    int band = -1;   // index into the grid's bands (banded grids only)
    Qt::Alignment captionAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool hidden = false; // starts hidden; a hidden column is neither exported nor printed
};

// A band of a banded grid: a caption over one or more neighbouring columns.
struct GridBand
{
    QString caption;
    int width = 0; // pixels; 0: the sum of its columns' widths
};

// One key of a grid's order: a grid column and its direction.
struct SortKey
{
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    friend bool operator==(const SortKey &, const SortKey &) = default;
};

// The grid's model over a Dataset's rows in memory. It answers every question about a cell:
// the display role is the shown text (money in the money format, dates in the short date
// format of the locale), RawRole the typed value (Money, QDate, int, QString, or a null
// QVariant), the alignment role right-aligns money. Loads reset the model once; deletes,
// inserts and updates of single rows are passed on as such.
//
// Rows stand in the dataset's order, or sorted by up to a few keys: a model row is then a place
// in that order, and datasetRow() gives the dataset row behind it. Text sorts as Thai readers
// expect (QCollator for the Thai locale, whatever the process's locale), amounts, numbers and
// dates by value; empty values come last in either direction and ties keep the dataset's order.
// A load keeps the keys and sorts the new rows; a row added later goes to the end. Each column's
// sort keys are built once and kept until the rows change.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { RawRole = Qt::UserRole };

    explicit TableModel(QObject *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }
    // Without columns every dataset column is shown, captioned by its name.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    void setBands(const QList<GridBand> &bands);
    const QList<GridBand> &bands() const { return m_bands; }

    // The dataset column behind a grid column, or -1 when the dataset has no such field.
    int datasetColumn(int column) const;
    // The grid column showing a field, or -1.
    int columnOf(const QString &field) const;
    // The column's own caption, or its band's where it has none.
    QString caption(int column) const;
    FieldType fieldType(int column) const;

    QVariant rawValue(int row, int column) const;
    QString displayText(int row, int column) const;
    QString format(const QVariant &raw, FieldType type) const;
    // How cells are shown and searched, in the locale of the last load.
    const CellText &cellText() const { return m_cells; }
    // Whether the cell's shown text (displayText) contains the text (CellText::contains).
    bool shownTextContains(int row, int column, QStringView text, Qt::CaseSensitivity cs) const;
    // Whether a cell's amount matches a number as a clerk types it (CellText::amountMatches).
    bool amountMatches(int row, int column, QStringView number, std::optional<Money> value) const;
    // A shown text of the column at least as wide as any of its values' (for ids, dates and
    // money; empty for text and for a column without values). Found from the typed values
    // without formatting each: the value of the most digits, the date of the longest text.
    QString widestText(int column) const;

    // The order: keys first to last; none is the dataset's own order.
    void setSortKeys(const QList<SortKey> &keys);
    const QList<SortKey> &sortKeys() const { return m_sortKeys; }
    // One key (Qt's sort, as a view's sort calls it); a column of -1 returns to the dataset's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The dataset rows in the order of the keys, without changing the model: the work of a sort.
    QVector<int> sortedOrder(const QList<SortKey> &keys) const;
    // A sort by the keys, ready to run on another thread (RowOrder::run), and its end on this
    // one: the rows put in its order with the keys it was made for. False (and nothing changes)
    // when the rows changed since it was prepared.
    RowOrder prepareOrder(const QList<SortKey> &keys) const;
    bool finishOrder(RowOrder &&sorted, const QList<SortKey> &keys);
    // Counts every change of the rows (a load, a step of a read, an insert, a delete, an update).
    quint64 generation() const { return m_generation; }
    // Counts the changes but a read's later steps, which only add rows at the end.
    quint64 changesButAppends() const { return m_changes; }
    // The dataset row behind a model row, and back (-1 when out of range).
    int datasetRow(int row) const;
    int rowOf(int datasetRow) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void remap();
    void rowsChanged(bool appended = false);
    // The sort's column keys kept for the next sort, while the rows are those they were built from.
    void keepKeys(const RowOrder &sorted) const;
    // Puts the rows in this order of dataset rows (empty: the dataset's), moving persistent
    // indexes with their rows.
    void applyOrder(QVector<int> order);
    void setOrder(QVector<int> order);

    QPointer<Dataset> m_dataset;
    QList<GridColumn> m_columns;
    QList<GridBand> m_bands;
    QVector<int> m_map; // grid column -> dataset column
    QStringList m_shownFields;
    CellText m_cells;
    quint64 m_generation = 0;
    quint64 m_changes = 0;
    // A column's extremes over its first rows, for widestText.
    struct Extremes
    {
        int rows = 0;
        FieldType type = FieldType::Text;
        qint64 high = std::numeric_limits<qint64>::min();
        qint64 low = std::numeric_limits<qint64>::max();
        QString widestTotal;
    };
    mutable QHash<int, Extremes> m_extremes; // by dataset column
    void extendExtremes(int datasetColumn, Extremes &e) const;
    mutable QHash<int, std::shared_ptr<const ColumnKeys>> m_columnKeys; // by dataset column
    bool m_resetting = false;
    QList<SortKey> m_sortKeys;
    // Model row -> dataset row and back; both empty while the rows stand in the dataset's order.
    QVector<int> m_order;
    QVector<int> m_position;
    int m_removing = -1; // the model row of the dataset row being removed
};
