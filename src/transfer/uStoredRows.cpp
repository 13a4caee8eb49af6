/*
 * Reads the rows of one query in one of two ways. It either steps a statement prepared on the
 * connection's own SQLite handle, or reads the QSqlQuery that the caller's function returns when
 * there is no such handle or the statement does not prepare there. next() walks whichever of the
 * two the constructor chose.
 */
#include "transfer/uStoredRows.h"

#include "core/uOrders.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <sqlite3.h>

TStoredRows::TStoredRows(const QSqlDatabase& db, const QString& sql,
                         const std::function<QSqlQuery()>& throughDriver)
{
    if (sqlite3* connection = Db::sqliteHandle(db))
        if (sqlite3_prepare_v2(connection, sql.toUtf8().constData(), -1, &m_statement, nullptr) != SQLITE_OK) {
            // Finalizing a null statement is a no-op in SQLite. Resetting the pointer to null is
            // what sends the constructor down the driver path below.
            sqlite3_finalize(m_statement);
            m_statement = nullptr; // the driver runs it again and tells the error its way
        }
    if (!m_statement)
        m_query = throughDriver();
}

TStoredRows::~TStoredRows()
{
    sqlite3_finalize(m_statement);
}

bool TStoredRows::next()
{
    if (!m_statement) {
        if (m_query.next())
            return true;
        if (m_query.lastError().isValid())
            throw DbError(m_query.lastError().text());
        return false;
    }
    const int status = sqlite3_step(m_statement);
    if (status == SQLITE_ROW)
        return true;
    if (status == SQLITE_DONE)
        return false;
    // Any status other than a row or the end is an error, and its message is read from the
    // statement's own connection.
    throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))));
}
