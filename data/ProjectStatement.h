#pragma once

#include "Money.h"
#include "MoneyTotal.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class Connection;

// A project's statement over a date range: the contract, the balance brought forward from before
// the range, every receipt and payment of the range in date order with the running balance, the
// totals, and the payments summed by category. Every sum is exact.
struct ProjectStatement
{
    struct Project
    {
        qint32 id = 0;
        QString code;
        QString name;
        QString client;
        QDate start;
        QDate end;
        std::optional<Money> price; // none: the construction price is not recorded
    };
    enum class Kind { Receipt, Payment };
    struct Entry
    {
        QDate date;
        Kind kind = Kind::Receipt;
        qint32 id = 0;
        QString description;
        QString payee;    // payments only
        QString category; // payments only; empty without one
        Money amount;
        MoneyTotal balance; // after this entry
    };
    struct CategoryTotal
    {
        QString category; // empty: payments without a category
        MoneyTotal paid;
        qint64 payments = 0;
    };

    Project project;
    QDate from;
    QDate to;
    MoneyTotal broughtForward;
    QVector<Entry> entries;
    MoneyTotal received;
    MoneyTotal paid;
    QVector<CategoryTotal> byCategory; // in Thai dictionary order, those without a category last

    MoneyTotal balance() const { return broughtForward + received - paid; }
};

namespace ProjectStatements {

// The project's contract facts, by :pidx.
extern const QString SqlProject;
// What the project's receipts less its payments came to before :d1.
extern const QString SqlBroughtForward;
// The receipts and payments of the range (:d1 to :d2), in date order, receipts of a day before
// its payments, then in the order recorded.
extern const QString SqlEntries;
// The range's payments summed by category (read sorts them in Thai dictionary order, those
// without a category, or whose category is gone, last).
extern const QString SqlCategories;

// The project, or nothing when it is not (or no longer) in the database. Throws DbError.
std::optional<ProjectStatement::Project> readProject(Connection &connection, qint32 projectId);

// Called between steps of the read with the rows read so far, and while the server works on
// the entries before its first answer (with none); answering false stops it.
using ReadPacer = std::function<bool(int rowsSoFar)>;

// The statement of the project over from..to; nothing when the pacer stopped it. A save by
// another clerk between the statements that could leave the category totals apart from the
// rows is caught and the statement read again. Throws DbError, or AppError when the project is
// gone or the figures would not agree.
std::optional<ProjectStatement> read(Connection &connection, const ProjectStatement::Project &project,
                                     const QDate &from, const QDate &to, const ReadPacer &pacer = {});

// A part as a percentage of the price with two decimals ("12.50%"), rounded half away from zero;
// "-" when there is no price, a price of zero, or a part out of range.
QString percentOf(const MoneyTotal &part, const std::optional<Money> &price);

} // namespace ProjectStatements
