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
#include <QSet>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTextStream>
#include <QUuid>
#include <cstdio>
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

// The replaced database stays as the pre-restore file. A second name for the same file needs no room
// on the disk; where links are not possible it is copied. The older pre-restore file goes only when
// the new one is complete.
bool keepPreRestore(const QString& database, QString* error)
{
    if (!QFile::exists(database))
        return true;
    const QString linked = AtomicFiles::FreshNameBeside(DatabaseFiles::PreRestore());
    if (::link(QFile::encodeName(database).constData(), QFile::encodeName(linked).constData()) == 0)
        return AtomicFiles::PutInPlace(linked, DatabaseFiles::PreRestore(), error);
    return copyFile(database, DatabaseFiles::PreRestore(), error);
}

const QSet<QString>& dateColumns()
{
    static const QSet<QString> columns{
        "OrderCreationDate", "OrderCompletionDate", "OrderDueDate",  "OrderAckDate", "OrderInvoicedDate",
        "OrderPaidDate",     "CreatedDate",         "CompletedDate", "CreationDate", "EditDate"};
    return columns;
}

const QSet<QString>& yesNoColumns()
{
    static const QSet<QString> columns{"OrderCompleted", "OrderAcknowledged", "OrderInvoiced", "OrderPaid",
                                       "Completed"};
    return columns;
}

// A value as the export writes it: regional dates (no time at midnight), True/False, prices with
// thousands, and no apostrophe or line break (they would break the one-line records).
QString exportValue(const QString& column, const QVariant& value)
{
    QString text;
    if (value.isNull()) {
        text = QString();
    } else if (column == QLatin1String("Price")) {
        text = FormatFloat(QStringLiteral("#,##0.00"), value.toDouble());
    } else if (dateColumns().contains(column)) {
        const double when = value.toDouble();
        const TRegional& r = Regional::current();
        text = when == 0 ? QString()
                         : FormatDateTime(r.ShortDateFormat, when) +
                               (when != double(qint64(when)) ? ' ' + FormatDateTime(r.LongTimeFormat, when)
                                                             : QString());
    } else if (yesNoColumns().contains(column)) {
        text = value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    } else {
        text = value.toString();
    }
    text.replace(QLatin1Char('\''), QLatin1Char('_'));
    text.replace(QLatin1Char('\r'), QLatin1Char('_'));
    text.replace(QLatin1Char('\n'), QLatin1Char('_'));
    return text;
}

void writeHeader(QTextStream& out, const QString& name, int columns)
{
    const TRegional& r = Regional::current();
    const TDateTime now = Now();
    out << "Pellomar Database Archive\r\n"
        << "Version\t2.1.0\tBuild 0021\r\n"
        << "Archive Created On\t" << FormatDateTime(r.LongTimeFormat, now) << '\t'
        << FormatDateTime(r.ShortDateFormat, now) << "\r\n"
        << name << " Export\t" << columns << "\r\n";
}

// The column-name line and each value line end in a tab; sub-list headings do not.
QByteArray namesLine(const QStringList& names, bool trailingTab)
{
    return (names.join(QLatin1Char('\t')) + (trailingTab ? QStringLiteral("\t") : QString()) +
            QStringLiteral("\r\n"))
        .toUtf8();
}

QStringList columnNames(const QSqlQuery& q, int first)
{
    return Db::columnNames(q.record()).mid(first);
}

// The export's columns as exportValue treats them, decided once per column instead of once per value.
// Dates and prices recur on many rows, so each one is formatted once and its bytes kept.
class TExportColumns
{
public:
    explicit TExportColumns(const QStringList& names)
    {
        for (const QString& name : names) {
            m_kinds.append(name == QLatin1String("Price") || dateColumns().contains(name) ? Formatted
                           : yesNoColumns().contains(name)                                 ? YesNo
                                                                                           : Text);
            m_names.append(name);
        }
        m_cache.resize(names.size());
    }
    qsizetype size() const { return m_kinds.size(); }

    // Appends one line of values from the query's columns first, first + 1, ..., each followed by a tab.
    void appendLine(QByteArray& out, const QSqlQuery& q, int first)
    {
        for (int i = 0; i < m_kinds.size(); ++i) {
            appendValue(out, i, q.value(first + i));
            out.append('\t');
        }
        out.append("\r\n", 2);
    }

private:
    enum Kind { Text, Formatted, YesNo };

    void appendValue(QByteArray& out, int column, const QVariant& value)
    {
        if (value.isNull())
            return;
        switch (m_kinds[column]) {
        case YesNo:
            out.append(value.toLongLong() != 0 ? QByteArrayView("True") : QByteArrayView("False"));
            return;
        case Formatted: {
            const double key = value.toDouble();
            QHash<double, QByteArray>& cache = m_cache[column];
            auto found = cache.constFind(key);
            if (found == cache.constEnd()) {
                if (cache.size() > 100000)
                    cache.clear();
                found = cache.insert(key, exportValue(m_names[column], value).toUtf8());
            }
            out.append(*found);
            return;
        }
        case Text:
            break;
        }
        if (value.typeId() == QMetaType::QString)
            appendText(out, *static_cast<const QString*>(value.constData()));
        else
            appendText(out, value.toString());
    }

    // The text as UTF-8; an apostrophe or a line break would break the one-line records.
    void appendText(QByteArray& out, QStringView text)
    {
        const qsizetype used = out.size();
        out.resize(used + m_encoder.requiredSpace(text.size()));
        char* const begin = out.data() + used;
        char* const end = m_encoder.appendToBuffer(begin, text);
        out.resize(end - out.constData());
        for (char* c = begin; c != end; ++c)
            if (*c == '\'' || *c == '\r' || *c == '\n')
                *c = '_';
    }

    QVector<Kind> m_kinds;
    QStringList m_names;
    QVector<QHash<double, QByteArray>> m_cache;
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

// The lines of a sub-list (an order's items or memos) of every order, read in one statement whose first
// column is the order: the heading, then one line per row, as each order's block is written.
QHash<int, QByteArray> subLists(const QString& sql)
{
    QHash<int, QByteArray> lists;
    try {
        QSqlQuery q = Db::exec(sql);
        const QStringList names = columnNames(q, 1);
        const QByteArray heading = namesLine(names, false);
        TExportColumns columns(names);
        while (q.next()) {
            QByteArray& list = lists[q.value(0).toInt()];
            if (list.isEmpty())
                list = heading;
            columns.appendLine(list, q, 1);
        }
    } catch (const DbError& e) {
        LogDbError(e);
    }
    return lists;
}

int countRows(const QString& sql)
{
    try {
        return Db::count("select count(*) from (" + QString(sql).remove(QLatin1Char(';')) + ") as t");
    } catch (const DbError&) {
        return 0;
    }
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
    const QString fresh = AtomicFiles::FreshNameBeside(DatabaseFiles::Backup());
    QString error;
    bool ok = server ? WriteDatabaseCopy(fresh, &error)
                     : copyFile(databaseFile(), fresh) && IsOrdersDatabase(fresh);
    if (!error.isEmpty())
        std::fprintf(stderr, "backup: %s\n", qPrintable(error));
    if (ok && QFile::exists(DatabaseFiles::Backup())) {
        QFile::remove(DatabaseFiles::Previous());
        ok = QFile::rename(DatabaseFiles::Backup(), DatabaseFiles::Previous());
    }
    ok = ok && QFile::rename(fresh, DatabaseFiles::Backup());
    QFile::remove(fresh);
    if (!ok)
        ShowMessageBox(kBackupFailed, mtError, mbOK);
    if (!server && !module.Connect()) {
        ShowMessageBox(kLinkFailed, mtError, mbOK);
        return false;
    }
    if (ok)
        ShowMessageBox(QStringLiteral("Database Backup Completed."), mtInformation, mbOK);
    return ok;
}

bool RestoreDatabase(TdmOrders& module)
{
    if (!QFile::exists(DatabaseFiles::Backup())) {
        ShowMessageBox(QStringLiteral("There is no backup file from which to restore."), mtInformation, mbOK);
        return false;
    }
    if (ShowMessageBox(
            QStringLiteral("Are you sure that you want to completely replace the current database with "
                           "the backup copy?"),
            mtWarning, mbYesNo) != mrYes)
        return false;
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
        ShowMessageBox(ok ? QStringLiteral("Database Restoral Completed.") : kRestoreFailed,
                       ok ? mtInformation : mtError, mbOK);
        return ok;
    }
    // The backup is copied and checked beside the database first; only a complete copy replaces it, in
    // one rename, so a full disk or a kill leaves the database in use as it was.
    module.Disconnect();
    const QString database = databaseFile();
    const QString staged = AtomicFiles::FreshNameBeside(database);
    QString error;
    bool ok = copyFile(DatabaseFiles::Backup(), staged, &error);
    if (ok && !IsOrdersDatabase(staged)) {
        error = QStringLiteral("the copy of the backup does not open as a database");
        ok = false;
    }
    ok = ok && keepPreRestore(database, &error) && AtomicFiles::PutInPlace(staged, database, &error);
    QFile::remove(staged);
    if (!ok) {
        std::fprintf(stderr, "restore: %s\n", qPrintable(error));
        ShowMessageBox(kRestoreFailed +
                           QStringLiteral("\r\n\r\n%1\r\n\r\nYour current database is unchanged.").arg(error),
                       mtError, mbOK);
    }
    if (!module.Connect())
        ShowMessageBox(kLinkFailed, mtError, mbOK);
    if (ok)
        ShowMessageBox(QStringLiteral("Database Restoral Completed."), mtInformation, mbOK);
    return ok;
}

bool WriteDatabaseCopy(const QString& target, QString* error)
{
    const QString file = QFileInfo(target).absoluteFilePath();
    if (DatabaseCopy::IsDatabaseInUse(file)) {
        *error = file + QStringLiteral(" is the database in use; a copy must go to another file");
        return false;
    }
    if (QFileInfo(file).isDir()) {
        *error = file + QStringLiteral(" is a folder");
        return false;
    }
    // Written and checked under a new name beside the target; an older copy there stays until then.
    const QString fresh = AtomicFiles::FreshNameBeside(file);
    try {
        if (Db::engine(Db::database()) != TDbEngine::SQLite) {
            if (!DatabaseCopy::CopyToFile(fresh, error))
                return false;
        } else {
            QString quoted = fresh;
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            // The statement takes the file name as text: the only statement built from outside text
            // here, with its quotes doubled.
            Db::exec(QStringLiteral("vacuum into '") + quoted + QLatin1Char('\''));
        }
    } catch (const DbError& e) {
        *error = QString::fromLocal8Bit(e.what());
        QFile::remove(fresh);
        return false;
    }
    if (!IsOrdersDatabase(fresh)) {
        *error = QStringLiteral("the copy does not open as a database");
        QFile::remove(fresh);
        return false;
    }
    return AtomicFiles::PutInPlace(fresh, file, error);
}

QString ExportFileName(TExport which)
{
    switch (which) {
    case exOrders:
        return QStringLiteral("customerorders_export.txt");
    case exCustomers:
        return QStringLiteral("customers_export.txt");
    case exProducts:
        return QStringLiteral("products_export.txt");
    }
    return QString();
}

bool WriteExport(TExport which, const QString& folder, const std::function<void(int, int)>& progress,
                 QString* error)
{
    const QString sql = which == exOrders      ? Queries::qryArchive
                        : which == exCustomers ? Queries::qryArchiveCustomers
                                               : Queries::qryArchiveProducts;
    const int total = countRows(sql);
    QSqlQuery q;
    try {
        q = Db::exec(sql);
    } catch (const DbError& e) {
        LogDbError(e);
        return false;
    }
    // A cut-off export under its own name would pass for a whole one: it appears only when complete.
    TAtomicFile file(QDir(folder).filePath(ExportFileName(which)));
    auto writeFailed = [&] {
        if (error)
            *error = file.failure().isEmpty() ? file.target() + QStringLiteral(" could not be written")
                                              : file.failure();
        file.discard();
        return false;
    };
    if (!file.open())
        return writeFailed();
    const int first = which == exOrders ? 1 : 0; // the orders' OrderID is read, not written
    const QStringList names = columnNames(q, first);
    const QString title = which == exOrders      ? QStringLiteral("Customer Orders")
                          : which == exCustomers ? QStringLiteral("Customers")
                                                 : QStringLiteral("Products");
    QByteArray out;
    {
        QString header;
        QTextStream headerOut(&header);
        writeHeader(headerOut, title, int(names.size()) + first);
        headerOut.flush();
        out = header.toUtf8();
    }
    const QByteArray namesWithTab = namesLine(names, true);
    if (which != exOrders)
        out += namesWithTab;
    // Each order's items and memos follow it; each list is read whole once, not once per order.
    QHash<int, QByteArray> items, memos;
    if (which == exOrders) {
        items = subLists(QStringLiteral(
            "select OrderItems.BrevantaID, Products.ProductCategory, Products.ProductModel, OrderItems.Price, "
            "OrderItems.Quantity\nfrom OrderItems inner join Products on OrderItems.ProductID = "
            "Products.ProductID\norder by OrderItems.BrevantaID, OrderItems.OrderItemsID"));
        memos = subLists(QStringLiteral("select OrderID, TaskShort,TaskLong,CreatedDate,Completed,CompletedDate\n"
                                        "from Tasks\norder by OrderID, TaskID"));
    }
    TExportColumns columns(names);
    // The bytes go to the file in large blocks, not value by value.
    constexpr qsizetype kBlock = 1 << 18;
    out.reserve(kBlock + 4096);
    bool written = true;
    auto flush = [&] {
        written = written && file.write(out) == out.size();
        out.resize(0);
    };
    int done = 0;
    while (written && q.next()) {
        ++done;
        if (progress)
            progress(done, qMax(total, done));
        if (which != exOrders) {
            columns.appendLine(out, q, 0);
        } else {
            out.append("\r\n", 2);
            out += namesWithTab;
            columns.appendLine(out, q, 1);
            const int orderID = q.value(0).toInt();
            out += items.value(orderID);
            out += memos.value(orderID);
        }
        if (out.size() >= kBlock)
            flush();
    }
    flush();
    if (!written || !file.commit())
        return writeFailed();
    return true;
}
