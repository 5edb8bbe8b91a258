#pragma once

#include "Condition.h"
#include "Connection.h"
#include "Fields.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// A field a dataset declares: the columns a window reads and writes, with the rules of the
// schema. Only declared, writable fields are ever written.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, for text
    bool required = false;
    bool readOnly = false;
};

// One column of a dataset's rows, as the statement returned it.
struct Column
{
    QString name; // a repeated name gets "_1", "_2" appended
    FieldType type = FieldType::Text;
    int size = 0;
    bool required = false;
    bool readOnly = true;
    bool declared = false;
};

// The rows of one statement, read once and in order into memory, with the editing rules the
// windows rely on: inserts and updates go to the first table after `from`, rows are found by
// that table's primary key, columns of joined tables are read-only, required fields are checked
// before any SQL runs, and a failed post leaves the row pending as it was.
//
// Values are typed: Money for amounts, QDate for dates, int or qlonglong for integers, QString
// for text; a column without a value holds a null QVariant.
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };

    explicit Dataset(Connection *connection, QObject *parent = nullptr);
    ~Dataset() override;

    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setFields(const QList<FieldDef> &fields);
    void setMacro(const QString &name, const Condition &condition);
    void setParam(const QString &name, const QVariant &value);

    // Runs the statement and reads all its rows. Throws DbError; on failure the dataset keeps
    // no rows. The first row becomes current.
    //
    // With a pacer the rows come in steps: the first step's rows arrive as the reset, each later
    // step's as rowsAppended, and between steps the pacer is asked whether to go on (it may let
    // the window handle its events meanwhile). A pacer that answers false cancels the read: the
    // rows read so far stay (isPartial()) and the session is opened again for the next
    // statement. While a read is under way the session runs nothing else.
    void open();
    // Takes the columns from the first table's metadata without reading any row: enough to
    // insert a new record.
    void openEmpty();
    // Runs the statement again, keeping the current row when it still exists.
    void refresh();
    void close();
    bool isActive() const { return m_state != State::Inactive; }

    // Given the rows read so far; answers whether to read on.
    using Pacer = std::function<bool(int rowsSoFar)>;
    void setPacer(Pacer pacer) { m_pacer = std::move(pacer); }
    // A read is under way (only ever seen from inside the pacer).
    bool isReading() const { return m_reading; }
    // The last read was cancelled before its last row: the rows are not all there are.
    bool isPartial() const { return m_partial; }
    // The rows a step reads at most before the pacer is asked, and the time it takes at most.
    static constexpr int StepRows = 4096;
    static constexpr int FirstStepRows = 2048;
    static constexpr int StepMs = 25;

    State state() const { return m_state; }
    QString tableName() const { return m_table; }
    QString keyName() const { return m_key; }

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int columnCount() const { return int(m_columns.size()); }
    const Column &column(int index) const { return m_columns[index]; }
    const QVector<Column> &columns() const { return m_columns; }
    int indexOf(const QString &name) const { return m_index.value(name, -1); }
    const QVariant &value(int row, int column) const { return m_rows[row][column]; }
    const Row &row(int row) const { return m_rows[row]; }
    // Every row. A copy shares them and stays as it was when the dataset changes afterwards, so a
    // step on another thread can read it while the dataset goes on.
    const QVector<Row> &rows() const { return m_rows; }

    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // The key of the current row, or a null value without one.
    QVariant currentKey() const;
    int findKey(const QVariant &key) const;

    // The current row's field, or the pending one while inserting or editing.
    QVariant fieldValue(const QString &name) const;
    // Only while inserting or editing. Throws AppError for a read-only or unknown field.
    void setFieldValue(const QString &name, const QVariant &value);

    void append();
    void edit();
    // Writes the pending row: a new one only with the fields that have a value, an edited one
    // with every declared writable field, found by the key it was read with and only while
    // every declared field still holds the value read. Afterwards a new row holds the stored
    // values, its generated key included. Throws AppError (a required field without a value, a
    // text too long), StaleRowError (the record deleted or changed by someone else meanwhile)
    // or DbError and then stays in its state with the row pending.
    void post();
    void cancel();
    // Deletes the current row from the first table. Throws (StaleRowError when the row was no
    // longer there); the row stays on failure. While inserting it only drops the new row.
    void deleteCurrent();

Q_SIGNALS:
    void aboutToReset();
    void wasReset();
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowUpdated(int row);
    void currentRowChanged(int row);
    // A read in steps: its start (before the reset), each later step's rows, and its end.
    void readStarted();
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended(int first, int last);
    void readFinished();
    void stateChanged(Dataset::State state);
    void fieldChanged(const QString &name);

private:
    // Lets go of every row; a long list's on a worker thread, so that the window never waits for it.
    void releaseRows();
    void requireActive() const;
    void load(bool keepCurrent);
    void readInSteps(const QString &sql, const Connection::ColumnsRead &columnsRead,
                     const std::function<void()> &pickCurrent, bool *shown, bool *stepped);
    void setColumnsFrom(const QVector<ResultColumn> &columns);
    QVector<FieldType> columnTypes() const;
    void checkPending() const;
    // The declared, writable fields a post writes, with a parameter each.
    struct Written
    {
        QVector<int> columns;
        Bindings bindings;
    };
    Written writtenFields() const;
    void insertPending();
    void updatePending();
    void readBack(Row &row) const;
    // How the table's own columns of a result are read: each in its column's type, its place in
    // a row put in target (-1: not one of the dataset's).
    Connection::ColumnsRead storedColumns(QVector<int> &target) const;
    // Puts the table's own values of a stored row into row.
    static void takeStored(const QVector<int> &target, const Row &stored, Row &row);
    // Appends a saved new row and makes it the current one.
    void appendSaved(const Row &row);
    bool rowExists(const QVariant &key) const;
    void setState(State s);

    Connection *m_connection;
    QString m_sql;
    QList<FieldDef> m_fields;
    QHash<QString, Condition> m_macros;
    Bindings m_params;
    QString m_table;
    QString m_alias;
    QString m_key;

    QVector<Column> m_columns;
    QVector<bool> m_own;            // the column is the first table's own, not a joined one's
    QVector<QString> m_sourceNames; // the name the statement gave, before "_1" was added
    // Each column in a statement that writes it: its quoted name, and the value's name and mark.
    struct WrittenAs
    {
        QString quoted;
        QString value;
        QString mark;
    };
    QVector<WrittenAs> m_writtenAs;
    // The last insert's statement, for the columns it wrote: the next save of the same columns
    // runs the same text, which the session keeps prepared.
    QVector<int> m_insertColumns;
    QString m_insertSql;
    QString m_insertReturningSql; // the same, answering the stored row
    QHash<QString, int> m_index;
    QVector<Row> m_rows;
    int m_current = -1;
    State m_state = State::Inactive;
    Row m_pending;
    int m_editRow = -1; // the row being edited, which moving the current row does not change
    Pacer m_pacer;
    bool m_reading = false;
    bool m_partial = false;
    bool m_lostInSilence = false;
};

// The first table named after `from` at the top level of the statement (not in a sub-query).
QString firstTableOf(const QString &sql);
