#pragma once

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QStringEncoder>
#include <QVector>

struct sqlite3_stmt;

// One insert statement prepared once and run for many rows on the program's connection, inside the
// caller's transaction. On a SQLite file it runs on the connection's own SQLite handle: binding through
// Qt SQL costs several times what SQLite needs to store the row. On the server it is a prepared QSqlQuery.
// Values are set by position (0-based) before each Exec; every position must be set for every row.
class TRowInsert
{
public:
    // Throws DbError when the statement does not prepare.
    TRowInsert(const QString& sql, int values);
    ~TRowInsert();
    TRowInsert(const TRowInsert&) = delete;
    TRowInsert& operator=(const TRowInsert&) = delete;

    void SetText(int position, const QString& value); // a null text is stored as an empty one
    void SetInteger(int position, int value);
    void SetReal(int position, double value);
    // Stores the row; false with LastError when the database refuses it.
    bool Exec();
    QString LastError() const { return m_error; }

private:
    sqlite3_stmt* m_statement = nullptr;
    QVector<QByteArray> m_bytes; // the texts bound as UTF-8, held until the row is stored
    QStringEncoder m_utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    QSqlQuery m_query;
    QString m_error;
};
