#include "transfer/uRowInsert.h"

#include "core/uOrders.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

namespace {
// The SQLite handle of a connection through the SQLite driver, else null.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (Db::engine(db) != TDbEngine::SQLite || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString sqliteError(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}
} // namespace

TRowInsert::TRowInsert(const QString& sql, int values) : m_bytes(values)
{
    const QSqlDatabase db = Db::database();
    if (sqlite3* handle = sqliteHandle(db)) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            throw DbError(sqliteError(handle) + QStringLiteral(" in: ") + sql);
        return;
    }
    m_query = QSqlQuery(db);
    if (!m_query.prepare(sql))
        throw DbError(m_query.lastError().text() + QStringLiteral(" in: ") + sql);
}

TRowInsert::~TRowInsert()
{
    sqlite3_finalize(m_statement);
}

void TRowInsert::SetText(int position, const QString& value)
{
    if (!m_statement) {
        m_query.bindValue(position, value.isNull() ? QStringLiteral("") : value);
        return;
    }
    if (value.isEmpty()) {
        sqlite3_bind_text(m_statement, position + 1, "", 0, SQLITE_STATIC);
        return;
    }
    // Encoded here into a buffer kept from row to row: SQLite would allocate for each value.
    QByteArray& bytes = m_bytes[position];
    const qsizetype needed = m_utf8.requiredSpace(value.size());
    if (bytes.size() < needed)
        bytes.resize(needed);
    const char* end = m_utf8.appendToBuffer(bytes.data(), value);
    sqlite3_bind_text(m_statement, position + 1, bytes.constData(), int(end - bytes.constData()), SQLITE_STATIC);
}

void TRowInsert::SetInteger(int position, int value)
{
    if (m_statement)
        sqlite3_bind_int(m_statement, position + 1, value);
    else
        m_query.bindValue(position, value);
}

void TRowInsert::SetReal(int position, double value)
{
    if (m_statement)
        sqlite3_bind_double(m_statement, position + 1, value);
    else
        m_query.bindValue(position, value);
}

bool TRowInsert::Exec()
{
    if (!m_statement) {
        if (m_query.exec())
            return true;
        m_error = m_query.lastError().text();
        return false;
    }
    const bool done = sqlite3_step(m_statement) == SQLITE_DONE;
    if (!done)
        m_error = sqliteError(sqlite3_db_handle(m_statement));
    sqlite3_reset(m_statement);
    return done;
}
