#pragma once

#include "core/uOrders.h"

#include <functional>

// Moving the orders between the local file and a server, and copies of either into a file.
namespace DatabaseCopy {

using TProgress = std::function<void(int done, int total)>;

// A connection opened for one copy and closed with it.
class TScopedConnection
{
public:
    TScopedConnection(const TDatabaseTarget& target, QString* error);
    // An SQLite file anywhere.
    TScopedConnection(const QString& file, QString* error);
    ~TScopedConnection();
    TScopedConnection(const TScopedConnection&) = delete;
    TScopedConnection& operator=(const TScopedConnection&) = delete;
    bool open() const { return m_open; }
    QSqlDatabase db() const;

private:
    QString m_name;
    bool m_open = false;
};

// Rolls the target back unless committed.
class TTargetTransaction
{
public:
    explicit TTargetTransaction(QSqlDatabase& db);
    ~TTargetTransaction();
    TTargetTransaction(const TTargetTransaction&) = delete;
    TTargetTransaction& operator=(const TTargetTransaction&) = delete;
    void commit();

private:
    QSqlDatabase& m_db;
    bool m_active = true;
};

// Copies every row of every table, keys kept, from one open connection to another, in one transaction
// on the target: all or nothing. With replace the target's rows go first; without, the target must
// hold no orders data. Throws DbError.
void CopyAllRows(QSqlDatabase& from, QSqlDatabase& to, bool replace, const TProgress& progress = {});

// The number of rows the tables hold, for checks and the progress bar.
int RowCount(QSqlDatabase& db);

// True when the file is the connected SQLite database (or its journal): no copy may be written over it.
bool IsDatabaseInUse(const QString& file);

// Writes a complete new SQLite database file from the connected database, under a new name first, so
// an older file of that name is replaced only by a whole copy. False with the reason.
bool CopyToFile(const QString& file, QString* error, const TProgress& progress = {});
// Fills an empty file (a part file made for it) with the connected database's schema and rows.
bool CopyIntoEmptyFile(const QString& file, QString* error, const TProgress& progress = {});

// Replaces every row of the connected database with the rows of a database file.
bool ReplaceFromFile(const QString& file, QString* error, const TProgress& progress = {});

// Copies the local file to an empty server database. False with the reason (the file is untouched).
bool MoveFileToServer(const TDatabaseTarget& server, QString* error, const TProgress& progress = {});

} // namespace DatabaseCopy
