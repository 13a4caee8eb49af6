/*
 * Copies every orders table between two Qt SQL connections. TScopedConnection opens a connection
 * under a unique name and removes it when it goes out of scope, and TTargetTransaction rolls the
 * target back unless it is committed. CopyAllRows does the work: it creates the schema, refuses a
 * target that holds data unless replacing, and then inserts each table's rows through one prepared
 * statement. The public functions pair the connected database with a file, a part file or a
 * server, and each turns a DbError into false with its message.
 */
#include "transfer/uDatabaseCopy.h"

#include "core/AtomicFile.h"
#include "core/ProgramDir.h"

#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

namespace {

QString selectAll(const QString& table, const QStringList& names)
{
    QStringList columns;
    for (const QString& c : names)
        columns << '[' + c + ']';
    // Ordering by the table's first schema column copies rows in key order. For example, Customers
    // with names A and B gives "select [A], [B] from Customers order by [<first column>]".
    return "select " + columns.join(", ") + " from " + table + " order by [" +
           Schema::columns(table).value(0) + ']';
}

// The table's columns the source has: a file of an older version lacks those added since, which then
// get their defaults.
QStringList sourceColumns(const QSqlDatabase& from, const QString& table)
{
    // PostgreSQL folds unquoted names to lower case, so the record is looked up under the
    // lower-case table name. An empty record (the table was not found) keeps every schema column.
    const QSqlRecord present =
        from.record(Db::engine(from) == TDbEngine::PostgreSQL ? table.toLower() : table);
    QStringList columns;
    // Schema order is kept so that selectAll's columns, the insert's names and the bound index i
    // all line up.
    for (const QString& c : Schema::columns(table))
        if (present.isEmpty() || present.contains(c))
            columns << c;
    return columns;
}

// The server refuses a NUL in a text: name the row before its statement fails for the whole copy.
void checkServerCanTake(const QSqlQuery& rows, const QString& table, const QStringList& columns)
{
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant value = rows.value(i);
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
            throw DbError(
                QStringLiteral("the %1 row with %2 %3 holds a NUL character in %4, which the server "
                               "cannot store")
                    .arg(table, columns.value(0), rows.value(0).toString(), columns.at(i)));
    }
}

// An older file lacks the tables added since; it has no rows of them to copy.
bool hasTable(const QSqlDatabase& db, const QString& table)
{
    for (const QString& name : db.tables())
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

namespace DatabaseCopy {

TScopedConnection::TScopedConnection(const TDatabaseTarget& target, QString* error)
    : m_name(QStringLiteral("copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_open = TdmOrders::Open(target, m_name, error);
}

TScopedConnection::TScopedConnection(const QString& file, QString* error)
    : m_name(QStringLiteral("copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    m_open = db.open();
    // The reason is written only when the caller passed somewhere to put it.
    if (!m_open && error)
        *error = db.lastError().text();
}

TScopedConnection::~TScopedConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase TScopedConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

TTargetTransaction::TTargetTransaction(QSqlDatabase& db) : m_db(db)
{
    // A failed start throws, so a constructed object always has an open transaction for the
    // destructor to roll back.
    if (!m_db.transaction())
        throw DbError(m_db.lastError().text());
}

TTargetTransaction::~TTargetTransaction()
{
    if (m_active)
        m_db.rollback();
}

void TTargetTransaction::commit()
{
    if (!m_db.commit())
        throw DbError(m_db.lastError().text());
    // The flag clears only after a successful commit, so a commit that throws still leaves the
    // rollback to the destructor.
    m_active = false;
}

int RowCount(QSqlDatabase& db)
{
    int rows = 0;
    for (const QString& table : Schema::tableNames()) {
        // A table missing from an older file counts as zero rows.
        if (!hasTable(db, table))
            continue;
        QSqlQuery q = Db::execOn(db, "select count(*) from " + table);
        rows += q.next() ? q.value(0).toInt() : 0;
    }
    return rows;
}

void CopyAllRows(QSqlDatabase& from, QSqlDatabase& to, bool replace, const TProgress& progress)
{
    TdmOrders::CreateSchema(to);
    const int total = RowCount(from);
    // Any single row in any table of the target refuses the copy, and this happens before anything
    // is written.
    if (!replace && RowCount(to) > 0)
        throw DbError(QStringLiteral("the target database already holds orders data"));
    // The transaction opens before the deletes, so with replace a failure also restores the rows
    // that were deleted.
    TTargetTransaction transaction(to);
    Db::BeginBulkWrite(to);
    int done = 0;
    for (const QString& table : Schema::tableNames()) {
        // Every schema table is emptied, including one the source lacks, which then stays empty.
        if (replace)
            Db::execOn(to, "delete from " + table);
        if (!hasTable(from, table))
            continue;
        const QStringList columns = sourceColumns(from, table);
        QStringList names, holders;
        for (const QString& c : columns) {
            names << '[' + c + ']';
            holders << QStringLiteral("?");
        }
        QSqlQuery insert(to);
        const QString sql = Db::dialect("insert into " + table + " (" + names.join(", ") + ") values (" +
                                            holders.join(", ") + ")",
                                        Db::engine(to));
        if (!insert.prepare(sql))
            throw DbError(insert.lastError().text());
        QSqlQuery rows = Db::execOn(from, selectAll(table, columns));
        // The NUL check runs only for a PostgreSQL target, because SQLite stores such text.
        const bool server = Db::engine(to) == TDbEngine::PostgreSQL;
        while (rows.next()) {
            if (server)
                checkServerCanTake(rows, table, columns);
            for (int i = 0; i < columns.size(); ++i)
                insert.bindValue(i, rows.value(i));
            if (!insert.exec())
                throw DbError(insert.lastError().text() + QStringLiteral(" in ") + table);
            // With total 1200, progress is reported at 500, 1000 and 1200. The done == total case
            // fires only if the source count was exact.
            if (progress && (++done % 500 == 0 || done == total))
                progress(done, total);
        }
    }
    Db::EndBulkWrite(to);
    transaction.commit();
    // This final report shows the bar full even when the last row did not fall on a reported step.
    if (progress)
        progress(total, total);
}

bool IsDatabaseInUse(const QString& file)
{
    const QSqlDatabase db = Db::database();
    // Only an SQLite connection is backed by a file, so a server connection can never clash with
    // one.
    if (Db::engine(db) != TDbEngine::SQLite)
        return false;
    // The journal beside it belongs to it as much as the file itself.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        if (AtomicFiles::SameFile(file, db.databaseName() + QLatin1String(suffix)))
            return true;
    return false;
}

bool CopyToFile(const QString& file, QString* error, const TProgress& progress)
{
    if (IsDatabaseInUse(file)) {
        *error = file + QStringLiteral(" is the database in use; a copy must go to another file");
        return false;
    }
    // Written under a new name beside the file; an older file of that name stays until the copy is whole.
    TPartFile fresh(file);
    if (!fresh.isValid()) {
        *error = fresh.failure();
        return false;
    }
    // Because of the short-circuit, putInPlace runs only after a complete copy, so a failed copy
    // never replaces the older file.
    return CopyIntoEmptyFile(fresh.path(), error, progress) && fresh.putInPlace(error);
}

bool CopyIntoEmptyFile(const QString& file, QString* error, const TProgress& progress)
{
    try {
        QSqlDatabase from = Db::database();
        TScopedConnection target(file, error);
        if (!target.open())
            return false;
        QSqlDatabase to = target.db();
        // Without replace, a file that already holds orders rows throws instead of being mixed
        // with these.
        CopyAllRows(from, to, false, progress);
    } catch (const DbError& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool ReplaceFromFile(const QString& file, QString* error, const TProgress& progress)
{
    try {
        TScopedConnection source(file, error);
        if (!source.open())
            return false;
        QSqlDatabase from = source.db();
        QSqlDatabase to = Db::database();
        // The connected database's rows are deleted and refilled in one transaction; any failure
        // leaves its earlier rows in place.
        CopyAllRows(from, to, true, progress);
    } catch (const DbError& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool MoveFileToServer(const TDatabaseTarget& server, QString* error, const TProgress& progress)
{
    TDatabaseTarget local;
    try {
        TScopedConnection source(local, error);
        if (!source.open())
            return false;
        TScopedConnection target(server, error);
        if (!target.open())
            return false;
        QSqlDatabase from = source.db();
        QSqlDatabase to = target.db();
        // Without replace, a server database that already holds orders rows is refused, and the
        // source is only read.
        CopyAllRows(from, to, false, progress);
    } catch (const DbError& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace DatabaseCopy
