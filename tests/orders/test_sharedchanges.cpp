// Two PCs on one server database: this process runs the main window; the other PC is this program run
// again in a program directory of its own, doing one store through the program's own functions.
#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "core/ImageView.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uAddASubItem.h"
#include "entry/uCompleteOrder.h"
#include "entry/uMainAddAnOrder.h"
#include "entry/uOrderEdits.h"
#include "entry/uOrderStoring.h"
#include "orders/uClasses.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrderRecords.h"
#include "orders/uOrdersNotes.h"
#include "orders/uOrdersTree.h"
#include "orders/uSharedChanges.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <cstdio>

namespace {

const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";
const QString kDeleted =
    QStringLiteral("This order was deleted on another computer; your changes were not saved.");
// Long enough for a notice to travel and be gathered, short enough for "about two seconds".
constexpr int kNoticeWaitMs = 3000;

int storeOrder(const QString& customerOrderNo, const QString& customer)
{
    return StoreTestOrder(customerOrderNo, customer);
}

// Deletes the order as the Delete command does; empty when that failed.
QString otherPcDelete(int orderID)
{
    QList<TOrder*> orders{new TOrder()};
    LoadOrderByID(orderID, orders.first());
    const bool deleted = DeleteOrder(orders.first(), orders);
    FreeAllItems(orders);
    return deleted ? QStringLiteral("deleted") : QString();
}

// The other PC: one action, its result on standard output, exit code 0 when done.
int runOtherPc(const QStringList& args)
{
    TdmOrders module;
    if (!module.Connect()) {
        std::fprintf(stderr, "other PC: %s\n", qPrintable(module.LastError()));
        return 2;
    }
    const QString action = args.value(0);
    const int id = args.value(1).toInt();
    try {
        if (action == QLatin1String("store")) {
            std::printf("%d\n", storeOrder(args.value(1), args.value(2)));
        } else if (action == QLatin1String("tick")) {
            // As a double-click on the first stage stores it.
            TOrder order;
            LoadOrderByID(id, &order);
            TGraphicalStateChart* chart = order.Chart();
            chart->LoadFromStates(order.MasterStatesID, order.OrderDueDate);
            chart->Stages.at(0)->Completed = true;
            chart->Stages.at(0)->CompletedDate = Now();
            if (!chart->SaveStageProgress(0))
                return 1;
            order.OrderCompleted = chart->AllCompleted();
            order.OrderCompletionDate = Now();
            UpdateOrderInformation(&order);
        } else if (action == QLatin1String("due")) {
            TOrder order;
            LoadOrderByID(id, &order);
            StoreOrderBasics(id, order.RowVersion, order.CustomerOrderNo, order.InternalOrderNo,
                             Now() + args.value(2).toInt());
        } else if (action == QLatin1String("memo")) {
            return AddTask(args.value(2), false, id) > 0 ? 0 : 1;
        } else if (action == QLatin1String("deletequietly")) {
            // Deleted a moment ago: its notice has not arrived yet.
            for (const char* table : {"Brevanta", "OrderItems", "States"})
                Db::exec(QStringLiteral("alter table %1 disable trigger pellomar_notice").arg(table));
            const QString deleted = otherPcDelete(id);
            for (const char* table : {"Brevanta", "OrderItems", "States"})
                Db::exec(QStringLiteral("alter table %1 enable trigger pellomar_notice").arg(table));
            return deleted.isEmpty() ? 1 : 0;
        } else if (action == QLatin1String("delete")) {
            return otherPcDelete(id).isEmpty() ? 1 : 0;
        } else if (action == QLatin1String("dropitem")) {
            // As the items step removes it.
            TOrder order;
            LoadOrderByID(id, &order);
            for (int i = 0; i < order.Items.size(); ++i)
                if (order.Items.at(i)->OrderItemsID == args.value(2).toInt())
                    delete order.Items.takeAt(i);
            StoreOrderedItems(order, {QStringLiteral("Remove OrderItemID: ") + args.value(2)});
        } else {
            return 3;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "other PC: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Runs the other PC on the same server database; its standard output, or "failed".
QString otherPc(const QStringList& args)
{
    return RunOtherPc(args);
}

int otherPcStores(const QString& customerOrderNo, const QString& customer)
{
    return otherPc({QStringLiteral("store"), customerOrderNo, customer}).toInt();
}

// The number of rows of every table, to show that a refused store left none behind.
QString rowCounts()
{
    QStringList counts;
    for (const QString& table : Schema::tableNames())
        counts << table + '=' + QString::number(Db::count("select count(*) from " + table));
    return counts.join(' ');
}

bool selected(TfrmMainPellomarAlpha& w, const QString& customerOrderNo)
{
    const QModelIndexList rows = w.findChild<QTreeView*>("treeBrevanta")->selectionModel()->selectedRows();
    return w.CurrentOrder && w.CurrentOrder->CustomerOrderNo == customerOrderNo && rows.size() == 1 &&
           rows.first() == OrderRow(w, customerOrderNo);
}

bool memoListed(TfrmMainPellomarAlpha& w, const QString& text)
{
    return !w.findChild<QTreeWidget*>("treeTasklist")->findItems(text, Qt::MatchExactly).isEmpty();
}

// The main window on the server with one order of its own, selected, the memo panel shown.
struct SharedWindow
{
    MainWindowFixture f{kQuiet};
    int mine = 0;
    TfrmMainPellomarAlpha& w() { return *f.window; }
    bool start()
    {
        if (!f.start())
            return false;
        f.window->resize(1200, 760);
        mine = storeOrder(QStringLiteral("PO-MINE"), QStringLiteral("Mia Mine"));
        f.window->ReloadOrders();
        f.window->findChild<QTreeView*>("treeBrevanta")
            ->setCurrentIndex(OrderRow(w(), QStringLiteral("PO-MINE")));
        return QTest::qWaitFor([this] { return w().MemoPanelShown(); }) && selected(w(), "PO-MINE") &&
               w().SharedChanges()->Listening();
    }
};

} // namespace

class TestSharedChanges : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!OnServer())
            QSKIP("other PCs' changes are told only by a database server");
        InitTestEnvironment();
    }
    void init() { MessageBoxHook::clear(); }

    // Another PC's new orders (of a new customer, then of the same one), its tick and its memo reach
    // this window's tree within the wait, and its deletes take rows out; the selection and a memo
    // being typed stay, and the selected order's chart waits until the memo is stored.
    void anotherPcsChangesReachTheTree()
    {
        SharedWindow s;
        QVERIFY(s.start());
        TfrmMainPellomarAlpha& w = s.w();
        QTest::mouseClick(w.findChild<QLabel*>("lblTasks"), Qt::LeftButton);
        QTest::keyClicks(w.findChild<QLineEdit*>("edTasks"), "Call back about");

        const int theirs = otherPcStores("PO-THEIRS", "Tess Other");
        QVERIFY(theirs > 0);
        QVERIFY(QTest::qWaitFor([&] { return OrderRow(w, "PO-THEIRS").isValid(); }, kNoticeWaitMs));
        const int second = otherPcStores("PO-THEIRS-2", "Tess Other");
        QVERIFY(second > 0);
        QVERIFY(QTest::qWaitFor([&] { return OrderRow(w, "PO-THEIRS-2").isValid(); }, kNoticeWaitMs));
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 3);
        // Newest first, as the tree sorts them.
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->index(0, 0), OrderRow(w, "PO-THEIRS-2"));
        QCOMPARE(w.OrdersTree()->Model()->rowCount(OrderRow(w, "PO-THEIRS-2")), 1);
        QVERIFY(selected(w, "PO-MINE"));
        QVERIFY(w.findChild<QLineEdit*>("edTasks")->isVisible());
        QCOMPARE(w.findChild<QLineEdit*>("edTasks")->text(), QString("Call back about"));

        QCOMPARE(otherPc({"tick", QString::number(s.mine)}), QString());
        QVERIFY(
            QTest::qWaitFor([&] { return w.CurrentOrder && w.CurrentOrder->OrderCompleted; }, kNoticeWaitMs));
        QCOMPARE(OrderRow(w, "PO-MINE").data(TOrdersTree::ImageRole).toInt(), 2); // completed
        QVERIFY(selected(w, "PO-MINE"));
        QCOMPARE(w.findChild<QLineEdit*>("edTasks")->text(), QString("Call back about"));
        QVERIFY(!w.OrderProgressChart->Stages.at(0)->Completed);

        QTest::keyClick(w.findChild<QLineEdit*>("edTasks"), Qt::Key_Return);
        QVERIFY(memoListed(w, "Call back about"));
        QVERIFY(
            QTest::qWaitFor([&] { return w.OrderProgressChart->Stages.at(0)->Completed; }, kNoticeWaitMs));

        QCOMPARE(otherPc({"memo", QString::number(s.mine), "From the other desk"}), QString());
        QVERIFY(QTest::qWaitFor([&] { return memoListed(w, "From the other desk"); }, kNoticeWaitMs));
        QVERIFY(memoListed(w, "Call back about"));

        // While a modal window is open the notice waits; it is shown once the window closes.
        withModal(w, [&] {
            QCOMPARE(otherPc({"delete", QString::number(theirs)}), QString());
            QVERIFY(QTest::qWaitFor([&] { return w.SharedChanges()->Waiting(); }, kNoticeWaitMs));
            QVERIFY(OrderRow(w, "PO-THEIRS").isValid());
        });
        QVERIFY(QTest::qWaitFor([&] { return !OrderRow(w, "PO-THEIRS").isValid(); }, kNoticeWaitMs));
        QCOMPARE(w.LoadedOrders.size(), 2);
        QVERIFY(selected(w, "PO-MINE"));

        // The selected order itself: the right half empties.
        QCOMPARE(otherPc({"delete", QString::number(s.mine)}), QString());
        QVERIFY(QTest::qWaitFor([&] { return !OrderRow(w, "PO-MINE").isValid(); }, kNoticeWaitMs));
        QVERIFY(!w.CurrentOrder);
        QCOMPARE(w.findChild<QTreeWidget*>("treeTasklist")->topLevelItemCount(), 0);
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    // An order another PC stores while this window's first load is under way (the orders read, their
    // tree not built yet) reaches the tree: the window listens before it reads.
    // Also when the first load's rows come from the link the program opens as it starts, which listens
    // before it reads and then stays listening.
    void anOrderStoredDuringTheFirstLoadArrives_data()
    {
        QTest::addColumn<bool>("openedAhead");
        QTest::newRow("connection") << false;
        QTest::newRow("opened ahead") << true;
    }

    void anOrderStoredDuringTheFirstLoadArrives()
    {
        QFETCH(bool, openedAhead);
        MainWindowFixture f{kQuiet};
        QVERIFY(otherPcStores("PO-BEFORE", "Bea Before") > 0);
        if (openedAhead)
            TdmOrders::OpenAhead(FirstLoadReads(TOrdersTree::SortClauseOf(0)));
        TfrmMainPellomarAlpha& w = *f.window;
        int during = 0;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w.OrdersTree()->BusyShown() && !w.LoadedOrders.isEmpty()) {
                watch.stop();
                during = otherPcStores("PO-DURING", "Dan During");
            }
        });
        watch.start();
        QVERIFY(f.start());
        QVERIFY(during > 0);
        QVERIFY(OrderRow(w, "PO-BEFORE").isValid());
        QVERIFY(QTest::qWaitFor([&] { return OrderRow(w, "PO-DURING").isValid(); }, kNoticeWaitMs));
        QVERIFY(MessageBoxHook::shown().isEmpty());
        QVERIFY(w.SharedChanges()->Listening());
        // What this PC stores itself is not read again on its notice: only the order another PC changes
        // after it is.
        const auto loaded = [&](const QString& number) -> TOrder* {
            for (TOrder* order : std::as_const(w.LoadedOrders))
                if (order->CustomerOrderNo == number)
                    return order;
            return nullptr;
        };
        TOrder* before = loaded("PO-BEFORE");
        TOrder* changed = loaded("PO-DURING");
        QVERIFY(before && changed);
        const auto due = changed->OrderDueDate;
        const qint64 read = OrdersRead();
        Db::exec("update Brevanta set OrderInvoiced = 1 where OrderID = :id", {{"id", before->OrderID}});
        QVERIFY(otherPc({"due", QString::number(changed->OrderID), "7"}) != "failed");
        QVERIFY(QTest::qWaitFor([&] { return loaded("PO-DURING")->OrderDueDate != due; }, kNoticeWaitMs));
        QCOMPARE(OrdersRead() - read, 1);
        QVERIFY(!before->OrderInvoiced);
    }

    // A due date changed on another PC moves the order's row in a tree sorted by due date.
    void aChangedDueDateMovesTheRow()
    {
        SharedWindow s;
        QVERIFY(s.start());
        TfrmMainPellomarAlpha& w = s.w();
        w.OrdersTree()->ChooseSortOrder(1);
        QVERIFY(otherPcStores("PO-LATER", "Mia Mine") > 0);
        QVERIFY(QTest::qWaitFor([&] { return OrderRow(w, "PO-LATER").isValid(); }, kNoticeWaitMs));
        w.findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(OrderRow(w, "PO-MINE"));
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->index(0, 0), OrderRow(w, "PO-MINE"));
        QCOMPARE(otherPc({"due", QString::number(s.mine), "30"}), QString());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return w.findChild<QTreeView*>("treeBrevanta")->model()->index(0, 0) == OrderRow(w, "PO-LATER");
            },
            kNoticeWaitMs));
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 2);
        QVERIFY(selected(w, "PO-MINE"));
        QVERIFY(w.CurrentOrder->OrderDueDate > Now() + 29);
    }

    // The connection made anew (as a restore or a switch of database makes it) is listened on again.
    void listensAgainAfterReconnect()
    {
        SharedWindow s;
        QVERIFY(s.start());
        QVERIFY(s.f.module->Connect());
        QVERIFY(s.w().SharedChanges()->Listening());
        QVERIFY(otherPcStores("PO-LATER", "Mia Mine") > 0);
        QVERIFY(QTest::qWaitFor([&] { return OrderRow(s.w(), "PO-LATER").isValid(); }, kNoticeWaitMs));
        QVERIFY(selected(s.w(), "PO-MINE"));
    }

    // Each edit of an order that another PC deletes while the edit's first window is open: the
    // sentence, no row written (not the new customer, product or item either), and the order leaves
    // the list.
    void editOfAnOrderDeletedMeanwhile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("order basics") << "tbiEditCustomerOrderBasics" << QStringList{"frmMainAddAnOrder"};
        QTest::newRow("select customer")
            << "tbiEditCustomerOrderSelectCustomer" << QStringList{"frmMainAddAnOrder"};
        QTest::newRow("ordered items") << "tbiEditCustomerOrderOrderItems" << QStringList{"frmAddASubItem"};
        QTest::newRow("whole order") << "tbiEditOrder"
                                     << QStringList{"frmMainAddAnOrder", "frmAddASubItem",
                                                    "frmSetupProcessChartStages", "frmCompleteOrder"};
    }
    void editOfAnOrderDeletedMeanwhile()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, steps);
        SharedWindow s;
        QVERIFY(s.start());
        TfrmMainPellomarAlpha& w = s.w();
        QString afterDelete;
        ModalScript script;
        for (const QString& step : steps)
            script.on(step, [&, first = step == steps.first()](QDialog* d) {
                if (first) {
                    QCOMPARE(otherPc({"delete", QString::number(s.mine)}), QString());
                    afterDelete = rowCounts();
                }
                fillInAndGoOn(d);
            });
        script.run([&] { w.findChild<QAction*>(action)->trigger(); });
        QCOMPARE(script.done(), steps.size());
        QCOMPARE(MessageBoxHook::lastText(), kDeleted);
        QCOMPARE(rowCounts(), afterDelete);
        QVERIFY(QTest::qWaitFor([&] { return !OrderRow(w, "PO-MINE").isValid(); }, kNoticeWaitMs));
        QVERIFY(!w.CurrentOrder);
        QVERIFY(!ModalFormOpen());
    }

    // The same edits when another PC changed the order (its due date) while the edit's first window was
    // open: the sentence, no row written, and the window shows the order as the other PC stored it.
    void editOfAnOrderChangedMeanwhile_data() { editOfAnOrderDeletedMeanwhile_data(); }
    void editOfAnOrderChangedMeanwhile()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, steps);
        SharedWindow s;
        QVERIFY(s.start());
        TfrmMainPellomarAlpha& w = s.w();
        QString afterChange;
        ModalScript script;
        for (const QString& step : steps)
            script.on(step, [&, first = step == steps.first()](QDialog* d) {
                if (first) {
                    QCOMPARE(otherPc({"due", QString::number(s.mine), "30"}), QString());
                    afterChange = rowCounts();
                }
                fillInAndGoOn(d);
            });
        script.run([&] { w.findChild<QAction*>(action)->trigger(); });
        QCOMPARE(script.done(), steps.size());
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("This order was changed on another computer; your changes were not saved."));
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(rowCounts(), afterChange);
        TOrder stored;
        QVERIFY(ReadOrderByID(s.mine, &stored));
        QCOMPARE(stored.CustomerOrderNo, QString("PO-MINE"));
        QCOMPARE(stored.Customer().FullName, QString("Mia Mine"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return w.LoadedOrders.size() == 1 && w.LoadedOrders.first()->OrderDueDate > Now() + 29 &&
                       w.LoadedOrders.first()->CustomerOrderNo == "PO-MINE";
            },
            kNoticeWaitMs));
        QVERIFY(!ModalFormOpen());
    }

    // Every store of an existing order refuses an order that is gone, or an item another PC removed,
    // and leaves every table as it was; deleting it again is told and takes it from the list.
    void storesMeetingAnotherPcsChange()
    {
        TestDatabase db;
        const int order = storeOrder("PO-1", "Ann Field");
        TOrder loaded;
        QVERIFY(ReadOrderByID(order, &loaded));
        const int itemID = loaded.Items.first()->OrderItemsID;
        TOrderItem* added = loaded.AddItem();
        added->ProductCategory = "Cable";
        added->ProductModel = "C-2";
        added->Quantity = 1;
        loaded.Items.move(1, 0); // the new item is written before the kept one is met

        // The item removed elsewhere: the new item is not kept either.
        QCOMPARE(otherPc({"dropitem", QString::number(order), QString::number(itemID)}), QString());
        const QString afterDrop = rowCounts();
        QVERIFY_THROWS_EXCEPTION(TCollision, StoreOrderedItems(loaded, {}));
        QVERIFY_THROWS_EXCEPTION(TCollision, StoreEditedOrder(loaded, {}, loaded.MasterStatesID,
                                                              ReadCustomerAsRead(loaded.CustomerID)));
        QCOMPARE(rowCounts(), afterDrop);

        QCOMPARE(otherPc({"delete", QString::number(order)}), QString());
        const QString afterDelete = rowCounts();
        try {
            StoreOrderBasics(order, loaded.RowVersion, "PO-2", "W-2", Now());
            QFAIL("stored on a deleted order");
        } catch (const TCollision& e) {
            QCOMPARE(e.UserMessage(), kDeleted);
        }
        QVERIFY_THROWS_EXCEPTION(TCollision, StoreSelectedCustomer(loaded, order, loaded.RowVersion,
                                                                   ReadCustomerAsRead(loaded.CustomerID)));
        QVERIFY_THROWS_EXCEPTION(TCollision, StoreOrderedItems(loaded, {}));
        QVERIFY_THROWS_EXCEPTION(TCollision, StoreEditedOrder(loaded, {}, loaded.MasterStatesID,
                                                              ReadCustomerAsRead(loaded.CustomerID)));
        QCOMPARE(rowCounts(), afterDelete);

        auto* again = new TOrder();
        QVERIFY(ReadOrderByID(order, again) == false);
        again->OrderID = order;
        QList<TOrder*> list{again};
        QVERIFY(DeleteOrder(again, list));
        QVERIFY(list.isEmpty());
        QCOMPARE(MessageBoxHook::lastText(), QString("This order was already deleted on another computer."));
        QCOMPARE(rowCounts(), afterDelete);
    }

    // A memo, a memo's tick, a stage tick, the invoice flags and the notes of an order another PC deleted a
    // moment ago (its notice not here yet): the sentence each time, nothing written, nothing shown as stored,
    // and then the order leaves the list.
    void windowActionsOnAnOrderDeletedMeanwhile()
    {
        SharedWindow s;
        QVERIFY(s.start());
        TfrmMainPellomarAlpha& w = s.w();
        QCOMPARE(otherPc({"memo", QString::number(s.mine), "Existing memo"}), QString());
        QVERIFY(QTest::qWaitFor([&] { return memoListed(w, "Existing memo"); }, kNoticeWaitMs));
        QCOMPARE(otherPc({"deletequietly", QString::number(s.mine)}), QString());
        const QString afterDelete = rowCounts();
        QVERIFY(selected(w, "PO-MINE"));

        QTest::mouseClick(w.findChild<QLabel*>("lblTasks"), Qt::LeftButton);
        QTest::keyClicks(w.findChild<QLineEdit*>("edTasks"), "Too late");
        QTest::keyClick(w.findChild<QLineEdit*>("edTasks"), Qt::Key_Return);
        QCOMPARE(MessageBoxHook::lastText(), kDeleted);
        QVERIFY(!memoListed(w, "Too late"));

        QTreeWidgetItem* memo = w.findChild<QTreeWidget*>("treeTasklist")->topLevelItem(0);
        QVERIFY(memo);
        memo->setCheckState(0, Qt::Checked);
        QCOMPARE(memo->checkState(0), Qt::Unchecked);
        QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           w.OrderProgressChart->Stages.at(0)->BoxRect.toQRect().center());
        QVERIFY(!w.OrderProgressChart->Stages.at(0)->Completed);
        QCOMPARE(MessageBoxHook::shown().size(), 3);

        ModalScript invoices;
        invoices.on("frmInvoicesAndPayments", [](QDialog* d) {
            d->findChild<QCheckBox*>("cbInvoiced")->setChecked(true);
            d->findChild<QPushButton*>("btnNext")->click();
        });
        invoices.run([&] { w.findChild<QPushButton*>("btnEditInvoices")->click(); });
        QCOMPARE(invoices.done(), 1);
        // The notes window stays open with its text, to be copied elsewhere.
        ModalScript notes;
        notes.on("frmOrdersNotes", [](QDialog* d) {
            auto* window = static_cast<TfrmOrdersNotes*>(d);
            window->memoNotes->setPlainText("Late note");
            window->btnFinish->click();
            QVERIFY(window->isVisible());
            QCOMPARE(window->memoNotes->toPlainText(), QString("Late note"));
            window->btnCancel->click();
        });
        notes.run([&] { w.findChild<QPushButton*>("btnNotes")->click(); });
        QCOMPARE(notes.done(), 1);
        QCOMPARE(MessageBoxHook::shown().size(), 5);
        for (const auto& shown : MessageBoxHook::shown())
            QCOMPARE(shown.text, kDeleted);
        QCOMPARE(rowCounts(), afterDelete);
        QVERIFY(QTest::qWaitFor([&] { return !OrderRow(w, "PO-MINE").isValid(); }, kNoticeWaitMs));
    }

private:
    // Changes what each window of an edit offers (a new customer name, a new item of a new product)
    // and goes on to the next.
    static void fillInAndGoOn(QDialog* d)
    {
        if (auto* basics = qobject_cast<TfrmMainAddAnOrder*>(d)) {
            basics->edCustomersOrderNumber->setText("PO-CHANGED");
            basics->edFullName->setText("Newly Named");
        } else if (auto* items = qobject_cast<TfrmAddASubItem*>(d)) {
            items->edProductName->setText("Speaker");
            items->edProductModel->setText("S-1");
            items->edProductPrice->setText("80");
            items->edProductQuantity->setText("2");
            items->elbtnAddNewSubitem->click();
        } else if (auto* summary = qobject_cast<TfrmCompleteOrder*>(d)) {
            summary->btnFinish->click();
            return;
        }
        d->findChild<QPushButton*>("btnNext")->click();
    }

    // Runs body while a modal window is open over the main window.
    static void withModal(TfrmMainPellomarAlpha& w, const std::function<void()>& body)
    {
        QDialog modal(&w);
        QTimer::singleShot(0, &modal, [&] {
            body();
            modal.accept();
        });
        modal.exec();
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (IsOtherPc())
        return runOtherPc(app.arguments().mid(1));
    TestSharedChanges test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_sharedchanges.moc"
