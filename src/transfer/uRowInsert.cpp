#include "transfer/uRowInsert.h"

#include "core/uOrders.h"

#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

namespace {
QString insertStatement(const QString& table, const QStringList& columns, int rows)
{
    const QString row = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(", ") + ")";
    return QStringLiteral("Insert Into %1 (%2) Values %3")
        .arg(table, columns.join(QStringLiteral(", ")), QStringList(rows, row).join(QStringLiteral(", ")));
}

sqlite3_stmt* prepare(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" in: ") + sql);
    return statement;
}

// SQLite's own limit on the values of one statement in its oldest releases.
constexpr int kMaxParameters = 999;
// The page cache while rows are inserted, in KiB (the default is 2 MiB).
constexpr int kInsertCacheKiB = 64 * 1024;
// The text the rows held for one statement may come to before they are stored anyway, and the buffer a
// value keeps for the next row: rows of a megabyte would otherwise keep three for every row a statement
// holds (the UTF-8 a value may need) as long as the import runs.
constexpr qsizetype kMaxHeldText = 1 << 20;
constexpr qsizetype kMaxKeptBuffer = 64 * 1024;

// The connection's page cache setting (pages, or KiB when negative); false when it cannot be read.
bool cacheSize(sqlite3* db, int& size)
{
    sqlite3_stmt* statement = nullptr;
    bool read = sqlite3_prepare_v2(db, "pragma cache_size", -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW;
    if (read)
        size = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return read;
}

void setCacheSize(sqlite3* db, int size)
{
    sqlite3_exec(db, QByteArray("pragma cache_size = " + QByteArray::number(size)).constData(), nullptr, nullptr,
                 nullptr);
}
} // namespace

TRowInsert::TRowInsert(const QString& table, const QStringList& columns, int rowsPerStatement)
    : m_columns(int(columns.size()))
{
    const QSqlDatabase db = Db::database();
    if (sqlite3* handle = Db::sqliteHandle(db)) {
        m_rowsPerStatement = qBound(1, rowsPerStatement, qMax(1, kMaxParameters / qMax(1, m_columns)));
        m_single = prepare(handle, insertStatement(table, columns, 1));
        if (m_rowsPerStatement > 1)
            m_batch = prepare(handle, insertStatement(table, columns, m_rowsPerStatement));
        m_values.resize(m_rowsPerStatement * m_columns);
        m_cacheSet = cacheSize(handle, m_cacheSize);
        if (m_cacheSet)
            setCacheSize(handle, -kInsertCacheKiB);
        return;
    }
    const QString sql = insertStatement(table, columns, 1);
    m_query = QSqlQuery(db);
    if (!m_query.prepare(sql))
        throw DbError(m_query.lastError().text() + QStringLiteral(" in: ") + sql);
}

TRowInsert::~TRowInsert()
{
    if (m_cacheSet)
        setCacheSize(sqlite3_db_handle(m_single), m_cacheSize);
    sqlite3_finalize(m_batch);
    sqlite3_finalize(m_single);
}

void TRowInsert::SetText(int position, const QString& value)
{
    if (!m_single) {
        m_query.bindValue(position, value.isNull() ? QStringLiteral("") : value);
        return;
    }
    // Encoded here into a buffer kept from row to row, where SQLite would allocate for each value.
    Value& v = slot(position);
    v.kind = Value::Text;
    const qsizetype needed = m_utf8.requiredSpace(value.size());
    if (v.text.size() < needed)
        v.text.resize(needed);
    v.length = m_utf8.appendToBuffer(v.text.data(), value) - v.text.constData();
    m_heldText += v.length;
}

void TRowInsert::SetInteger(int position, int value)
{
    if (!m_single) {
        m_query.bindValue(position, value);
        return;
    }
    Value& v = slot(position);
    v.kind = Value::Integer;
    v.integer = value;
}

void TRowInsert::SetReal(int position, double value)
{
    if (!m_single) {
        m_query.bindValue(position, value);
        return;
    }
    Value& v = slot(position);
    v.kind = Value::Real;
    v.real = value;
}

void TRowInsert::bindRow(sqlite3_stmt* statement, int row, int firstParameter)
{
    for (int i = 0; i < m_columns; ++i) {
        const Value& v = m_values.at(row * m_columns + i);
        const int parameter = firstParameter + i;
        switch (v.kind) {
        case Value::Text:
            // Never a null pointer: that would store NULL where the text is empty.
            sqlite3_bind_text(statement, parameter, v.length ? v.text.constData() : "", int(v.length),
                              SQLITE_STATIC);
            break;
        case Value::Integer:
            sqlite3_bind_int64(statement, parameter, v.integer);
            break;
        case Value::Real:
            sqlite3_bind_double(statement, parameter, v.real);
            break;
        }
    }
}

bool TRowInsert::step(sqlite3_stmt* statement)
{
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done)
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
    sqlite3_reset(statement);
    return done;
}

bool TRowInsert::Exec()
{
    if (!m_single) {
        if (m_query.exec()) {
            ++m_done;
            return true;
        }
        m_error = m_query.lastError().text();
        m_failedRow = m_done + 1;
        return false;
    }
    ++m_held;
    return (m_held < m_rowsPerStatement && m_heldText < kMaxHeldText) || Flush();
}

bool TRowInsert::Flush()
{
    const bool stored = storeHeld();
    m_heldText = 0;
    for (Value& v : m_values)
        if (v.text.size() > kMaxKeptBuffer)
            v.text = QByteArray();
    return stored;
}

bool TRowInsert::storeHeld()
{
    if (m_held == 0)
        return true;
    if (m_held == m_rowsPerStatement && m_batch) {
        for (int row = 0; row < m_held; ++row)
            bindRow(m_batch, row, row * m_columns + 1);
        if (step(m_batch)) {
            m_done += m_held;
            m_held = 0;
            return true;
        }
        // A refused statement is undone as a whole; the transaction stays, unless the failure ended it.
        if (sqlite3_get_autocommit(sqlite3_db_handle(m_batch))) {
            m_failedRow = m_done + 1;
            m_held = 0;
            return false;
        }
    }
    // Row by row: what is left over, or the rows of a refused statement again to find the one refused.
    const int held = m_held;
    m_held = 0;
    for (int row = 0; row < held; ++row) {
        bindRow(m_single, row, 1);
        if (!step(m_single)) {
            m_failedRow = m_done + 1;
            return false;
        }
        ++m_done;
    }
    return true;
}
