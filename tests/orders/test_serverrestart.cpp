// The server stops and starts again under a running program: a server of this test's own (the
// shared test server serves other programs meanwhile), stopped as an administrator's fast shutdown
// stops it. The other PC is this program run again in a program directory of its own.
#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uStateCharts.h"
#include "core/ImageView.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uMainAddAnOrder.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"
#include "orders/uSharedChanges.h"
#include "setup/uDatabaseStatus.h"
#include "transfer/uDatabaseCopy.h"
#include "transfer/uFallbackCopy.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <cstdio>

namespace {

const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";
// Longer than the reconnect's few seconds, with room for a slow machine.
constexpr int kBackWaitMs = 20000;
constexpr int kNoticeWaitMs = 3000;

// Runs the test server script on this test's own server.
bool server(const QString& action, const QString& dir)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral(PELLOMAR_TEST_SOURCE_DIR "/tests/common/postgres-server.sh"), {action, dir});
    return script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
}

int runOtherPc(const QStringList& args)
{
    TdmOrders module;
    if (!module.Connect())
        return 2;
    try {
        if (args.value(0) == QLatin1String("store"))
            std::printf("%d\n", StoreTestOrder(args.value(1), args.value(2)));
        else if (args.value(0) == QLatin1String("note")) // an edit of the order's notes
            std::printf(
                "%d\n",
                Db::exec(QStringLiteral("update Brevanta set OrderNotes = :p_text, RowVersion = "
                                        "RowVersion + 1 where CustomerOrderNo = :p_no"),
                         {{QStringLiteral("p_text"), args.value(2)}, {QStringLiteral("p_no"), args.value(1)}})
                    .numRowsAffected());
        else
            return 3;
    } catch (const DbError& e) {
        std::fprintf(stderr, "other PC: %s\n", e.what());
        return 1;
    }
    return 0;
}

bool memoListed(TfrmMainPellomarAlpha& w, const QString& text)
{
    return !w.findChild<QTreeWidget*>("treeTasklist")->findItems(text, Qt::MatchExactly).isEmpty();
}

QString statusLine(TfrmMainPellomarAlpha& w)
{
    auto* status = w.findChild<TDatabaseStatus*>(QStringLiteral("databaseStatus"));
    return status ? status->LineShown() : QStringLiteral("no status");
}

bool selected(TfrmMainPellomarAlpha& w, const QString& customerOrderNo)
{
    return w.CurrentOrder && w.CurrentOrder->CustomerOrderNo == customerOrderNo &&
           w.OrdersTree()->treeBrevanta->currentIndex() == OrderRow(w, customerOrderNo);
}

// Selects the order and types a memo for it.
void addMemo(TfrmMainPellomarAlpha& w, const QString& customerOrderNo, const QString& memo)
{
    w.OrdersTree()->treeBrevanta->setCurrentIndex(OrderRow(w, customerOrderNo));
    QVERIFY(QTest::qWaitFor([&] { return selected(w, customerOrderNo) && w.MemoPanelShown(); }));
    QTest::mouseClick(w.findChild<QLabel*>("lblTasks"), Qt::LeftButton);
    QTest::keyClicks(w.findChild<QLineEdit*>("edTasks"), memo);
    QTest::keyClick(w.findChild<QLineEdit*>("edTasks"), Qt::Key_Return);
    QVERIFY(memoListed(w, memo));
}

} // namespace

class TestServerRestart : public QObject
{
    Q_OBJECT
    QString m_dir;
    QByteArray m_sharedServer;

private slots:
    void initTestCase()
    {
        if (!OnServer())
            QSKIP("about a database server");
        InitTestEnvironment();
        m_dir = QStringLiteral("/tmp/pellomar-restart-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(server("start", m_dir));
        m_sharedServer = qgetenv("PELLOMAR_TEST_PG");
        qputenv("PELLOMAR_TEST_PG", m_dir.toUtf8());
    }
    void cleanupTestCase()
    {
        if (m_dir.isEmpty())
            return;
        qputenv("PELLOMAR_TEST_PG", m_sharedServer);
        server("stop", m_dir);
    }
    void init() { MessageBoxHook::clear(); }

    // Stopped while the window shows an order: a tick, an edit and a memo are refused with one message
    // each, the window keeps what is stored and the memo stays typed; the line says the server is away. Started again: the next action reconnects at once, the line goes,
    // the selection stays and other PCs' changes are followed again.
    void survivesARestartWhileInUse()
    {
        MainWindowFixture f{kQuiet};
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        w.resize(1200, 760);
        QVERIFY(StoreTestOrder("PO-MINE", "Mia Mine") > 0);
        w.ReloadOrders();
        w.OrdersTree()->treeBrevanta->setCurrentIndex(OrderRow(w, "PO-MINE"));
        QVERIFY(QTest::qWaitFor([&] { return w.MemoPanelShown(); }));
        QVERIFY(w.SharedChanges()->Listening());
        QCOMPARE(statusLine(w), QString());

        QVERIFY(server("halt", m_dir));
        QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           w.OrderProgressChart->Stages.at(0)->BoxRect.toQRect().center());
        QVERIFY(!w.OrderProgressChart->Stages.at(0)->Completed);
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(MessageBoxHook::lastText(), TServerAway::Sentence());
        QVERIFY2(statusLine(w).startsWith("The server is not answering"), qPrintable(statusLine(w)));

        // The edit's window comes back with what was typed; Cancel then leaves it.
        int shown = 0;
        QString typedAfterRefusal;
        QTimer basics;
        basics.setInterval(20);
        QObject::connect(&basics, &QTimer::timeout, [&] {
            auto* d = qobject_cast<TfrmMainAddAnOrder*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            if (shown++ == 0) {
                d->edCustomersOrderNumber->setText("PO-AWAY");
                d->btnNext->click();
                return;
            }
            typedAfterRefusal = d->edCustomersOrderNumber->text();
            MessageBoxHook::queueAnswer(mrYes); // something was entered: Cancel asks
            d->btnCancel->click();
        });
        basics.start();
        w.findChild<QAction*>("tbiEditCustomerOrderBasics")->trigger();
        basics.stop();
        QCOMPARE(shown, 2);
        QCOMPARE(typedAfterRefusal, QString("PO-AWAY"));
        QCOMPARE(MessageBoxHook::shown().at(1).text, TServerAway::Sentence());
        // Cancel may ask whether to leave what was typed; nothing else is said.
        const int told = int(MessageBoxHook::shown().size());
        QVERIFY(told <= 3);
        QVERIFY(selected(w, "PO-MINE"));
        QCOMPARE(w.LoadedOrders.size(), 1);

        QTest::mouseClick(w.findChild<QLabel*>("lblTasks"), Qt::LeftButton);
        QTest::keyClicks(w.findChild<QLineEdit*>("edTasks"), "Typed while away");
        QTest::keyClick(w.findChild<QLineEdit*>("edTasks"), Qt::Key_Return);
        QCOMPARE(MessageBoxHook::shown().size(), told + 1);
        QVERIFY(MessageBoxHook::lastText().startsWith(TServerAway::Sentence()));
        QVERIFY(w.findChild<QLineEdit*>("edTasks")->isVisible());
        QCOMPARE(w.findChild<QLineEdit*>("edTasks")->text(), QString("Typed while away"));

        QVERIFY(server("resume", m_dir));
        // Stored by the first action after the start, before any retry of the clock.
        QTest::keyClick(w.findChild<QLineEdit*>("edTasks"), Qt::Key_Return);
        QVERIFY(memoListed(w, "Typed while away"));
        QCOMPARE(MessageBoxHook::shown().size(), told + 1);
        QCOMPARE(statusLine(w), QString());
        QVERIFY(QTest::qWaitFor([&] { return !w.SharedChanges()->Waiting(); }, kNoticeWaitMs));
        QVERIFY(selected(w, "PO-MINE"));
        QVERIFY(RunOtherPc({"store", "PO-THEIRS", "Tess Other"}).toInt() > 0);
        QVERIFY(QTest::qWaitFor([&] { return OrderRow(w, "PO-THEIRS").isValid(); }, kNoticeWaitMs));
        QVERIFY(selected(w, "PO-MINE"));
        QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           w.OrderProgressChart->Stages.at(0)->BoxRect.toQRect().center());
        QVERIFY(w.OrderProgressChart->Stages.at(0)->Completed);
        QCOMPARE(Db::count("select count(*) from States where State1Completed = 1"), 1);
        QCOMPARE(MessageBoxHook::shown().size(), told + 1);
    }

    // Stopped and started while nobody acts: the window notices by itself, says so, comes back on its
    // own, listens again and reads the orders again, the selection kept.
    void comesBackByItself()
    {
        MainWindowFixture f{kQuiet};
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QVERIFY(StoreTestOrder("PO-MINE", "Mia Mine") > 0);
        w.ReloadOrders();
        w.OrdersTree()->treeBrevanta->setCurrentIndex(OrderRow(w, "PO-MINE"));
        QVERIFY(selected(w, "PO-MINE"));

        QVERIFY(server("halt", m_dir));
        QVERIFY(QTest::qWaitFor([&] { return !statusLine(w).isEmpty(); }, kBackWaitMs));
        // What another PC stores while this one is cut off is read once the server is back.
        QVERIFY(server("resume", m_dir));
        QVERIFY(RunOtherPc({"store", "PO-MEANWHILE", "Tess Other"}).toInt() > 0);
        QVERIFY(QTest::qWaitFor([&] { return statusLine(w).isEmpty(); }, kBackWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return OrderRow(w, "PO-MEANWHILE").isValid(); }, kNoticeWaitMs));
        QVERIFY(selected(w, "PO-MINE"));
        QVERIFY(RunOtherPc({"store", "PO-LATER", "Tess Other"}).toInt() > 0);
        QVERIFY(QTest::qWaitFor([&] { return OrderRow(w, "PO-LATER").isValid(); }, kNoticeWaitMs));
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    // Down at start and the file taken for the session: title and status line say so, the Database
    // menu offers the server; once it answers, going back uses it and the notes go.
    void downAtStartThenBackToTheServer()
    {
        MainWindowFixture f{kQuiet}; // its database made while the server runs
        QVERIFY(server("halt", m_dir));
        MessageBoxHook::queueAnswer(mrNo);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QVERIFY(!f.module->Target().server());
        QVERIFY2(w.windowTitle().endsWith(" - on the orders file of this computer, not the server"),
                 qPrintable(w.windowTitle()));
        QVERIFY2(statusLine(w).startsWith("Working on the orders file of this computer, not on the server chosen"),
                 qPrintable(statusLine(w)));
        auto* back = w.findChild<QAction*>("tbiBackToServer");
        QVERIFY(back && back->isVisible());

        back->trigger(); // still down
        QCOMPARE(MessageBoxHook::shown().size(), 2);
        QVERIFY(MessageBoxHook::lastText().endsWith("The orders file of this computer stays in use."));
        QVERIFY(!f.module->Target().server());

        QVERIFY(server("resume", m_dir));
        QVERIFY(RunOtherPc({"store", "PO-ON-SERVER", "Tess Other"}).toInt() > 0);
        back->trigger();
        QCOMPARE(MessageBoxHook::shown().size(), 2);
        QVERIFY(f.module->Target().server());
        QVERIFY(!w.windowTitle().contains("orders file"));
        QCOMPARE(statusLine(w), QString());
        QVERIFY(!back->isVisible());
        QVERIFY(OrderRow(w, "PO-ON-SERVER").isValid());
    }

    // Down at start, the file (as moving it to the server left it) taken for the session: a new order
    // of a new customer with a memo, a stage ticked on another order and a memo on a third. Going back
    // lists them; once agreed the server holds the new order under a key of its own (another PC took
    // the file's meanwhile) and the tick, while the third order, which another PC changed meanwhile,
    // keeps the server's version and is named.
    void backToTheServerCopiesWhatWasEntered()
    {
        MainWindowFixture f{kQuiet};
        QVERIFY(f.module->Connect());
        QVERIFY(StoreTestOrder("PO-MINE", "Mia Mine") > 0);
        QVERIFY(StoreTestOrder("PO-CLASH", "Carl Clash") > 0);
        QString error;
        QVERIFY2(DatabaseCopy::CopyToFile(f.dir.file("PellomarBrevantaLite.mdb"), &error), qPrintable(error));
        f.module->Disconnect();

        QVERIFY(server("halt", m_dir));
        MessageBoxHook::queueAnswer(mrNo);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        w.resize(1200, 760);
        QVERIFY(!f.module->Target().server());
        QVERIFY(QFileInfo::exists(FallbackCopy::BaselineFile()));
        QCOMPARE(w.LoadedOrders.size(), 2);
        const int fileKey = StoreTestOrder("PO-NEW", "Nina New");
        w.ReloadOrders();
        addMemo(w, "PO-NEW", "Call Nina");
        addMemo(w, "PO-CLASH", "Clash memo");
        w.OrdersTree()->treeBrevanta->setCurrentIndex(OrderRow(w, "PO-MINE"));
        QVERIFY(QTest::qWaitFor([&] { return selected(w, "PO-MINE"); }));
        QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           w.OrderProgressChart->Stages.at(0)->BoxRect.toQRect().center());
        QVERIFY(w.OrderProgressChart->Stages.at(0)->Completed);
        QCOMPARE(MessageBoxHook::shown().size(), 1);

        QVERIFY(server("resume", m_dir));
        QCOMPARE(RunOtherPc({"store", "PO-THEIRS", "Tess Other"}).toInt(), fileKey);
        QCOMPARE(RunOtherPc({"note", "PO-CLASH", "Changed on the server"}), QString("1"));
        QStringList listed, told;
        ModalScript script;
        script.on("frmFallbackCopy", [&listed](QDialog* d) {
            listed = static_cast<TfrmFallbackCopy*>(d)->Lines();
            static_cast<TfrmFallbackCopy*>(d)->btnCopy->click();
        });
        script.on("frmFallbackCopy", [&told](QDialog* d) {
            told = static_cast<TfrmFallbackCopy*>(d)->Lines();
            static_cast<TfrmFallbackCopy*>(d)->btnClose->click();
        });
        script.run([&] { w.findChild<QAction*>("tbiBackToServer")->trigger(); });
        QCOMPARE(script.done(), 2);
        QVERIFY(f.module->Target().server());
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(listed, QStringList({"To copy:", "New order W-PO-NEW of Nina New (Shared Ltd)",
                                      "Changed order W-PO-MINE of Mia Mine (Shared Ltd) (details, stages)",
                                      "Changed order W-PO-CLASH of Carl Clash (Shared Ltd) (memos)"}));
        QCOMPARE(told,
                 QStringList({"Copied:", "New order W-PO-NEW of Nina New (Shared Ltd)",
                              "Changed order W-PO-MINE of Mia Mine (Shared Ltd) (details, stages)",
                              "Not copied; these stay in the orders file of this computer only:",
                              "Changed order W-PO-CLASH of Carl Clash (Shared Ltd) (memos): changed on the "
                              "server meanwhile"}));
        QVERIFY(!QFileInfo::exists(FallbackCopy::BaselineFile()));

        const int copied = Db::select("select OrderID from Brevanta where CustomerOrderNo = 'PO-NEW'")
                               .value(0)
                               .integer("OrderID");
        QVERIFY(copied > fileKey);
        QCOMPARE(Db::count("select count(*) from Tasks where OrderID = :p_id and TaskShort = 'Call Nina'",
                           {{"p_id", copied}}),
                 1);
        QCOMPARE(Db::count("select count(*) from Brevanta, Customers where Brevanta.OrderID = :p_id and "
                           "Customers.CustomerID = Brevanta.CustomerID and FullName = 'Nina New'",
                           {{"p_id", copied}}),
                 1);
        QCOMPARE(Db::count("select count(*) from Brevanta, States where CustomerOrderNo = 'PO-MINE' and "
                           "StateID = MasterStatesID and State1Completed = 1"),
                 1);
        QCOMPARE(Db::count("select count(*) from Tasks where TaskShort = 'Clash memo'"), 0);
        QCOMPARE(Db::count("select count(*) from Brevanta where OrderNotes = 'Changed on the server'"), 1);
        for (const char* order : {"PO-NEW", "PO-MINE", "PO-CLASH", "PO-THEIRS"})
            QVERIFY2(OrderRow(w, order).isValid(), order);
        QCOMPARE(w.LoadedOrders.size(), 4);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (IsOtherPc())
        return runOtherPc(app.arguments().mid(1));
    TestServerRestart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_serverrestart.moc"
