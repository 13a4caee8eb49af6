#include "transfer/uBackup.h"

#include "core/AtomicFile.h"
#include "core/DateTimeUtils.h"
#include "core/ProgramDir.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "transfer/uDatabaseCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QString kBackupFailed = QStringLiteral("An Error occurred while Pellomar was backing up the Database.");
const QString kRestoreFailed = QStringLiteral("An Error occurred while Pellomar was restoring the Database.");
const QString kLinkFailed =
    QStringLiteral("An Error occurred while Pellomar was initialising the Database Link.");

QString databaseFile()
{
    return ProgramDir::file(ProgramFiles::Database);
}

// A byte-for-byte copy through a temporary file, so a failed copy never leaves half a target.
bool copyFile(const QString& from, const QString& to, QString* error = nullptr)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = from + QStringLiteral(" cannot be read: ") + source.errorString();
        return false;
    }
    TAtomicFile target(to);
    bool ok = target.open();
    while (ok && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        ok = !block.isEmpty() && target.write(block) == block.size();
    }
    ok = ok && target.commit();
    if (!ok && error)
        *error = target.failure().isEmpty() ? from + QStringLiteral(" cannot be read") : target.failure();
    target.discard();
    return ok;
}

// The bytes of a file into a part file made for them; putting it in place flushes them.
bool copyInto(const QString& from, TPartFile& to, QString* error)
{
    if (!to.isValid()) {
        *error = to.failure();
        return false;
    }
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = from + QStringLiteral(" cannot be read: ") + source.errorString();
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty()) {
            *error = from + QStringLiteral(" cannot be read: ") + source.errorString();
            return false;
        }
        for (qsizetype done = 0; done < block.size();) {
            const ssize_t n = ::write(to.handle(), block.constData() + done, size_t(block.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *error = QStringLiteral("%1 could not be written: %2")
                             .arg(to.path(), QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)));
                return false;
            }
            done += n;
        }
    }
    return true;
}

bool checkedCopy(const QString& file, QString* error)
{
    if (IsOrdersDatabase(file))
        return true;
    *error = QStringLiteral("the copy does not open as a database");
    return false;
}

// The replaced database stays as the pre-restore file. A second name for the same file needs no room
// on the disk; where links are not possible it is copied. The older pre-restore file goes only when
// the new one is complete.
bool keepPreRestore(const QString& database, QString* error)
{
    if (!QFile::exists(database))
        return true;
    const auto linked = TPartFile::linkTo(database, DatabaseFiles::PreRestore());
    if (linked->isValid())
        return linked->putInPlace(error);
    return copyFile(database, DatabaseFiles::PreRestore(), error);
}

} // namespace

namespace DatabaseFiles {
QString Backup()
{
    return ProgramDir::file(QStringLiteral("PellomarBrevantaLite_Backup.mdb"));
}
QString Previous()
{
    return ProgramDir::file(QStringLiteral("deleted.zip"));
}
QString PreRestore()
{
    return ProgramDir::file(QStringLiteral("PellomarBrevantaLite_PreRestoral.mdb"));
}
} // namespace DatabaseFiles

bool IsOrdersDatabase(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return false;
    const QString name = QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("pragma quick_check"));
            ok = ok && q.next() && q.value(0).toString() == QLatin1String("ok");
            const QStringList tables = db.tables();
            for (const QString& table : Schema::originalTableNames())
                ok = ok && tables.contains(table);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool BackupDatabase(TdmOrders& module)
{
    // The server's orders are written to a file like the local one; the file is copied whole.
    const bool server = module.Target().server();
    if (!server)
        module.Disconnect();
    // The new copy is made and checked first; only a good copy moves the older ones along.
    QString error;
    bool ok = false;
    {
        TPartFile fresh(DatabaseFiles::Backup());
        if (!fresh.isValid())
            error = fresh.failure();
        else if (server)
            ok = DatabaseCopy::CopyIntoEmptyFile(fresh.path(), &error);
        else
            ok = copyInto(databaseFile(), fresh, &error);
        ok = ok && checkedCopy(fresh.path(), &error);
        if (ok && QFile::exists(DatabaseFiles::Backup())) {
            QFile::remove(DatabaseFiles::Previous());
            ok = QFile::rename(DatabaseFiles::Backup(), DatabaseFiles::Previous());
        }
        ok = ok && fresh.putInPlace(&error);
    }
    if (!error.isEmpty())
        std::fprintf(stderr, "backup: %s\n", qPrintable(error));
    if (!ok)
        ShowMessageBox(kBackupFailed, mtError, mbOK);
    if (!server && !module.Connect()) {
        ShowMessageBox(kLinkFailed, mtError, mbOK);
        return false;
    }
    if (ok)
        ShowMessageBox(QStringLiteral("Database Backup Completed.\r\n\r\nThe copy is ") +
                           BackupDescription() + QLatin1Char('.'),
                       mtInformation, mbOK);
    return ok;
}

QString BackupDescription()
{
    const QFileInfo file(DatabaseFiles::Backup());
    const TDateTime made = DateTimeFromQt(file.lastModified());
    return QDir::toNativeSeparators(file.absoluteFilePath()) + QStringLiteral(", made on ") +
           FormatDateTime(QStringLiteral("d mmm yyyy"), made) + QStringLiteral(" at ") +
           FormatDateTime(QStringLiteral("hh:nn"), made);
}

bool RestoreDatabase(TdmOrders& module)
{
    if (!QFile::exists(DatabaseFiles::Backup())) {
        ShowMessageBox(QStringLiteral("There is no backup file from which to restore."), mtInformation, mbOK);
        return false;
    }
    // Said before anything changes: the file's date is the backup's.
    const QString restored = BackupDescription();
    if (ShowMessageBox(
            QStringLiteral("Are you sure that you want to completely replace the current database with "
                           "the backup copy?\r\n\r\nThe backup copy is ") +
                restored + QLatin1Char('.'),
            mtWarning, mbYesNo) != mrYes)
        return false;
    const QString done = QStringLiteral("Database Restoral Completed.\r\n\r\nRestored from ") + restored +
                         QStringLiteral(".\r\nThe replaced database is kept in ") +
                         QDir::toNativeSeparators(QFileInfo(DatabaseFiles::PreRestore()).absoluteFilePath()) +
                         QLatin1Char('.');
    // A backup that is not a whole database never replaces the current one.
    if (!IsOrdersDatabase(DatabaseFiles::Backup())) {
        ShowMessageBox(kRestoreFailed +
                           QStringLiteral("\r\n\r\nThe backup file is damaged or is not a Pellomar "
                                          "database; your current database is unchanged."),
                       mtError, mbOK);
        return false;
    }
    if (module.Target().server()) {
        // The server's rows are kept in the pre-restore file, then replaced in one transaction.
        QString error;
        const bool ok = WriteDatabaseCopy(DatabaseFiles::PreRestore(), &error) &&
                        DatabaseCopy::ReplaceFromFile(DatabaseFiles::Backup(), &error);
        if (!error.isEmpty())
            std::fprintf(stderr, "restore: %s\n", qPrintable(error));
        ShowMessageBox(ok ? done : kRestoreFailed, ok ? mtInformation : mtError, mbOK);
        return ok;
    }
    // The backup is copied and checked beside the database first; only a complete copy replaces it, in
    // one rename, so a full disk or a kill leaves the database in use as it was.
    module.Disconnect();
    const QString database = databaseFile();
    QString error;
    bool ok = false;
    {
        TPartFile staged(database);
        ok = copyInto(DatabaseFiles::Backup(), staged, &error);
        if (ok && !IsOrdersDatabase(staged.path())) {
            error = QStringLiteral("the copy of the backup does not open as a database");
            ok = false;
        }
        ok = ok && keepPreRestore(database, &error) && staged.putInPlace(&error);
    }
    if (!ok) {
        std::fprintf(stderr, "restore: %s\n", qPrintable(error));
        ShowMessageBox(kRestoreFailed +
                           QStringLiteral("\r\n\r\n%1\r\n\r\nYour current database is unchanged.").arg(error),
                       mtError, mbOK);
    }
    if (!module.Connect())
        ShowMessageBox(kLinkFailed, mtError, mbOK);
    if (ok)
        ShowMessageBox(done, mtInformation, mbOK);
    return ok;
}

bool WriteDatabaseCopy(const QString& target, QString* error)
{
    const QString file = QFileInfo(target).absoluteFilePath();
    if (DatabaseCopy::IsDatabaseInUse(file)) {
        *error = file + QStringLiteral(" is the database in use; a copy must go to another file");
        return false;
    }
    // Written and checked under a new name beside the target; an older copy there stays until then,
    // and whatever fails leaves nothing of the new one behind.
    TPartFile fresh(file);
    if (!fresh.isValid()) {
        *error = fresh.failure();
        return false;
    }
    try {
        if (Db::engine(Db::database()) != TDbEngine::SQLite) {
            if (!DatabaseCopy::CopyIntoEmptyFile(fresh.path(), error))
                return false;
        } else {
            QString quoted = fresh.path();
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            // The statement takes the file name as text: the only statement built from outside text
            // here, with its quotes doubled.
            Db::exec(QStringLiteral("vacuum into '") + quoted + QLatin1Char('\''));
        }
    } catch (const DbError& e) {
        *error = QString::fromLocal8Bit(e.what());
        return false;
    }
    return checkedCopy(fresh.path(), error) && fresh.putInPlace(error);
}
