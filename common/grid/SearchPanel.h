#pragma once

#include "Money.h"

#include <QSortFilterProxyModel>
#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

// The grid's search filter, over the grid's TableModel: keeps the rows where any column's shown
// text contains the search text (ignoring case; Thai has none). It never sorts. Changing the text
// re-filters in place, as one layout change, rather than rebuilding the proxy, which stays fast
// at 100,000 rows. A search that is a number finds an amount as typed, without its separators.
class GridFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit GridFilter(QObject *parent = nullptr);

    void setSearchText(const QString &text);
    bool isFiltering() const { return !m_text.isEmpty(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_text;
    bool m_numeric = false;  // the text could be part of a shown amount or number
    bool m_dateLike = false; // the text could be part of a shown date
    // A number as typed, without group separators ("10001.5"): amounts match it by their text
    // without separators and by value.
    bool m_number = false;
    std::optional<Money> m_value;
};

// The search box above the rows. It reports the text about a second after the user stops
// typing (at once on Enter), so a long list is not filtered on every key. Escape clears a
// search at once; only Escape in an empty box goes on to close the window.
class SearchPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DelayMs = 1000;

    explicit SearchPanel(QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const;

Q_SIGNALS:
    void searchRequested(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_edit;
    QTimer m_timer;
};
