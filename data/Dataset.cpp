#include "Dataset.h"

#include "Errors.h"
#include "FreeOffThread.h"
#include "Money.h"
#include "SqlText.h"

#include <QDate>
#include <QElapsedTimer>

#include <memory>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

QString quoted(const QString &identifier)
{
    QString id = identifier;
    id.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + id + QLatin1Char('`');
}

// A column or a bound value in the form two of them compare exactly: text byte for byte (the
// collation takes "a" for "A" and Thai marks for their absence), amounts as decimals (a bound
// text against a DECIMAL would be compared as doubles), dates as dates.
QString asRead(const QString &expression, FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return QStringLiteral("cast(%1 as binary)").arg(expression);
    case FieldType::Money:
        return QStringLiteral("cast(%1 as decimal(65,4))").arg(expression);
    case FieldType::Date:
        return QStringLiteral("cast(%1 as date)").arg(expression);
    case FieldType::Integer:
    case FieldType::BigInt:
        break;
    }
    return expression;
}

} // namespace

namespace {

bool isClauseWord(const QString &word)
{
    static const QStringList words{
        QStringLiteral("where"),     QStringLiteral("left"),   QStringLiteral("right"),
        QStringLiteral("inner"),     QStringLiteral("outer"),  QStringLiteral("cross"),
        QStringLiteral("natural"),   QStringLiteral("join"),   QStringLiteral("straight_join"),
        QStringLiteral("on"),        QStringLiteral("using"),  QStringLiteral("group"),
        QStringLiteral("order"),     QStringLiteral("having"), QStringLiteral("limit"),
        QStringLiteral("union"),     QStringLiteral("for"),    QStringLiteral("lock"),
        QStringLiteral("window"),    QStringLiteral("into"),   QStringLiteral("full"),
        QStringLiteral("procedure"),
    };
    return words.contains(word.toLower());
}

// The first table after a top-level `from`, and the name its columns carry in the result (its
// alias, or its own name).
struct FromTable
{
    QString table;
    QString alias;
};

// A word of the statement's code, or one quoted name, or a single other character; literals
// and comments are left out.
struct Token
{
    QString text;
    bool word = false;
    bool quoted = false; // a `name`
};

QVector<Token> tokensOf(const QString &sql)
{
    QVector<Token> tokens;
    for (const SqlPiece &p : splitSql(sql)) {
        const QStringView text = QStringView(sql).mid(p.from, p.length);
        switch (p.kind) {
        case SqlPiece::Kind::Comment:
            break;
        case SqlPiece::Kind::Literal:
            tokens.append({QStringLiteral("''"), false, false});
            break;
        case SqlPiece::Kind::Name: {
            QString name = text.mid(1).toString();
            if (name.endsWith(QLatin1Char('`'))) name.chop(1);
            name.replace(QLatin1String("``"), QLatin1String("`"));
            tokens.append({name, true, true});
            break;
        }
        case SqlPiece::Kind::Code:
            for (qsizetype i = 0; i < text.size();) {
                if (text[i].isSpace()) {
                    ++i;
                } else if (isSqlWordChar(text[i])) {
                    qsizetype j = i;
                    while (j < text.size() && isSqlWordChar(text[j]))
                        ++j;
                    tokens.append({text.mid(i, j - i).toString(), true, false});
                    i = j;
                } else {
                    tokens.append({text.mid(i, 1).toString(), false, false});
                    ++i;
                }
            }
            break;
        }
    }
    return tokens;
}

FromTable parseFirstTable(const QString &sql)
{
    const QVector<Token> tokens = tokensOf(sql);
    int depth = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.text == QLatin1String("(") && !t.quoted) {
            ++depth;
        } else if (t.text == QLatin1String(")") && !t.quoted) {
            --depth;
        } else if (depth == 0 && t.word && !t.quoted &&
                   t.text.compare(QLatin1String("from"), Qt::CaseInsensitive) == 0) {
            auto wordAt = [&](qsizetype at) {
                return at < tokens.size() && tokens[at].word ? tokens[at] : Token();
            };
            FromTable f;
            f.table = wordAt(i + 1).text;
            f.alias = f.table;
            qsizetype next = i + 2;
            Token w = wordAt(next);
            if (!w.quoted && w.text.compare(QLatin1String("as"), Qt::CaseInsensitive) == 0)
                w = wordAt(++next);
            if (!w.text.isEmpty() && (w.quoted || !isClauseWord(w.text))) f.alias = w.text;
            return f;
        }
    }
    return FromTable();
}

} // namespace

QString firstTableOf(const QString &sql)
{
    return parseFirstTable(sql).table;
}

Dataset::Dataset(Connection *connection, QObject *parent) : QObject(parent), m_connection(connection) {}

void Dataset::setSql(const QString &sql)
{
    m_sql = sql;
    const FromTable t = parseFirstTable(sql);
    m_table = t.table;
    m_alias = t.alias;
    m_key = primaryKeyOf(m_table);
    m_insertColumns.clear();
    m_insertSql.clear();
    m_insertReturningSql.clear();
}

void Dataset::setFields(const QList<FieldDef> &fields)
{
    m_fields = fields;
}

void Dataset::setMacro(const QString &name, const Condition &condition)
{
    m_macros.insert(name, condition);
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    for (auto &p : m_params) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    m_params.append({name, value});
}

void Dataset::setColumnsFrom(const QVector<ResultColumn> &columns)
{
    m_columns.clear();
    m_index.clear();
    m_own.clear();
    m_sourceNames.clear();
    m_writtenAs.clear();
    m_insertColumns.clear();
    m_insertSql.clear();
    m_insertReturningSql.clear();
    // The server names each column's table (its alias in the statement; nothing for a computed
    // column). Should it name none at all, every column is taken as the first table's.
    bool tablesKnown = false;
    for (const ResultColumn &f : columns)
        tablesKnown = tablesKnown || !f.table.isEmpty();
    QHash<QString, int> seen;
    for (const ResultColumn &f : columns) {
        Column c;
        const QString &base = f.name;
        const int times = seen.value(base, 0);
        seen.insert(base, times + 1);
        c.name = times == 0 ? base : base + QLatin1Char('_') + QString::number(times);
        c.type = f.type;
        c.readOnly = true;
        // A repeated name is always another table's column: the first one is the one written.
        const bool own = times == 0 && (!tablesKnown || f.table.compare(m_alias, Qt::CaseInsensitive) == 0 ||
                                        f.table.compare(m_table, Qt::CaseInsensitive) == 0);
        for (const FieldDef &d : m_fields) {
            if (d.name == c.name) {
                c.type = d.type;
                c.size = d.size;
                c.required = d.required;
                c.readOnly = d.readOnly || !own;
                c.declared = true;
                break;
            }
        }
        const QString value = QStringLiteral("p%1").arg(m_columns.size());
        m_writtenAs.append({quoted(c.name), value, QLatin1Char(':') + value});
        m_index.insert(c.name, int(m_columns.size()));
        m_columns.append(c);
        m_own.append(own);
        m_sourceNames.append(base);
    }
}

QVector<FieldType> Dataset::columnTypes() const
{
    QVector<FieldType> types;
    types.reserve(m_columns.size());
    for (const Column &c : m_columns)
        types.append(c.type);
    return types;
}

Dataset::~Dataset()
{
    releaseRows();
}

#ifdef __GLIBC__
namespace {
// A long list's rows are freed on a worker (releaseRows). glibc gathers small freed blocks in its
// fast bins, and a larger free then merges all of them while it holds the heap's lock, which the
// window's thread waits for at its next allocation: a million rows freed that way held the window
// up to 200 ms at a time. Without fast bins each free merges its own block at once. Set while the
// program loads, before any other thread runs.
[[maybe_unused]] const bool noFastBins = mallopt(M_MXFAST, 0) == 1;
} // namespace
#endif

void Dataset::releaseRows()
{
    // Freeing a million rows' cells takes the better part of a second. The rows are ours alone
    // (their texts' shares are counted atomically), so a worker can free them.
    constexpr qsizetype freedHere = 20000;
    if (m_rows.size() < freedHere) {
        m_rows.clear();
        return;
    }
    freeSlicedOffThread(std::exchange(m_rows, QVector<Row>()));
}

void Dataset::load(bool keepCurrent)
{
    // The rows are being filled in under the caller: a second read would pull them away.
    if (m_reading) throw AppError(QStringLiteral("กำลังอ่านข้อมูลอยู่ กรุณารอให้อ่านเสร็จหรือกดยกเลิกก่อน"));
    const QVariant key = keepCurrent ? currentKey() : QVariant();
    const int oldRow = keepCurrent ? m_current : -1;
    const State oldState = m_state;
    Q_EMIT aboutToReset();
    releaseRows();
    m_current = -1;
    m_pending.clear();
    m_editRow = -1;
    m_partial = false;
    const auto columnsRead = [this](const QVector<ResultColumn> &columns) {
        setColumnsFrom(columns);
        return columnTypes();
    };
    // The same record when it is still there; else the one that took its place.
    const auto pickCurrent = [&] {
        if (m_rows.isEmpty()) return;
        const int found = key.isNull() ? -1 : findKey(key);
        m_current = found >= 0 ? found : qBound(0, oldRow, rowCount() - 1);
    };
    const QString sql = expandMacros(m_sql, m_macros);
    bool shown = false;
    bool stepped = false;
    try {
        if (!m_pacer) {
            m_rows = m_connection->select(sql, m_params, columnsRead);
        } else {
            for (int attempt = 0;; ++attempt) {
                try {
                    readInSteps(sql, columnsRead, pickCurrent, &shown, &stepped);
                    break;
                } catch (const DbError &e) {
                    // Lost on the way: read again from the start on a new session, once, as any
                    // read is; the rows of the broken attempt go.
                    if (attempt > 0 || !e.isConnectionLost() || m_lostInSilence) throw;
                    if (shown) Q_EMIT aboutToReset();
                    shown = false;
                    releaseRows();
                    m_current = -1;
                }
            }
        }
        // The room the rows grew into goes back. For a long list that copies the whole vector in
        // one piece on the window's thread (about 35 ms at 1,000,000 rows) to save at most a row's
        // handle, 24 bytes, against the 850 or so of the row itself: a long list keeps its room.
        constexpr qsizetype squeezedBelow = 1 << 18;
        if (m_rows.size() < squeezedBelow) m_rows.squeeze();
    } catch (...) {
        // No rows; still usable for a new record when the columns are known.
        if (shown) Q_EMIT aboutToReset();
        releaseRows();
        m_current = -1;
        m_reading = false;
        m_state = m_columns.isEmpty() ? State::Inactive : State::Browse;
        Q_EMIT wasReset();
        if (m_state != oldState) Q_EMIT stateChanged(m_state);
        Q_EMIT currentRowChanged(m_current);
        if (stepped) Q_EMIT readFinished();
        throw;
    }
    if (shown) {
        // The record that was current may have come in after the first step.
        if (!key.isNull() && m_current >= 0 && currentKey() != key) {
            const int found = findKey(key);
            if (found >= 0) setCurrentRow(found);
        }
        if (stepped) Q_EMIT readFinished();
        return;
    }
    m_state = State::Browse;
    pickCurrent();
    Q_EMIT wasReset();
    Q_EMIT stateChanged(m_state);
    Q_EMIT currentRowChanged(m_current);
}

void Dataset::readInSteps(const QString &sql, const Connection::ColumnsRead &columnsRead,
                          const std::function<void()> &pickCurrent, bool *shown, bool *stepped)
{
    m_lostInSilence = false;
    // The server may work a while before the first row (a sum over many rows): meanwhile the
    // pacer is asked, as between steps, the read under way.
    m_reading = true;
    const auto waiting = [this, stepped] {
        if (!*stepped) {
            *stepped = true;
            Q_EMIT readStarted();
        }
        // A cancel meanwhile is taken after the first step.
        m_pacer(0);
    };
    std::unique_ptr<RowStream> stream = m_connection->stream(sql, m_params, columnsRead, waiting);
    // A small read ends before any step: small lists are read and shown in one piece.
    constexpr qsizetype chunk = 256;
    QVector<Row> batch;
    bool more = true;
    while (more) {
        QElapsedTimer step;
        step.start();
        QVector<Row> &into = *shown ? batch : m_rows;
        const qsizetype before = into.size();
        try {
            // The first step is a screenful and some: it is painted as soon as it is in.
            const qsizetype most = *shown ? StepRows : FirstStepRows;
            do {
                more = stream->fetch(&into, chunk);
            } while (more && step.elapsed() < StepMs && into.size() - before < most);
        } catch (const DbError &) {
            m_lostInSilence = stream->lostInSilence();
            throw;
        }
        if (!*shown) {
            *shown = true;
            m_state = State::Browse;
            pickCurrent();
            Q_EMIT wasReset();
            Q_EMIT stateChanged(m_state);
            Q_EMIT currentRowChanged(m_current);
            if (more && !*stepped) {
                *stepped = true;
                Q_EMIT readStarted();
            }
        } else if (!batch.isEmpty()) {
            const int first = rowCount();
            const int last = first + int(batch.size()) - 1;
            Q_EMIT rowsAboutToBeAppended(first, last);
            m_rows.append(std::move(batch));
            batch = QVector<Row>();
            Q_EMIT rowsAppended(first, last);
            if (m_current < 0) setCurrentRow(0);
        }
        if (!more) break;
        if (!m_pacer(rowCount())) {
            stream->cancel();
            m_partial = true;
            break;
        }
    }
    m_reading = false;
}

void Dataset::open()
{
    load(false);
}

void Dataset::refresh()
{
    load(true);
}

void Dataset::openEmpty()
{
    if (m_table.isEmpty()) throw AppError(QStringLiteral("เปิดชุดข้อมูลไม่ได้: ไม่รู้จักตารางของคำสั่ง"));
    Q_EMIT aboutToReset();
    releaseRows();
    m_current = -1;
    m_pending.clear();
    m_editRow = -1;
    const QString sql = QStringLiteral("select * from %1 where 1 = 0").arg(quoted(m_table));
    try {
        m_connection->select(sql, {}, [this](const QVector<ResultColumn> &columns) {
            setColumnsFrom(columns);
            return columnTypes();
        });
    } catch (...) {
        m_state = m_columns.isEmpty() ? State::Inactive : State::Browse;
        Q_EMIT wasReset();
        throw;
    }
    m_state = State::Browse;
    Q_EMIT wasReset();
    Q_EMIT stateChanged(m_state);
}

void Dataset::close()
{
    Q_EMIT aboutToReset();
    releaseRows();
    m_columns.clear();
    m_index.clear();
    m_current = -1;
    m_pending.clear();
    m_editRow = -1;
    m_state = State::Inactive;
    Q_EMIT wasReset();
    Q_EMIT stateChanged(m_state);
}

void Dataset::requireActive() const
{
    if (m_state == State::Inactive) throw AppError(QStringLiteral("ชุดข้อมูลยังไม่ได้เปิด"));
}

void Dataset::setCurrentRow(int row)
{
    if (row < -1 || row >= rowCount()) row = -1;
    if (row == m_current) return;
    m_current = row;
    Q_EMIT currentRowChanged(m_current);
}

QVariant Dataset::currentKey() const
{
    const int k = indexOf(m_key);
    if (m_current < 0 || k < 0) return QVariant();
    return m_rows[m_current][k];
}

int Dataset::findKey(const QVariant &key) const
{
    const int k = indexOf(m_key);
    if (k < 0 || key.isNull()) return -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (m_rows[r][k] == key) return r;
    }
    return -1;
}

QVariant Dataset::fieldValue(const QString &name) const
{
    const int c = indexOf(name);
    if (c < 0) return QVariant();
    if (m_state == State::Insert || m_state == State::Edit) return m_pending.value(c);
    if (m_current < 0) return QVariant();
    return m_rows[m_current][c];
}

void Dataset::setFieldValue(const QString &name, const QVariant &value)
{
    if (m_state != State::Insert && m_state != State::Edit)
        throw AppError(QStringLiteral("ชุดข้อมูลไม่ได้อยู่ในสถานะเพิ่มหรือแก้ไข"));
    const int c = indexOf(name);
    if (c < 0) throw AppError(QStringLiteral("ไม่พบฟิลด์ \"%1\"").arg(name));
    if (m_columns[c].readOnly) throw AppError(QStringLiteral("ฟิลด์ \"%1\" แก้ไขไม่ได้").arg(name));
    QVariant v;
    if (value.isValid() && !value.isNull()) {
        // A value that does not convert is refused rather than stored as 0 or an invalid date.
        auto refuse = [&] {
            return AppError(QStringLiteral("\"%1\" ไม่ใช่ค่าที่ใช้กับฟิลด์ \"%2\" ได้").arg(value.toString(), name));
        };
        bool ok = true;
        switch (m_columns[c].type) {
        case FieldType::Integer:
            v = value.toInt(&ok);
            break;
        case FieldType::BigInt:
            v = value.toLongLong(&ok);
            break;
        case FieldType::Money:
            if (value.metaType() == QMetaType::fromType<Money>()) {
                v = value;
            } else {
                const auto m = Money::parse(value.toString());
                if (!m) throw AppError(QStringLiteral("\"%1\" ไม่ใช่จำนวนเงินที่ถูกต้อง").arg(value.toString()));
                v = QVariant::fromValue(*m);
            }
            break;
        case FieldType::Date: {
            const QDate d =
                value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
            ok = d.isValid();
            v = d;
            break;
        }
        case FieldType::Text:
            v = value.toString();
            break;
        }
        if (!ok) throw refuse();
    }
    if (m_pending.value(c) == v && m_pending.value(c).isNull() == v.isNull()) return;
    m_pending[c] = v;
    Q_EMIT fieldChanged(name);
}

void Dataset::setState(State s)
{
    if (s == m_state) return;
    m_state = s;
    Q_EMIT stateChanged(s);
}

void Dataset::append()
{
    requireActive();
    if (m_state != State::Browse) cancel();
    m_pending = Row(columnCount());
    m_editRow = -1;
    setState(State::Insert);
}

void Dataset::edit()
{
    requireActive();
    if (m_current < 0) throw AppError(QStringLiteral("ไม่มีรายการให้แก้ไข"));
    if (m_state == State::Edit && m_editRow == m_current) return;
    if (m_state != State::Browse) cancel();
    m_pending = m_rows[m_current];
    m_editRow = m_current;
    setState(State::Edit);
}

void Dataset::cancel()
{
    if (m_state != State::Insert && m_state != State::Edit) return;
    m_pending.clear();
    m_editRow = -1;
    setState(State::Browse);
}

void Dataset::checkPending() const
{
    for (int c = 0; c < columnCount(); ++c) {
        const Column &col = m_columns[c];
        if (!col.declared || col.readOnly || col.name == m_key) continue;
        const QVariant &v = m_pending[c];
        if (col.required && (v.isNull() || (col.type == FieldType::Text && v.toString().isEmpty())))
            throw AppError(QStringLiteral("ต้องระบุค่าของฟิลด์ \"%1\"").arg(col.name));
        // The server counts characters (code points), as Thai marks count too.
        if (col.type == FieldType::Text && col.size > 0 && !v.isNull() &&
            v.toString().toUcs4().size() > col.size)
            throw AppError(
                QStringLiteral("ข้อความของฟิลด์ \"%1\" ยาวเกิน %2 ตัวอักษร").arg(col.name).arg(col.size));
    }
}

void Dataset::post()
{
    if (m_state != State::Insert && m_state != State::Edit) return;
    checkPending();
    if (m_table.isEmpty() || m_key.isEmpty())
        throw AppError(QStringLiteral("บันทึกรายการนี้ไม่ได้: ไม่รู้จักตารางของรายการ"));
    if (m_state == State::Insert)
        insertPending();
    else
        updatePending();
}

Dataset::Written Dataset::writtenFields() const
{
    Written w;
    w.columns.reserve(columnCount());
    w.bindings.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c) {
        const Column &col = m_columns[c];
        if (!col.declared || col.readOnly || col.name == m_key) continue;
        // A new row writes only the columns that have a value, so column defaults apply.
        if (m_state == State::Insert && m_pending[c].isNull()) continue;
        w.columns << c;
        w.bindings.append({m_writtenAs[c].value, m_pending[c]});
    }
    return w;
}

void Dataset::insertPending()
{
    const Written w = writtenFields();
    if (m_insertSql.isEmpty() || w.columns != m_insertColumns) {
        QStringList names, marks;
        for (const int c : w.columns) {
            names << m_writtenAs[c].quoted;
            marks << m_writtenAs[c].mark;
        }
        m_insertSql =
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(quoted(m_table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        // The table's own columns by name, not `*`: a column added to the table meanwhile
        // leaves the answer's shape, which the session's prepared statement holds, as it was.
        QStringList stored;
        for (int c = 0; c < columnCount(); ++c) {
            if (m_own.value(c)) stored << quoted(m_sourceNames[c]);
        }
        m_insertReturningSql = m_insertSql + QStringLiteral(" returning ") +
                               (stored.isEmpty() ? QStringLiteral("*") : stored.join(QStringLiteral(", ")));
        m_insertColumns = w.columns;
    }
    const QString &sql = m_insertSql;
    const int k = indexOf(m_key);
    if (k >= 0 && m_connection->insertReturnsRow()) {
        // The stored row, column defaults and the server's forms of the values included, comes
        // back in the insert's own answer: one round trip for the save and its read-back.
        QVector<int> target;
        const StatementResult stored =
            m_connection->write(m_insertReturningSql, w.bindings, storedColumns(target));
        // The row is in the table now: nothing below may report the save as failed.
        Row r = m_pending;
        if (!stored.rows.isEmpty()) takeStored(target, stored.rows.first(), r);
        appendSaved(r);
        return;
    }
    const quint64 id = m_connection->exec(sql, w.bindings, Connection::Kind::Write).outcome.insertId;
    // The row is in the table now: nothing below may report the save as failed.
    Row r = m_pending;
    if (k >= 0 && id != 0) {
        // Generated keys are whole numbers; the read-back below gives the stored row.
        r[k] = m_columns[k].type == FieldType::BigInt ? QVariant(qlonglong(id)) : QVariant(int(id));
        readBack(r);
    }
    appendSaved(r);
}

void Dataset::appendSaved(const Row &row)
{
    const int at = rowCount();
    Q_EMIT rowAboutToBeInserted(at);
    m_rows.append(row);
    m_pending.clear();
    Q_EMIT rowInserted(at);
    m_state = State::Browse;
    setCurrentRow(at);
    Q_EMIT stateChanged(m_state);
}

void Dataset::updatePending()
{
    // The row is found by the key it was read with, whatever the pending row holds.
    const int k = indexOf(m_key);
    const QVariant key =
        (k >= 0 && m_editRow >= 0 && m_editRow < rowCount()) ? m_rows[m_editRow][k] : QVariant();
    if (key.isNull()) throw AppError(QStringLiteral("บันทึกรายการนี้ไม่ได้: ไม่พบรหัสของรายการ"));
    Written w = writtenFields();
    QStringList sets;
    for (const int c : w.columns)
        sets << m_writtenAs[c].quoted + QStringLiteral(" = ") + m_writtenAs[c].mark;
    w.bindings.append({QStringLiteral("key"), key});
    if (sets.isEmpty()) {
        // Nothing declared to write: still make sure the row exists.
        sets << quoted(m_key) + QStringLiteral(" = ") + quoted(m_key);
    }
    // The row must still be as it was read: every declared column of the table equal to the
    // value read when the edit began, so a change someone saved meanwhile is never overwritten.
    QStringList where{quoted(m_key) + QStringLiteral(" = :key")};
    const Row &read = m_rows[m_editRow];
    for (int c = 0; c < columnCount(); ++c) {
        const Column &col = m_columns[c];
        if (!col.declared || !m_own.value(c) || col.name == m_key) continue;
        const QString p = QStringLiteral("o%1").arg(c);
        where << QStringLiteral("%1 <=> %2")
                     .arg(asRead(quoted(m_sourceNames[c]), col.type), asRead(QLatin1Char(':') + p, col.type));
        w.bindings.append({p, read[c]});
    }
    const QString sql =
        QStringLiteral("update %1 set %2 where %3")
            .arg(quoted(m_table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" and ")));
    // The connection counts matched rows, so an unchanged save still counts one.
    const quint64 matched = m_connection->exec(sql, w.bindings, Connection::Kind::Write).outcome.affectedRows;
    if (matched < 1)
        throw StaleRowError(rowExists(key) ? StaleRowError::Reason::Changed : StaleRowError::Reason::Gone);
    const int at = m_editRow;
    m_rows[at] = m_pending;
    m_pending.clear();
    m_editRow = -1;
    m_state = State::Browse;
    Q_EMIT rowUpdated(at);
    Q_EMIT stateChanged(m_state);
}

bool Dataset::rowExists(const QVariant &key) const
{
    const QVector<Row> rows = m_connection->select(
        QStringLiteral("select count(*) from %1 where %2 = :key").arg(quoted(m_table), quoted(m_key)),
        {{QStringLiteral("key"), key}},
        [](const QVector<ResultColumn> &) { return QVector<FieldType>{FieldType::BigInt}; });
    return !rows.isEmpty() && rows.first().value(0).toLongLong() > 0;
}

Connection::ColumnsRead Dataset::storedColumns(QVector<int> &target) const
{
    return [this, &target](const QVector<ResultColumn> &columns) {
        QVector<FieldType> types;
        target.clear();
        for (const ResultColumn &f : columns) {
            int to = -1;
            for (int c = 0; c < columnCount() && to < 0; ++c) {
                if (m_own.value(c) && m_sourceNames[c] == f.name) to = c;
            }
            target.append(to);
            types.append(to >= 0 ? m_columns[to].type : FieldType::Text);
        }
        return types;
    };
}

void Dataset::takeStored(const QVector<int> &target, const Row &stored, Row &row)
{
    for (int f = 0; f < target.size(); ++f) {
        if (target[f] >= 0) row[target[f]] = stored.value(f);
    }
}

void Dataset::readBack(Row &row) const
{
    // Column defaults (closed_project = 0) and the server's own forms of the values, so the row
    // in memory is the stored one. The insert has succeeded; a failed read keeps what was sent.
    const int k = indexOf(m_key);
    try {
        // Each of the table's own columns, read in its column's type.
        QVector<int> target;
        const QVector<Row> rows = m_connection->select(
            QStringLiteral("select * from %1 where %2 = :key").arg(quoted(m_table), quoted(m_key)),
            {{QStringLiteral("key"), row[k]}}, storedColumns(target));
        if (!rows.isEmpty()) takeStored(target, rows.first(), row);
    } catch (...) {
    }
}

void Dataset::deleteCurrent()
{
    requireActive();
    // Deleting a record not yet saved only drops it; an edit in progress is given up.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_current < 0) return;
    const QVariant key = currentKey();
    if (m_key.isEmpty() || key.isNull()) throw AppError(QStringLiteral("ลบรายการนี้ไม่ได้: ไม่พบรหัสของรายการ"));
    const QString sql = QStringLiteral("delete from %1 where %2 = :key").arg(quoted(m_table), quoted(m_key));
    const quint64 deleted =
        m_connection->exec(sql, {{QStringLiteral("key"), key}}, Connection::Kind::Write).outcome.affectedRows;
    // Nothing deleted: someone else deleted it first. The row stays until the list is read again.
    if (deleted < 1) throw StaleRowError(StaleRowError::Reason::Gone);
    cancel();
    const int at = m_current;
    Q_EMIT rowAboutToBeRemoved(at);
    m_rows.removeAt(at);
    Q_EMIT rowRemoved(at);
    m_current = -1;
    setCurrentRow(qMin(at, rowCount() - 1));
    if (m_current == -1) Q_EMIT currentRowChanged(-1);
}
