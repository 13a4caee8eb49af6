#include "TestSupport.h"

#include "core/DateTimeUtils.h"
#include "core/ProgramDir.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "transfer/uBackup.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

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
    // replaced file.
    void backupAndRestore()
    {
        QVERIFY(BackupDatabase(*m_db->module));
        QCOMPARE(MessageBoxHook::lastText(), QString("Database Backup Completed."));
        QVERIFY(QFile::exists(DatabaseFiles::Backup()));
        QVERIFY(!QFile::exists(DatabaseFiles::Previous()));
        Db::exec("delete from Brevanta where CustomerOrderNo = 'PO-2'");
        QVERIFY(BackupDatabase(*m_db->module));
        QVERIFY(IsOrdersDatabase(DatabaseFiles::Previous()));
        QCOMPARE(orderCount(), 1);

        QFile::remove(DatabaseFiles::Backup());
        QFile::rename(DatabaseFiles::Previous(), DatabaseFiles::Backup()); // the copy with both orders
        MessageBoxHook::queueAnswer(mrYes);
        QVERIFY(RestoreDatabase(*m_db->module));
        QCOMPARE(MessageBoxHook::lastText(), QString("Database Restoral Completed."));
        QCOMPARE(orderCount(), 2);
        QVERIFY(IsOrdersDatabase(DatabaseFiles::PreRestore()));
        QVERIFY(QFile::exists(DatabaseFiles::Backup())); // a restore can be repeated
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
        const QByteArray header = "Pellomar Database Archive\r\nVersion\t2.1.0\tBuild 0021\r\n"
                                  "Archive Created On\t14:05:09\t12/12/2026\r\n";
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

private:
    std::unique_ptr<TestDatabase> m_db;
    int m_order = 0;
};

QTEST_MAIN(TestBackup)
#include "test_backup.moc"
