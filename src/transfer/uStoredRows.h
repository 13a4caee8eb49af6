#pragma once

#include <QSqlQuery>
#include <QString>
#include <functional>

class QSqlDatabase;
struct sqlite3_stmt;

// The rows of one statement that reads many. On a SQLite file each value is read as it is stored,
// through SQLite's own handle, without a QVariant per value; on a server, or where SQLite's own
// handle cannot run the statement, through the driver (the given function runs it there).
class TStoredRows
{
public:
    // Throws DbError when the statement fails.
    TStoredRows(const QSqlDatabase& db, const QString& sql, const std::function<QSqlQuery()>& throughDriver);
    ~TStoredRows();
    TStoredRows(const TStoredRows&) = delete;
    TStoredRows& operator=(const TStoredRows&) = delete;

    // The next row; false after the last. Throws DbError when a row cannot be read: a copy cut short
    // there would pass for a whole one.
    bool next();

protected:
    sqlite3_stmt* m_statement = nullptr; // null: the driver's query below
    QSqlQuery m_query;
};
