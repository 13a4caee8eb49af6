#pragma once

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QVector>

struct sqlite3_stmt;

// Inserts rows into a table through one prepared statement on the program's connection, inside the
// caller's transaction. On a SQLite file it runs on the connection's own SQLite handle, since binding
// through Qt SQL costs several times what SQLite needs to store a row, and it may store several rows
// with one statement (rowsPerStatement), since each statement also costs as much as a row: their
// AUTOINCREMENT keys and everything stored are the same as one statement per row. On the server it is a
// prepared QSqlQuery, one row at a time. While it lasts the SQLite page cache is larger, so that a
// large import keeps its index pages in memory instead of writing and reading them again.
// Values are set by position (0-based) before each Exec; every position is set for every row.
class TRowInsert
{
public:
    // Throws DbError when the statement does not prepare. The names are the caller's, never a file's.
    TRowInsert(const QString& table, const QStringList& columns, int rowsPerStatement = 1);
    ~TRowInsert();
    TRowInsert(const TRowInsert&) = delete;
    TRowInsert& operator=(const TRowInsert&) = delete;

    void SetText(int position, const QString& value); // a null text is stored as an empty one
    void SetInteger(int position, int value);
    void SetReal(int position, double value);
    // Ends the row: stores it, or holds it for a statement of several rows. False when the database
    // refused a row; LastError says why and FailedRow which one (counted from 1 over all rows).
    bool Exec();
    // Stores the rows held; false as Exec.
    bool Flush();
    QString LastError() const { return m_error; }
    int FailedRow() const { return m_failedRow; }

private:
    struct Value
    {
        enum { Text, Integer, Real } kind = Text;
        QByteArray text; // UTF-8, its capacity kept from row to row
        qsizetype length = 0;
        qint64 integer = 0;
        double real = 0;
    };
    Value& slot(int position) { return m_values[m_held * m_columns + position]; }
    void bindRow(sqlite3_stmt* statement, int row, int firstParameter);
    bool step(sqlite3_stmt* statement);
    bool storeHeld();

    int m_columns;
    bool m_cacheSet = false;
    int m_cacheSize = 0; // the connection's page cache before, given back at the end
    int m_rowsPerStatement = 1;
    sqlite3_stmt* m_single = nullptr;
    sqlite3_stmt* m_batch = nullptr;
    QVector<Value> m_values; // the rows held, row by row
    int m_held = 0;          // rows held
    qsizetype m_heldText = 0; // the UTF-8 bytes of their texts
    int m_done = 0;          // rows stored
    QStringEncoder m_utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    QSqlQuery m_query;
    QString m_error;
    int m_failedRow = 0;
};
