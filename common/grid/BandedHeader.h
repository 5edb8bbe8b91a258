#pragma once

#include <QHeaderView>

class TableModel;

// The grid's column header. Plain, it is one row of column captions. Banded, it has two rows:
// the band captions on top and the column captions beneath; a band whose columns have no
// captions of their own spans both rows. Bands and captions come from the TableModel.
class BandedHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit BandedHeader(QWidget *parent = nullptr);

    void setBanded(bool banded);
    bool isBanded() const { return m_banded; }
    void setTableModel(TableModel *model) { m_table = model; }

    // The band caption drawn over a column (empty for a plain header or a column without band).
    QString bandCaption(int logicalIndex) const;
    // The rectangle, in viewport coordinates, of the band over a column: the whole height when
    // the band spans both rows.
    QRect bandRect(int logicalIndex) const;

    // The direction of the grid's order drawn before a column's caption: "▲" ascending, "▼"
    // descending, followed by the key's place when there are several; empty when unsorted.
    QString sortMark(int logicalIndex) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int bandOf(int logicalIndex) const;
    bool bandHasColumnCaptions(int band) const;
    void drawCell(QPainter *painter, const QRect &cell, const QRect &clip, const QString &text,
                  Qt::Alignment alignment, int logicalIndex) const;

    TableModel *m_table = nullptr;
    bool m_banded = false;
};

// Paints one header cell (section background and caption) in the look of the header, clipped;
// shared with the footer row, which wears the same look.
void paintHeaderCell(QPainter *painter, const QHeaderView *header, const QRect &cell, const QRect &clip,
                     const QString &text, Qt::Alignment alignment, int section);
