#include "TestSupport.h"

#include "core/AtomicFile.h"
#include "core/DateTimeUtils.h"
#include "core/ProgramDir.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "setup/uDatabaseSettings.h"
#include "transfer/uBackup.h"
#include "transfer/uBackupDB.h"
#include "transfer/uDatabaseCopy.h"
#include "transfer/uExport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int orderCount()
{
    return Db::count("select count(*) from Brevanta");
}

struct TRun
{
    int code = -1;
    QString err;
};

// The program as a scheduled job on that program directory; with a limit, on a disk that is full
// beyond that many bytes.
TRun runApp(const QStringList& args, const QString& programDir, qint64 fullBeyond = -1,
            const QMap<QString, QString>& environment = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELLOMAR_PROGRAM_DIR", programDir);
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    if (fullBeyond >= 0)
        FullDisk::applyTo(p, fullBeyond);
    p.start(qEnvironmentVariable("PELLOMAR_APP_BINARY"), args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The file-size limit as a shell's `ulimit -f` sets it: a write beyond it sends SIGXFSZ, which ends a
// program that does not ignore it.
TRun runAppWithFileSizeLimit(const QStringList& args, const QString& programDir, qint64 bytes)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELLOMAR_PROGRAM_DIR", programDir);
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([bytes] {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit = {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(qEnvironmentVariable("PELLOMAR_APP_BINARY"), args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The unfinished copies a write leaves beside its target while it works, with SQLite's files of them.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({"*.part", "*.part-journal", "*.part-wal", "*.part-shm"},
                                  QDir::Files | QDir::Hidden);
}

// The text of a column in the first line that starts with rowStart, the columns named by the first line
// that starts with the heading's first name.
QString exportedField(const QString& file, const QString& heading, const QString& rowStart,
                      const QString& column)
{
    const QStringList lines = QString::fromUtf8(readAll(file)).split("\r\n");
    QStringList names, row;
    for (const QString& line : lines) {
        if (names.isEmpty() && line.startsWith(heading + '\t'))
            names = line.split('\t');
        if (row.isEmpty() && line.startsWith(rowStart))
            row = line.split('\t');
    }
    const int at = names.indexOf(column);
    return at < 0 || at >= row.size() ? QStringLiteral("<missing>") : row[at];
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init()
    {
        MessageBoxHook::clear();
        SetNowOverride(EncodeDate(2026, 12, 12) + (14 * 3600 + 5 * 60 + 9) / 86400.0);
        m_db = std::make_unique<TestDatabase>();
        TCustomerFields c;
        c.FullName = "Sean O'Brien";
        c.CompanyName = "O'Brien & Co";
        c.Notes = "Gate code 12'34\r\nRing twice";
        const int customer = AddCustomer(c);
        m_customer = customer;
        const int product = AddProduct("Pizza Oven", "12\" Pizza", 0, 1234.5);
        m_order = AddOrder("PO-1", "W00001", 1, customer, 0);
        AddOrderItem(0, product, 2, 1234.5, m_order);
        AddTask("Call first", false, m_order);
        AddOrder("PO-2", "W00002", 7, customer, 0); // no items, no memos, no dates
    }
    void cleanup()
    {
        m_db.reset();
        SetNowOverride(0);
    }

    // Backup twice keeps the older copy as "deleted.zip"; restore brings the backup back and keeps the
    // replaced file. The messages say where the copy went and which backup, of when, comes back.
    void backupAndRestore()
    {
        QVERIFY(BackupDatabase(*m_db->module));
        const QString backup =
            QDir::toNativeSeparators(QFileInfo(DatabaseFiles::Backup()).absoluteFilePath());
        QVERIFY2(MessageBoxHook::lastText().startsWith("Database Backup Completed.\r\n\r\nThe copy is " +
                                                       backup + ", made on "),
                 qPrintable(MessageBoxHook::lastText()));
        QVERIFY(QFile::exists(DatabaseFiles::Backup()));
        QVERIFY(!QFile::exists(DatabaseFiles::Previous()));
        Db::exec("delete from Brevanta where CustomerOrderNo = 'PO-2'");
        QVERIFY(BackupDatabase(*m_db->module));
        QVERIFY(IsOrdersDatabase(DatabaseFiles::Previous()));
        QCOMPARE(orderCount(), 1);

        QFile::remove(DatabaseFiles::Backup());
        QFile::rename(DatabaseFiles::Previous(), DatabaseFiles::Backup()); // the copy with both orders
        {
            QFile made(DatabaseFiles::Backup());
            QVERIFY(made.open(QIODevice::ReadWrite));
            QVERIFY(made.setFileTime(QDateTime(QDate(2026, 12, 9), QTime(16, 45)),
                                     QFileDevice::FileModificationTime));
        }
        MessageBoxHook::clear();
        MessageBoxHook::queueAnswer(mrYes);
        QVERIFY(RestoreDatabase(*m_db->module));
        const QString which = backup + ", made on 9 Dec 2026 at 16:45.";
        QCOMPARE(MessageBoxHook::shown().size(), 2);
        QCOMPARE(MessageBoxHook::shown()[0].text,
                 "Are you sure that you want to completely replace the current database "
                 "with the backup copy?\r\n\r\nThe backup copy is " +
                     which);
        QCOMPARE(MessageBoxHook::lastText(),
                 "Database Restoral Completed.\r\n\r\nRestored from " + which +
                     "\r\nThe replaced database is kept in " +
                     QDir::toNativeSeparators(QFileInfo(DatabaseFiles::PreRestore()).absoluteFilePath()) +
                     ".");
        QCOMPARE(orderCount(), 2);
        QVERIFY(IsOrdersDatabase(DatabaseFiles::PreRestore()));
        QVERIFY(QFile::exists(DatabaseFiles::Backup())); // a restore can be repeated
    }

    // The sent messages kept whole go into the backup and come back with it; a backup made before they
    // were kept (without their table) still restores, and the table is there again afterwards.
    void keptMessagesInBackups()
    {
        Db::insert("EmailMessages", {{"EmailID", 1},
                                     {"OrderID", m_order},
                                     {"Subject", "Order Update: PO-1"},
                                     {"HTMLText", "<p>Hi\r\n" + QString(400, 'x') + "</p>"}});
        QVERIFY(BackupDatabase(*m_db->module));
        Db::exec("delete from EmailMessages");
        MessageBoxHook::queueAnswer(mrYes);
        QVERIFY(RestoreDatabase(*m_db->module));
        QVERIFY(MessageBoxHook::lastText().startsWith("Database Restoral Completed."));
        const QVector<TRow> kept = Db::select("select * from EmailMessages");
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].integer("OrderID"), m_order);
        QCOMPARE(kept[0].text("HTMLText").size(), 411);

        {
            QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "older-backup");
            old.setDatabaseName(DatabaseFiles::Backup());
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec("drop table EmailMessages"));
            old.close();
        }
        QSqlDatabase::removeDatabase("older-backup");
        QVERIFY(IsOrdersDatabase(DatabaseFiles::Backup()));
        Db::exec("delete from Brevanta");
        MessageBoxHook::queueAnswer(mrYes);
        QVERIFY(RestoreDatabase(*m_db->module));
        QVERIFY(MessageBoxHook::lastText().startsWith("Database Restoral Completed."));
        QCOMPARE(orderCount(), 2);
        QCOMPARE(Db::count("select count(*) from EmailMessages"), 0);
    }

    // No backup: told so, nothing asked. Declined, or a damaged backup: nothing changes.
    void restoreRefusals()
    {
        QVERIFY(!RestoreDatabase(*m_db->module));
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(MessageBoxHook::lastText(), QString("There is no backup file from which to restore."));

        QVERIFY(BackupDatabase(*m_db->module));
        Db::exec("delete from Brevanta");
        MessageBoxHook::queueAnswer(mrNo);
        QVERIFY(!RestoreDatabase(*m_db->module));
        QCOMPARE(orderCount(), 0);
        QVERIFY(!QFile::exists(DatabaseFiles::PreRestore()));

        QByteArray copy = readAll(DatabaseFiles::Backup());
        QFile truncated(DatabaseFiles::Backup());
        QVERIFY(truncated.open(QIODevice::WriteOnly | QIODevice::Truncate));
        truncated.write(copy.left(copy.size() / 3));
        truncated.close();
        MessageBoxHook::queueAnswer(mrYes);
        QVERIFY(!RestoreDatabase(*m_db->module));
        QVERIFY(MessageBoxHook::lastText().startsWith(
            "An Error occurred while Pellomar was restoring the Database."));
        QVERIFY(m_db->module->Connected());
        QCOMPARE(orderCount(), 0); // the current database is still the one in use
        QVERIFY(!QFile::exists(DatabaseFiles::PreRestore()));
    }

    // The three files as other programs read them: header, tabs, CR LF, underscores, prices, True/False.
    void exportFormat()
    {
        const QString dir = m_db->dir.path();
        for (TExport part : {exOrders, exCustomers, exProducts})
            QVERIFY(WriteExport(part, dir));
        // The window's bar ends full.
        std::pair<int, int> progress;
        QVERIFY(WriteExport(exOrders, dir, [&](int done, int total) { progress = {done, total}; }));
        QCOMPARE(progress, std::make_pair(2, 2));
        const QByteArray header = "Pellomar Database Archive\r\nVersion\t2.1.0\tBuild 0021\r\n"
                                  "Archive Created On\t14:05:09\t12 Dec 2026\r\n";
        QCOMPARE(readAll(m_db->dir.file("products_export.txt")),
                 header + "Products Export\t3\r\nProductCategory\tProductModel\tPrice\t\r\n"
                          "Pizza Oven\t12\" Pizza\t1,234.50\t\r\n");
        const QByteArray customers = readAll(m_db->dir.file("customers_export.txt"));
        QVERIFY(customers.startsWith(header + "Customers Export\t39\r\nFullName\tSalutation\tCompanyName\t"));
        QVERIFY(customers.contains("Sean O_Brien\t\tO_Brien & Co\t"));
        QVERIFY(customers.contains("\tGate code 12_34__Ring twice\t"));
        QCOMPARE(customers.count("\r\n"), 6);

        const QByteArray orders = readAll(m_db->dir.file("customerorders_export.txt"));
        QVERIFY(orders.startsWith(header + "Customer Orders Export\t17\r\n\r\nOrderCreationDate\t"));
        QVERIFY(orders.contains("\r\nProductCategory\tProductModel\tPrice\tQuantity\r\n"
                                "Pizza Oven\t12\" Pizza\t1,234.50\t2\t\r\n"));
        QVERIFY(orders.contains(
            "\r\nTaskShort\tTaskLong\tCreatedDate\tCompleted\tCompletedDate\r\nCall first\t"));
        QVERIFY(orders.contains("\tFalse\t"));
        // The newest internal number first; the order without items or memos is three lines only.
        QVERIFY(orders.indexOf("W00002") < orders.indexOf("W00001"));
        QVERIFY(QRegularExpression("W00002[^\r\n]*\r\n\r\nOrderCreationDate")
                    .match(QString::fromUtf8(orders))
                    .hasMatch());
    }

    // Programs and scheduled jobs read the files: they are the same whatever the desktop's language,
    // dates as "5 Mar 2026 18:00:00" and prices as "1,234.50". In this process under each locale's own
    // formats, and as a job started under German and under C.
    void exportWhateverTheLanguage()
    {
        Db::exec("update Tasks set CreatedDate = 46086.75");
        const QString dir = m_db->dir.path();
        auto exported = [](const QString& folder) {
            QByteArray all;
            for (TExport part : {exOrders, exCustomers, exProducts})
                all += readAll(folder + '/' + ExportFileName(part));
            return all;
        };
        QByteArray first;
        for (const QLocale& locale :
             {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
              QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
            Regional::set(TRegional::fromLocale(locale));
            const QString folder = dir + "/in-" + locale.name();
            QVERIFY(QDir().mkpath(folder));
            for (TExport part : {exOrders, exCustomers, exProducts})
                QVERIFY(WriteExport(part, folder));
            if (first.isEmpty())
                first = exported(folder);
            else
                QCOMPARE(exported(folder), first);
        }
        Regional::set(TRegional::english());
        QVERIFY(first.contains("Archive Created On\t14:05:09\t12 Dec 2026\r\n"));
        QVERIFY(first.contains("\r\nCall first\t\t5 Mar 2026 18:00:00\tFalse\t"));
        QVERIFY(first.contains("Pizza Oven\t12\" Pizza\t1,234.50\t2\t\r\n"));

        // Started from cron under either language: the same files, but for the moment they were made.
        QMap<QString, QByteArray> jobs;
        for (const QString& language : {"de_DE.UTF-8", "C"}) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PELLOMAR_PROGRAM_DIR", dir);
            for (const char* name : {"LANGUAGE", "LC_NUMERIC", "LC_TIME", "LC_MONETARY"})
                env.remove(name);
            env.insert("LC_ALL", language);
            env.insert("LANG", language);
            p.setProcessEnvironment(env);
            const QString folder = dir + "/job-" + language;
            p.start(qEnvironmentVariable("PELLOMAR_APP_BINARY"), {"--export", folder});
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitCode(), 0);
            QByteArray files = exported(folder);
            const QRegularExpression made("Archive Created On\t\\d\\d:\\d\\d:\\d\\d\t\\d{1,2} [A-Z][a-z]{2} "
                                          "\\d{4}\r\n");
            QCOMPARE(QString::fromUtf8(files).count(made), 3);
            jobs.insert(language, QString::fromUtf8(files).remove(made).toUtf8());
        }
        QVERIFY(jobs.value("C").contains("5 Mar 2026 18:00:00\tFalse\t"));
        QCOMPARE(jobs.value("de_DE.UTF-8"), jobs.value("C"));
    }

    // Every kind of stored value reaches the files as the driver reads it: text that is not plain ASCII,
    // numbers and bytes where text is expected, text and fractions where numbers are.
    void exportStoredValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        auto row = [](const char* name, const char* column, const char* stored, const char* written) {
            QTest::newRow(name) << QString(column) << QString::fromUtf8(stored) << QString::fromUtf8(written);
        };
        row("breaks in text", "Customers.Notes", "'a''b' || char(13, 10) || 'c'", "a_b__c");
        row("not ASCII", "Customers.Notes", "'Zoë – 東京 😀'", "Zoë – 東京 😀");
        row("empty text", "Customers.Notes", "''", "");
        row("null text", "Customers.Notes", "null", "");
        row("bytes as text", "Customers.Notes", "X'41274243'", "A_BC");
        row("whole number", "OrderItems.Quantity", "-12345", "-12345");
        row("fraction where whole", "OrderItems.Quantity", "2.5", "2.5");
        row("yes", "Tasks.Completed", "'1'", "True");
        row("empty yes/no", "Tasks.Completed", "''", "False");
        row("word as yes/no", "Tasks.Completed", "'no'", "False");
        row("null yes/no", "Tasks.Completed", "null", "");
        row("fraction as yes/no", "Tasks.Completed", "2.5", "True");
        row("day", "Tasks.CreatedDate", "46086", "5 Mar 2026");
        row("day and time", "Tasks.CreatedDate", "46086.75", "5 Mar 2026 18:00:00");
        row("word as date", "Tasks.CreatedDate", "'soon'", "");
        row("no date", "Tasks.CreatedDate", "0", "");
        row("whole price", "OrderItems.Price", "1234567", "1,234,567.00");
        row("negative price", "OrderItems.Price", "-0.125", "-0.13");
        row("word as price", "OrderItems.Price", "'n/a'", "0.00");
    }
    void exportStoredValues()
    {
        if (OnServer())
            QSKIP("a server's columns hold only their own type");
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, written);
        const QString table = column.section('.', 0, 0), name = column.section('.', 1);
        Db::exec("update " + table + " set " + name + " = " + stored);
        const QString dir = m_db->dir.path();
        QVERIFY(WriteExport(exOrders, dir));
        QVERIFY(WriteExport(exCustomers, dir));
        const QString value = table == "Customers" ? exportedField(m_db->dir.file("customers_export.txt"),
                                                                   "FullName", "Sean O_Brien\t", name)
                              : table == "Tasks" ? exportedField(m_db->dir.file("customerorders_export.txt"),
                                                                 "TaskShort", "Call first\t", name)
                                                 : exportedField(m_db->dir.file("customerorders_export.txt"),
                                                                 "ProductCategory", "Pizza Oven\t", name);
        QCOMPARE(value, written);
    }

    // A row that cannot be read ends the export with an error, never with a file that lacks the rest.
    void exportReadError()
    {
        if (OnServer())
            QSKIP("a damaged file is the file's concern");
        const QString dir = m_db->dir.path();
        const QString exportDir = m_db->dir.file("exports");
        const int page = Db::count("select rootpage from sqlite_master where name = 'Tasks'");
        const int pageSize = Db::count("pragma page_size");
        m_db->module->Disconnect();
        {
            QFile file(dir + "/PellomarBrevantaLite.mdb");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(qint64(page - 1) * pageSize));
            QVERIFY(file.write(QByteArray(pageSize, '\xff')) == pageSize);
        }
        const TRun run = runApp({"--export", exportDir}, dir);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.startsWith("export of customerorders_export.txt failed: ") &&
                     run.err.count('\n') == 1,
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(exportDir + "/customerorders_export.txt"));
        QCOMPARE(leftovers(exportDir), QStringList());
    }

    // Scheduled jobs: a consistent copy while the database is open here, the exports, and clear refusals.
    void commandLine()
    {
        const QString app = qEnvironmentVariable("PELLOMAR_APP_BINARY");
        QVERIFY(QFile::exists(app));
        auto run = [&](const QStringList& args, const QString& programDir) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("PELLOMAR_PROGRAM_DIR", programDir);
            p.setProcessEnvironment(env);
            p.start(app, args);
            p.waitForFinished(30000);
            return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()));
        };
        const QString copy = m_db->dir.file("nightly.db");
        QCOMPARE(run({"--backup", copy}, m_db->dir.path()).first, 0);
        QVERIFY(IsOrdersDatabase(copy));
        const QString exportDir = m_db->dir.file("exports");
        QCOMPARE(run({"--export", exportDir}, m_db->dir.path()).first, 0);
        QVERIFY(QFile::exists(exportDir + "/customerorders_export.txt"));
        QVERIFY(QFile::exists(exportDir + "/products_export.txt"));

        if (OnServer())
            return; // a missing file is no concern of the server's
        TempProgramDir empty;
        const auto missing = run({"--backup", copy}, empty.path());
        QCOMPARE(missing.first, 1);
        QVERIFY(missing.second.startsWith("no database at "));
        QVERIFY(!QFile::exists(empty.file("PellomarBrevantaLite.mdb")));
    }

    // A scheduled backup on a full disk, or one told to write over the database itself, fails with one
    // line and leaves the last good copy and the database as they were.
    void commandLineBackupKeepsWhatWasGood()
    {
        const QString dir = m_db->dir.path();
        const QString copy = m_db->dir.file("nightly.db");
        QCOMPARE(runApp({"--backup", copy}, dir).code, 0);
        const QByteArray good = readAll(copy);
        QVERIFY(IsOrdersDatabase(copy));
        Db::exec("delete from Brevanta where CustomerOrderNo = 'PO-2'");

        const TRun full = runApp({"--backup", copy}, dir, good.size() / 2);
        QCOMPARE(full.code, 1);
        QVERIFY2(full.err.startsWith("backup failed: ") && full.err.count('\n') == 1, qPrintable(full.err));
        QCOMPARE(readAll(copy), good);
        QCOMPARE(leftovers(dir), QStringList());

        if (OnServer())
            return; // the database in use is on the server, not a file here
        const QString database = ProgramDir::file(ProgramFiles::Database);
        QVERIFY(QFile::link(database, m_db->dir.file("link.mdb")));
        const QByteArray live = readAll(database);
        for (const QString& self :
             {database, dir + "/./PellomarBrevantaLite.mdb", m_db->dir.file("link.mdb")}) {
            const TRun run = runApp({"--backup", self}, dir);
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.contains("is the database in use") && run.err.count('\n') == 1,
                     qPrintable(run.err));
            QCOMPARE(readAll(database), live);
        }
        QCOMPARE(orderCount(), 1);
        QCOMPARE(Db::count("select count(*) from OrderItems"), 1);
    }

    // A scheduled job stopped by the file-size limit (`ulimit -f`) ends with exit 1 and one line, and
    // leaves nothing of its copy behind.
    void fileSizeLimit_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("firstWords");
        QTest::newRow("backup") << "--backup"
                                << "backup failed: ";
        QTest::newRow("export") << "--export"
                                << "export of customerorders_export.txt failed: ";
    }
    void fileSizeLimit()
    {
        QFETCH(QString, option);
        QFETCH(QString, firstWords);
        const QString dir = m_db->dir.path();
        const QString target = m_db->dir.file("jobs");
        QVERIFY(QDir().mkpath(target));
        const QString copy = target + "/nightly.db";
        QCOMPARE(runApp({"--backup", copy}, dir).code, 0);
        const qint64 limit = option == "--backup" ? QFileInfo(copy).size() / 2 : 100;
        QFile::remove(copy);
        const TRun run = runAppWithFileSizeLimit({option, option == "--backup" ? copy : target}, dir, limit);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.startsWith(firstWords) && run.err.count('\n') == 1, qPrintable(run.err));
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // A backup killed while it writes leaves its part file and journal; the next backup into that
    // folder (another name) removes them, but not a part file a living writer holds, nor other files.
    void killedBackupIsClearedByTheNext()
    {
        // Enough rows that the copy takes a while.
        const QString big = QString(1 << 20, QChar('n'));
        for (int i = 0; i < 24; ++i) {
            TCustomerFields c;
            c.FullName = QString("Bulk %1").arg(i);
            c.Notes = big;
            AddCustomer(c);
        }
        const QString dir = m_db->dir.path();
        const QString folder = m_db->dir.file("nightly");
        QVERIFY(QDir().mkpath(folder));
        // A part file being written all the while (here, by this process) must stay.
        TPartFile writing(folder + "/report.txt");
        QVERIFY(writing.isValid());
        QProcess job;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELLOMAR_PROGRAM_DIR", dir);
        job.setProcessEnvironment(env);
        job.start(qEnvironmentVariable("PELLOMAR_APP_BINARY"), {"--backup", folder + "/monday.db"});
        QVERIFY(job.waitForStarted(10000));
        // Killed once the copy is under way: its journal is there.
        while (job.state() == QProcess::Running &&
               QDir(folder).entryList({"*.part-journal"}, QDir::Files | QDir::Hidden).isEmpty())
            QThread::usleep(500);
        QVERIFY2(job.state() == QProcess::Running, "the backup ended before it could be killed");
        job.kill();
        QVERIFY(job.waitForFinished(10000));
        QStringList killed = leftovers(folder);
        killed.removeOne(QFileInfo(writing.path()).fileName());
        QCOMPARE(killed.size(), 2);
        QVERIFY(!QFile::exists(folder + "/monday.db"));

        // Names that only look alike and the user's own files stay too.
        const QStringList others = {".notes.part", ".a.db.12345.part", "a.db.0123456789ab.part",
                                    "orders.db-journal", ".a.db.0123456789AB.part"};
        for (const QString& name : others) {
            QFile f(folder + '/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // SQLite's file of a part file that is already gone.
        const QString orphan = ".tuesday.db.0123456789ab.part-journal";
        QFile orphanFile(folder + '/' + orphan);
        QVERIFY(orphanFile.open(QIODevice::WriteOnly));
        orphanFile.close();

        const TRun next = runApp({"--backup", folder + "/tuesday.db"}, dir);
        QVERIFY2(next.code == 0, qPrintable(next.err));
        QVERIFY(IsOrdersDatabase(folder + "/tuesday.db"));
        for (const QString& name : killed + QStringList{orphan})
            QVERIFY2(!QFile::exists(folder + '/' + name), qPrintable(name));
        QVERIFY(QFile::exists(writing.path()));
        for (const QString& name : others)
            QVERIFY2(QFile::exists(folder + '/' + name), qPrintable(name));
    }

    // A server that does not answer: one line on standard error, as for every other failure.
    void unreachableServer()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close(); // nothing listens there now
        const QMap<QString, QString> env{
            {"PELLOMAR_DATABASE", QString("postgresql://pellomar:secret@127.0.0.1:%1/orders").arg(port)}};
        const QString dir = m_db->dir.path();
        for (const QStringList& args : {QStringList{"--backup", m_db->dir.file("copy.db")},
                                        QStringList{"--export", m_db->dir.file("out")}}) {
            const TRun run = runApp(args, dir, -1, env);
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.count('\n') == 1 && run.err.contains(" cannot be opened: ") &&
                         run.err.contains("Connection refused") && !run.err.contains('\t'),
                     qPrintable(run.err));
            QVERIFY(!run.err.contains("secret"));
        }
        QVERIFY(!QFile::exists(m_db->dir.file("copy.db")));
    }

    // "Copy the Server Database to a File..." over an older copy on a full disk keeps the older copy.
    void copyToFileKeepsTheOlderCopy()
    {
        const QString file = m_db->dir.file("server copy.mdb");
        QVERIFY(DatabaseChoice::CopyServerToFile(file));
        const QByteArray older = readAll(file);
        AddOrder("PO-3", "W00003", 1, m_customer, 0);
        MessageBoxHook::clear();
        {
            FullDisk full(older.size() / 2);
            QVERIFY(!DatabaseChoice::CopyServerToFile(file));
        }
        QVERIFY(MessageBoxHook::lastText().startsWith("The server's orders could not be written to"));
        QCOMPARE(readAll(file), older);
        QCOMPARE(leftovers(m_db->dir.path()), QStringList());
        QVERIFY(DatabaseChoice::CopyServerToFile(file));
        QVERIFY(readAll(file) != older);
    }

    // A restore that cannot copy the backup (full disk) leaves the database in use as it was.
    void restoreOnAFullDiskChangesNothing()
    {
        QVERIFY(BackupDatabase(*m_db->module));
        Db::exec("delete from Brevanta where CustomerOrderNo = 'PO-2'");
        const QString database = ProgramDir::file(ProgramFiles::Database);
        const QByteArray before = OnServer() ? QByteArray() : readAll(database);
        MessageBoxHook::clear();
        MessageBoxHook::queueAnswer(mrYes);
        {
            FullDisk full(QFileInfo(DatabaseFiles::Backup()).size() / 2);
            QVERIFY(!RestoreDatabase(*m_db->module));
        }
        QVERIFY(MessageBoxHook::lastText().startsWith(
            "An Error occurred while Pellomar was restoring the Database."));
        QVERIFY(m_db->module->Connected());
        QCOMPARE(orderCount(), 1);
        if (!OnServer())
            QCOMPARE(readAll(database), before);
        QCOMPARE(leftovers(m_db->dir.path()), QStringList());
        // With room again the same restore goes through.
        MessageBoxHook::queueAnswer(mrYes);
        QVERIFY(RestoreDatabase(*m_db->module));
        QCOMPARE(orderCount(), 2);
    }

    // An export that cannot be written whole is an error, and leaves no cut-off file under its name:
    // scheduled (exit 1, one line) and in the window (the sentence, no tick).
    void exportWriteFailures()
    {
        const QString dir = m_db->dir.path();
        const QString exportDir = m_db->dir.file("exports");
        QCOMPARE(runApp({"--export", exportDir}, dir).code, 0);
        const auto good = FolderSnapshot(exportDir);
        QCOMPARE(good.size(), 3);
        const TRun full = runApp({"--export", exportDir}, dir, 100);
        QCOMPARE(full.code, 1);
        QVERIFY2(full.err.startsWith("export of customerorders_export.txt failed") &&
                     full.err.count('\n') == 1,
                 qPrintable(full.err));
        QCOMPARE(FolderSnapshot(exportDir), good);

        // A folder where the customers file should go: that file cannot be written.
        const QString blocked = m_db->dir.file("blocked");
        QVERIFY(QDir().mkpath(blocked + "/customers_export.txt"));
        const TRun refused = runApp({"--export", blocked}, dir);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.startsWith("export of customers_export.txt failed") &&
                     refused.err.count('\n') == 1,
                 qPrintable(refused.err));

        TfrmBackupDB window;
        {
            FullDisk disk(100);
            window.elbtnExportOrderInformation->click();
        }
        QCOMPARE(MessageBoxHook::shown().size(), 3); // no word of a completed export
        const char* sentences[] = {"A Database Error occurred while Exporting the Customer Orders.",
                                   "A Database Error occurred while Exporting the Customers.",
                                   "A Database Error occurred while Exporting the Products."};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(MessageBoxHook::shown()[i].text.startsWith(sentences[i]));
            QVERIFY(window.imgTick[i]->isHidden());
        }
        for (TExport part : {exOrders, exCustomers, exProducts})
            QVERIFY(!QFile::exists(m_db->dir.file(ExportFileName(part))));
        QCOMPARE(leftovers(dir), QStringList());

        // Done, the window says where the files went.
        MessageBoxHook::clear();
        TfrmBackupDB again;
        again.elcbCustomers->setChecked(false);
        again.elbtnExportOrderInformation->click();
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(MessageBoxHook::lastText(), "Export Complete!\r\n\r\nWritten to the folder " +
                                                 QDir::toNativeSeparators(QDir(dir).absolutePath()) +
                                                 ":\r\ncustomerorders_export.txt\r\nproducts_export.txt");
        QVERIFY(QFile::exists(m_db->dir.file("products_export.txt")));
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    int m_order = 0;
    int m_customer = 0;
};

QTEST_MAIN(TestBackup)
#include "test_backup.moc"
