#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/uDatabaseTarget.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "setup/uDatabaseSettings.h"
#include "setup/uDatabaseStatus.h"
#include "transfer/uDatabaseCopy.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Every row of every table as text, keys included: two databases with the same lists hold the same data.
QStringList everyRow(QSqlDatabase db)
{
    QStringList rows;
    for (const QString& table : Schema::tableNames()) {
        QStringList columns;
        for (const QString& c : Schema::columns(table))
            columns << '[' + c + ']';
        QSqlQuery q = Db::execOn(db, "select " + columns.join(", ") + " from " + table + " order by 1");
        while (q.next()) {
            QStringList values{table};
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i);
                bool number = false;
                const double d = v.toDouble(&number);
                values << (v.isNull()                                 ? QStringLiteral("NULL")
                           : number && v.typeId() != QMetaType::QString ? QString::number(d, 'g', 17)
                                                                        : v.toString());
            }
            rows << values.join('|');
        }
    }
    return rows;
}

// A varied set of rows: texts with quotes and accents, NULLs, fractions of days, keys with gaps.
void fillSampleData()
{
    TCustomerFields sean;
    sean.FullName = "Seán O'Brien";
    sean.CompanyName = "Brien & Co";
    sean.EmailAddress = "sean@example.test";
    sean.City = "Galway";
    sean.Notes = "notes\r\nline 2";
    const int c1 = AddCustomer(sean);
    TCustomerFields zoe;
    zoe.FullName = "Zoë Smith";
    const int c2 = AddCustomer(zoe);
    Db::exec("update Customers set Country = NULL where CustomerID = :c", {{"c", c2}});
    const int p = AddProduct("Ovens", "12\" Pizza", 0, 1234.5);
    for (int i = 0; i < 5; ++i) {
        const int order = AddOrder("PO-" + QString::number(i), "W" + QString::number(i), 1, i % 2 ? c1 : c2, 0);
        AddOrderItem(0, p, i + 1, 99.95, order);
        Db::exec("update Brevanta set OrderDueDate = :d where OrderID = :o", {{"d", 46000.75 + i}, {"o", order}});
    }
    Db::exec("delete from Brevanta where OrderID = 2"); // a gap in the keys
    Db::insert("Tasks", {{"OrderID", 1}, {"TaskShort", "Ring"}, {"CreatedDate", 46001.5}});
    Db::insert("EmailStore", {{"To", "a@b.test"}, {"From", "me@b.test"}, {"Title", "Update"}});
}

TDatabaseTarget serverOfThisRun()
{
    return DatabaseTargets::FromUrl(qEnvironmentVariable("PELLOMAR_DATABASE"));
}

} // namespace

class TestDatabase_ : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init() { MessageBoxHook::clear(); }

    // The choice is kept in the settings file's [Database] section; the password only in the keychain.
    void settingsAndPassword()
    {
        TempProgramDir dir;
        TSettings settings;
        TDatabaseTarget target = DatabaseTargets::FromUrl("postgresql://office:s3cret@db.example.test:6543/orders");
        QCOMPARE(target.Engine, TDbEngine::PostgreSQL);
        QCOMPARE(target.Port, 6543);
        QCOMPARE(target.Name, QString("orders"));
        DatabaseTargets::ToSettings(target, settings);
        QVERIFY(settings.Save(dir.file("PellomarBrevantaLite.ini")));
        QString error;
        QVERIFY2(DatabaseTargets::StorePassword(target, &error), qPrintable(error));

        QFile file(dir.file("PellomarBrevantaLite.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("[Database]\r\nEngine=PostgreSQL\r\nHost=db.example.test\r\nPort=6543\r\nName=orders"));
        QVERIFY(!text.contains("s3cret"));

        qunsetenv("PELLOMAR_DATABASE");
        const TDatabaseTarget read = ConfiguredDatabaseTarget();
        QCOMPARE(read.server(), true);
        QCOMPARE(read.Host, QString("db.example.test"));
        QCOMPARE(read.User, QString("office"));
        QCOMPARE(read.Password, QString("s3cret"));

        QVERIFY(!DatabaseTargets::FromUrl("/some/file.mdb").server());
        QCOMPARE(DatabaseChoice::PortOf("5432"), 5432);
        QCOMPARE(DatabaseChoice::PortOf("70000"), 0);
        QCOMPARE(DatabaseChoice::PortOf("abc"), 0);
    }

    // The program opens its server connections while its window is built, and reads the first load
    // meanwhile on a link of its own that listens for the other PCs' changes. The first Connect takes
    // them and works on them as on its own (statements, the change notices, the second connection); a
    // server nobody answers for gives the reason a connection opened then gives; what is not taken is
    // closed.
    void connectionsOpenedAhead()
    {
        if (!OnServer())
            QSKIP("only a server's connections are opened ahead");
        TempProgramDir dir;
        {
            TdmOrders made; // the schema, which the reads ahead need
            QVERIFY2(made.Connect(), qPrintable(made.LastError()));
            Db::exec("insert into Brevanta (CustomerOrderNo) values ('PO-FIRST')");
        }
        {
            const QString both = "select CustomerOrderNo from Brevanta;\nselect 2 as two";
            const QString count = "select count(*) from Brevanta";
            TdmOrders::OpenAhead({both.split(";\n"), {count}});
            QTRY_VERIFY(QSqlDatabase::contains(TdmOrders::connectionName()));
            TdmOrders module;
            QVERIFY2(module.Connect(), qPrintable(module.LastError()));
            QSqlDatabase db = module.dbOrders();
            QCOMPARE(db.driver()->thread(), QThread::currentThread());
            QVERIFY(module.Listen());
            QVERIFY(module.Listening());
            QSignalSpy told(&module, &TdmOrders::notice);
            // Read with the link's opening: no statement of their own, each result of a text in turn.
            const qint64 before = Db::StatementsSent();
            {
                TCursor rows(both);
                QVERIFY(rows.next());
                QCOMPARE(rows.text(rows.column("CustomerOrderNo")), QString("PO-FIRST"));
                QVERIFY(!rows.next());
                QVERIFY(rows.nextResult());
                QVERIFY(rows.next());
                QCOMPARE(rows.integer(rows.column("two")), 2);
                QVERIFY(!rows.nextResult());
            }
            QCOMPARE(Db::StatementsSent(), before);
            // After a store the rows read then are not taken: what is stored now is read.
            Db::exec("insert into Brevanta (CustomerOrderNo) values ('PO-AHEAD')");
            QCOMPARE(Db::count(count), 2);
            // This program's own store is told as its own.
            QVERIFY(told.wait(10000));
            QCOMPARE(told.last().at(1).toBool(), true);
            bool secondRead = false;
            std::unique_ptr<QThread> second = module.RunOnSecondConnection([&](QSqlDatabase& other) {
                QSqlQuery q(other);
                secondRead = q.exec("select count(*) from Brevanta") && q.next() && q.value(0).toInt() == 2;
            });
            second->wait();
            QVERIFY(secondRead);
            const auto otherPcStores = [](const QString& number) {
                QString error;
                QVERIFY(TdmOrders::Open(ConfiguredDatabaseTarget(), "other-pc", &error));
                {
                    QSqlQuery q(QSqlDatabase::database("other-pc", false));
                    QVERIFY(q.exec("insert into Brevanta (CustomerOrderNo) values ('" + number + "')"));
                }
                QSqlDatabase::removeDatabase("other-pc");
            };
            // Another PC's change is told on the link.
            told.clear();
            otherPcStores("PO-OTHER");
            QVERIFY(told.wait(10000));
            QCOMPARE(told.last().at(1).toBool(), false);
            // A link the server closes hands the listening to the connection.
            {
                QSqlQuery q(db);
                QVERIFY(q.exec("select pg_terminate_backend(pid) from pg_stat_activity where "
                               "query like 'begin; listen%'") && q.next() && q.value(0).toBool());
            }
            QTRY_VERIFY(db.driver()->subscribedToNotifications().contains(Db::NoticeChannel()));
            QVERIFY(module.Listening());
            told.clear();
            otherPcStores("PO-LATER");
            QVERIFY(told.wait(10000));
            QCOMPARE(told.last().at(1).toBool(), false);
        }
        QVERIFY(!QSqlDatabase::contains(TdmOrders::connectionName()));

        const QByteArray configured = qgetenv("PELLOMAR_DATABASE");
        qputenv("PELLOMAR_DATABASE", "postgresql://pellomar@127.0.0.1:9/none");
        {
            TdmOrders::OpenAhead();
            TdmOrders module;
            QVERIFY(!module.Connect());
            const QString reason = module.LastError();
            QVERIFY(!module.Connect());
            QCOMPARE(reason, module.LastError());
        }
        qputenv("PELLOMAR_DATABASE", configured);

        TdmOrders::OpenAhead();
        TdmOrders::DropOpenedAhead();
        QVERIFY(!QSqlDatabase::contains(TdmOrders::connectionName()));
    }

    // A server nobody answers for: the reason in one line; at start, a retry or the local file.
    void unreachableServer()
    {
        TDatabaseTarget nowhere = DatabaseTargets::FromUrl("postgresql://pellomar@127.0.0.1:9/none");
        const QString line = DatabaseChoice::TestConnection(nowhere);
        QVERIFY2(line.startsWith("Could not connect to the database none on 127.0.0.1:9: "), qPrintable(line));
        QVERIFY(!line.contains('\n'));

        MainWindowFixture f;
        qputenv("PELLOMAR_DATABASE", "postgresql://pellomar@127.0.0.1:9/none");
        f.module->SetTarget(ConfiguredDatabaseTarget());
        MessageBoxHook::queueAnswer(mrYes); // try again
        MessageBoxHook::queueAnswer(mrNo);  // then the local file
        QVERIFY(f.start());
        qunsetenv("PELLOMAR_DATABASE");
        QCOMPARE(MessageBoxHook::shown().size(), 2);
        QVERIFY(MessageBoxHook::shown()[0].text.startsWith(
            "Pellomar Brevanta Lite could not reach the database none on 127.0.0.1:9:\r\n"));
        QVERIFY(MessageBoxHook::shown()[0].yesNo);
        QVERIFY(!f.module->Target().server());
        QVERIFY(f.module->Connected());
        QVERIFY(QFile::exists(f.dir.file("PellomarBrevantaLite.mdb")));
        // The window says which database is in use, and offers the server again.
        QVERIFY2(f.window->windowTitle().endsWith(" - on the orders file of this computer, not the server"),
                 qPrintable(f.window->windowTitle()));
        auto* status = f.window->findChild<TDatabaseStatus*>("databaseStatus");
        QVERIFY(status);
        QVERIFY2(status->LineShown().startsWith("Working on the orders file of this computer, not on the "
                                                "server chosen"),
                 qPrintable(status->LineShown()));
        auto* back = f.window->findChild<QAction*>("tbiBackToServer");
        QVERIFY(back && back->isVisible());
        back->trigger();
        QVERIFY(MessageBoxHook::lastText().endsWith("The orders file of this computer stays in use."));
        QVERIFY(!f.module->Target().server());
    }

    // The file's orders reach the server row for row, keys kept, and come back to a file the same;
    // new keys on the server continue past the copied ones.
    void moveToServerAndBack()
    {
        if (!OnServer())
            QSKIP("needs the test server");
        TempProgramDir dir;
        const TDatabaseTarget server = serverOfThisRun();
        TdmOrders module;
        module.SetTarget(TDatabaseTarget());
        QVERIFY(module.Connect());
        fillSampleData();
        const QStringList local = everyRow(module.dbOrders());
        QVERIFY(local.size() > 10);

        int steps = 0;
        QString error;
        QVERIFY2(DatabaseCopy::MoveFileToServer(server, &error, [&](int, int) { ++steps; }), qPrintable(error));
        QVERIFY(steps > 0);
        module.SetTarget(server);
        QVERIFY(module.Connect());
        QCOMPARE(everyRow(module.dbOrders()), local);
        const int next = Db::insert("Brevanta", {{"CustomerID", 1}});
        QVERIFY(next > 5);
        Db::exec("delete from Brevanta where OrderID = :o", {{"o", next}});

        // A second move finds the server in use and changes nothing.
        QVERIFY(!DatabaseCopy::MoveFileToServer(server, &error));
        QVERIFY(error.contains("already holds"));
        QCOMPARE(everyRow(module.dbOrders()), local);

        const QString copy = dir.file("copy.mdb");
        QVERIFY2(DatabaseCopy::CopyToFile(copy, &error), qPrintable(error));
        {
            QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "check-copy");
            file.setDatabaseName(copy);
            QVERIFY(file.open());
            QCOMPARE(everyRow(file), local);
            file.close();
        }
        QSqlDatabase::removeDatabase("check-copy");
    }

    // A file from before NUL characters were kept out may hold one; the server cannot store it. The
    // move names the row and leaves the server without any row (a direct store drops the NUL).
    void moveRefusesATextWithNul()
    {
        if (!OnServer())
            QSKIP("needs the test server");
        TempProgramDir dir;
        const TDatabaseTarget server = serverOfThisRun();
        TdmOrders module;
        module.SetTarget(TDatabaseTarget());
        QVERIFY(module.Connect());
        fillSampleData();
        const int customer = Db::insert("Customers", {{"FullName", "Ann"}});
        QSqlQuery raw(module.dbOrders());
        QVERIFY(raw.prepare("update Customers set Notes = ? where CustomerID = ?"));
        raw.addBindValue(QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
        raw.addBindValue(customer);
        QVERIFY(raw.exec());
        QCOMPARE(Db::select("select Notes from Customers where CustomerID = :c", {{"c", customer}})
                     .at(0)
                     .text("Notes")
                     .size(),
                 12);

        QString error;
        QVERIFY(!DatabaseCopy::MoveFileToServer(server, &error));
        QCOMPARE(error, QStringLiteral("the Customers row with CustomerID %1 holds a NUL character in Notes, "
                                       "which the server cannot store")
                            .arg(customer));
        module.SetTarget(server);
        QVERIFY(module.Connect());
        QSqlDatabase onServer = module.dbOrders();
        QCOMPARE(DatabaseCopy::RowCount(onServer), 0);
    }

    // The menu's move on the real window: the server's orders are shown, the settings point at the
    // server, the file stays; backup and restore then work on the server's rows.
    void moveFromTheMenu()
    {
        if (!OnServer())
            QSKIP("needs the test server");
        const QByteArray url = qgetenv("PELLOMAR_DATABASE");
        MainWindowFixture f;
        qunsetenv("PELLOMAR_DATABASE");
        f.module->SetTarget(TDatabaseTarget());
        QVERIFY(f.start());
        Db::exec("delete from Brevanta");
        fillSampleData();
        f.window->ReloadOrders();
        const QStringList local = everyRow(f.module->dbOrders());
        const int shownOrders = f.window->LoadedOrders.size();
        QVERIFY(shownOrders > 0);

        const TDatabaseTarget server = DatabaseTargets::FromUrl(QString::fromUtf8(url));
        ModalScript script;
        script.on("frmDatabase", [&](QDialog* d) {
            auto* frm = static_cast<TfrmDatabase*>(d);
            QVERIFY(!frm->rbLocalFile->isVisible());
            frm->edHost->setText(server.Host);
            frm->edPort->setText(QString::number(server.Port));
            frm->edDatabaseName->setText(server.Name);
            frm->edUser->clear();
            frm->btnSave->click(); // the user is missing
            QCOMPARE(MessageBoxHook::lastText(), QString("Please enter the user name."));
            frm->edUser->setText(server.User);
            MessageBoxHook::queueAnswer(mrYes);
            frm->btnSave->click();
        });
        auto* move = f.window->findChild<QAction*>("tbiMoveToServer");
        QVERIFY(move);
        script.run([&] { move->trigger(); });
        QCOMPARE(script.done(), 1);
        QVERIFY2(MessageBoxHook::lastText().startsWith("The orders were moved to the database"),
                 qPrintable(MessageBoxHook::lastText()));
        QVERIFY(MessageBoxHook::lastText().endsWith("through \"Database...\" in the Database menu."));
        QVERIFY(f.module->Target().server());
        QCOMPARE(everyRow(f.module->dbOrders()), local);
        QCOMPARE(f.window->LoadedOrders.size(), shownOrders);
        QCOMPARE(f.window->Settings.DatabaseEngine, QString("PostgreSQL"));
        IniFile ini(f.dir.file("PellomarBrevantaLite.ini"));
        ini.load();
        QCOMPARE(ini.readString("Database", "Engine", ""), QString("PostgreSQL"));
        QVERIFY(QFile::exists(f.dir.file("PellomarBrevantaLite.mdb")));

        auto* backup = f.window->findChild<QAction*>("tbiDatabaseBackup");
        backup->trigger();
        QVERIFY(MessageBoxHook::lastText().startsWith("Database Backup Completed."));
        Db::exec("delete from OrderItems");
        MessageBoxHook::queueAnswer(mrYes);
        f.window->findChild<QAction*>("tbiDatabaseRestore")->trigger();
        QVERIFY(MessageBoxHook::lastText().startsWith("Database Restoral Completed."));
        QCOMPARE(everyRow(f.module->dbOrders()), local);
        qputenv("PELLOMAR_DATABASE", url);
    }
};

QTEST_MAIN(TestDatabase_)
#include "test_database.moc"
