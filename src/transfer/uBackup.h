#pragma once

#include <QString>

class TdmOrders;

// Backup, restore and export of the database, all in the program directory.
namespace DatabaseFiles {
QString Backup();     // the copy made by the last backup
QString Previous();   // the backup before that one ("deleted.zip", an unchanged database copy)
QString PreRestore(); // the database as it was before the last restore
} // namespace DatabaseFiles

// The backup file with its full path and the date it was made, as the messages name it.
QString BackupDescription();

// True when the file opens as a database that holds the program's seven tables.
bool IsOrdersDatabase(const QString& file);

// Copies the database to the backup file, keeping the previous backup as "deleted.zip". The copy is
// checked before it replaces anything. Shows the outcome; false on failure.
bool BackupDatabase(TdmOrders& module);
// Puts the backup copy in place of the database, keeping the replaced file. Asks first; shows the
// outcome. True when the database was replaced (the caller reloads the orders).
bool RestoreDatabase(TdmOrders& module);

// A consistent copy of the open database into a file (safe while another program has it open). The copy
// is written and checked under a new name beside the file, so an older file there is replaced only by
// a whole copy; the database in use itself is refused.
bool WriteDatabaseCopy(const QString& target, QString* error);
