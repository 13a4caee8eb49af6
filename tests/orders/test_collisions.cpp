// Two PCs edit the same order, customer or product: the second store of what both read is refused with
// its sentence and writes nothing. The other PC is this program run again on the same database (the
// same file on SQLite, the same server database in the "_pg" run).
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "core/ImageView.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uOrderEdits.h"
#include "entry/uOrderStoring.h"
#include "masters/uCustomerDialogs.h"
#include "masters/uCustomerRecords.h"
#include "masters/uProductDialogs.h"
#include "masters/uProductRecords.h"
#include "orders/uClasses.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrdersNotes.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <cstdio>

namespace {

const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

const QString kOrderChanged =
    QStringLiteral("This order was changed on another computer; your changes were not saved.");
const QString kCustomerChanged =
    QStringLiteral("This customer was changed on another computer; your changes were not saved.");

// The customer's columns as read into the order, as step 1 shows a customer picked.
void showCustomer(TOrder& order, const TCustomerAsRead& customer)
{
    TOrderCustomer& c = order.EditCustomer();
    c.FullName = customer.value("FullName");
    c.CompanyName = customer.value("CompanyName");
    c.Salutation = customer.value("Salutation");
    c.EmailAddress = customer.value("EmailAddress");
    for (int i = 0; i < CustomerDetails::count(); ++i)
        CustomerDetails::field(c, i) = customer.value(QString::fromLatin1(CustomerDetails::column(i)));
}

// A new order of one item for the customer read, as the wizard holds it after step 1 picked it.
void fillNewOrder(TOrder& order, const TCustomerAsRead& customer, const QString& customerOrderNo)
{
    showCustomer(order, customer);
    order.CustomerOrderNo = customerOrderNo;
    order.OrderDueDate = Now() + 10;
    order.Chart()->AddStage(QStringLiteral("Acknowledge"), false, 0, 0, QString(), true, false, false, false);
    TOrderItem* item = order.AddItem();
    item->ProductCategory = QStringLiteral("Lamp");
    item->ProductModel = QStringLiteral("L-1");
    item->Quantity = 1;
    item->Price = 5;
}

// Stores a new order with the next internal number of the database; the number taken.
int storeNumberedOrder(const QString& customerOrderNo, int floor)
{
    TOrder order;
    TCustomerAsRead nobody;
    nobody.Columns = {{"FullName", "Numbered Buyer"}, {"CompanyName", "Counting Ltd"}};
    fillNewOrder(order, nobody, customerOrderNo);
    TOrderNumbering numbering{QStringLiteral("W"), floor, 0};
    QVector<TSummaryRow> customers, products;
    StoreNewOrder(order, BuildNewOrderSummary(order, "$", customers, products), &numbering);
    return numbering.Taken;
}

QStringList internalNumbers()
{
    QStringList numbers;
    for (const TRow& row : Db::select("select InternalOrderNo from Brevanta order by OrderID"))
        numbers << row.text("InternalOrderNo");
    return numbers;
}

int productOf(int orderID)
{
    return Db::count("select ProductID from OrderItems where BrevantaID = :o", {{"o", orderID}});
}

// The other PC: one store through the program's own functions, of a row it reads first.
int runOtherPc(const QStringList& args)
{
    TdmOrders module;
    if (!module.Connect()) {
        std::fprintf(stderr, "other PC: %s\n", qPrintable(module.LastError()));
        return 2;
    }
    const QString action = args.value(0);
    const int id = args.value(1).toInt();
    const QString text = args.value(2);
    try {
        if (action == QLatin1String("basics")) {
            TOrder order;
            if (!ReadOrderByID(id, &order))
                return 1;
            StoreOrderBasics(id, order.RowVersion, order.CustomerOrderNo, text, order.OrderDueDate);
        } else if (action == QLatin1String("invoice")) {
            TOrder order;
            if (!ReadOrderByID(id, &order))
                return 1;
            order.OrderInvoiced = true;
            order.OrderInvoicedDate = Now();
            StoreOrderInformation(order, TOrderFlags::Invoicing);
        } else if (action == QLatin1String("tick")) {
            // A double-click on the first stage of the order's chart as stored now.
            TOrder order;
            if (!ReadOrderByID(id, &order))
                return 1;
            TGraphicalStateChart* chart = order.Chart();
            chart->LoadFromStates(order.MasterStatesID, order.OrderDueDate);
            const QVector<TGraphicalStateChart::TProgress> before = chart->Progress();
            chart->Stages.at(0)->Completed = true;
            chart->Stages.at(0)->CompletedDate = Now();
            if (!chart->SaveStagesProgressIfStill({0}, before))
                return 1;
        } else if (action == QLatin1String("customer")) {
            TOrder carrier;
            int version = 0;
            if (!LoadCustomerInto(id, carrier, &version))
                return 1;
            carrier.EditCustomer().FullName = text;
            UpdateCustomerFrom(id, version, carrier);
        } else if (action == QLatin1String("salutation")) {
            TOrder carrier;
            int version = 0;
            if (!LoadCustomerInto(id, carrier, &version))
                return 1;
            carrier.EditCustomer().Salutation = text;
            UpdateCustomerFrom(id, version, carrier);
        } else if (action == QLatin1String("numbered")) {
            std::printf("%d\n", storeNumberedOrder(QStringLiteral("PO-OTHER"), id));
        } else if (action == QLatin1String("product")) {
            const TRow row = Db::select("select * from Products where ProductID = :p", {{"p", id}}).value(0);
            UpdateProduct(id, row.integer("RowVersion"), text, row.text("ProductModel"), row.number("Price"));
        } else {
            return 3;
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "other PC: %s\n", e.what());
        return 1;
    }
    return 0;
}

QString otherPc(const TestDatabase& db, const QStringList& args)
{
    return RunOtherPc(args, db.dir.path());
}

// Every row of the tables two PCs edit, to show that a refused store wrote nothing.
QString snapshot()
{
    QStringList rows;
    for (const QString& table : {QStringLiteral("Brevanta"), QStringLiteral("Customers"),
                                 QStringLiteral("Products"), QStringLiteral("OrderItems"),
                                 QStringLiteral("States")})
        for (const TRow& row : Db::select("select * from " + table + " order by 1")) {
            QStringList values;
            for (int i = 0; i < row.record().count(); ++i)
                values << row.record().value(i).toString();
            rows << table + ':' + values.join('|');
        }
    return rows.join('\n');
}

} // namespace

class TestCollisions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init() { MessageBoxHook::clear(); }

    // This PC read the order; the other PC then changed its internal number. Each store of an edit
    // of the order is refused and writes nothing; read again, the same store goes through, and a
    // second store of this PC's own after it does too.
    void orderStoresAfterAnotherPcsChange_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char* edit : {"order basics", "select customer", "ordered items", "whole order", "notes",
                                 "invoice flags", "stage tick", "progress chart"})
            QTest::newRow(edit) << QString::fromLatin1(edit);
    }
    void orderStoresAfterAnotherPcsChange()
    {
        QFETCH(QString, edit);
        const auto store = [&edit](TOrder& o) {
            if (edit == "order basics") {
                StoreOrderBasics(o.OrderID, o.RowVersion, "PO-MINE", o.InternalOrderNo, o.OrderDueDate);
            } else if (edit == "select customer") {
                o.EditCustomer().FullName = "Newly Named";
                StoreSelectedCustomer(o, o.OrderID, o.RowVersion, TCustomerAsRead());
            } else if (edit == "ordered items") {
                o.Items.first()->Quantity = 7;
                StoreOrderedItems(o, {});
            } else if (edit == "whole order") {
                o.CustomerOrderNo = "PO-MINE";
                o.Items.first()->Quantity = 7;
                StoreEditedOrder(o, {}, o.MasterStatesID, ReadCustomerAsRead(o.CustomerID));
            } else if (edit == "notes") {
                SaveOrderNotes(o.OrderID, o.RowVersion, "Typed here");
            } else if (edit == "invoice flags") {
                o.OrderPaid = true;
                o.OrderPaidDate = Now();
                StoreOrderInformation(o, TOrderFlags::Invoicing);
            } else if (edit == "stage tick") {
                // As a double-click stores it: the stage and the order's completion together, on the
                // server in one statement.
                TGraphicalStateChart& chart = *o.Chart();
                chart.LoadFromStates(o.MasterStatesID, o.OrderDueDate);
                const QVector<TGraphicalStateChart::TProgress> shown = chart.Progress();
                chart.Stages.first()->Completed = !chart.Stages.first()->Completed;
                chart.Stages.first()->CompletedDate = Now();
                o.OrderCompleted = chart.Stages.first()->Completed;
                o.OrderCompletionDate = Now();
                const qint64 before = Db::StatementsSent();
                QVERIFY(StoreTicksAndCompletion(o, chart, {0}, shown));
                if (OnServer())
                    QCOMPARE(Db::StatementsSent() - before, 1);
            } else {
                TGraphicalStateChart chart(nullptr, nullptr, false);
                chart.LoadFromStates(o.MasterStatesID, o.OrderDueDate);
                chart.Stages.first()->Text = "Checked";
                StoreChartDefinitions(o.OrderID, o.RowVersion, chart, o.MasterStatesID);
            }
        };
        TestDatabase db;
        const int id = StoreTestOrder("PO-1", "Ann Field");
        TOrder mine;
        QVERIFY(ReadOrderByID(id, &mine));

        QCOMPARE(otherPc(db, {"basics", QString::number(id), "W-ELSEWHERE"}), QString());
        const QString afterOther = snapshot();
        try {
            store(mine);
            QFAIL("stored over the other PC's change");
        } catch (const TCollision& e) {
            QCOMPARE(e.UserMessage(), kOrderChanged);
        }
        QCOMPARE(snapshot(), afterOther);

        TOrder again;
        QVERIFY(ReadOrderByID(id, &again));
        QCOMPARE(again.InternalOrderNo, QString("W-ELSEWHERE"));
        store(again);
        TOrder stored;
        QVERIFY(ReadOrderByID(id, &stored));
        QCOMPARE(stored.InternalOrderNo, QString("W-ELSEWHERE"));
        QVERIFY(snapshot() != afterOther);
        // The order read after that store is stored again without a collision.
        store(stored);
    }

    // A stage tick and the invoice flags write only their own columns: each leaves what the other stored
    // (read after it), and a copy read before the other's store is refused.
    void flagsOfOneActionLeaveTheOthers()
    {
        TestDatabase db;
        const int id = StoreTestOrder("PO-1", "Ann Field");
        TOrder mine;
        QVERIFY(ReadOrderByID(id, &mine));
        QCOMPARE(otherPc(db, {"invoice", QString::number(id)}), QString());
        mine.OrderCompleted = true;
        mine.OrderCompletionDate = Now();
        QVERIFY_THROWS_EXCEPTION(TCollision, StoreOrderInformation(mine, TOrderFlags::Completion));
        TOrder stored;
        QVERIFY(ReadOrderByID(id, &stored));
        QVERIFY(stored.OrderInvoiced);
        QVERIFY(!stored.OrderCompleted);
        stored.OrderCompleted = true;
        stored.OrderCompletionDate = Now();
        const int version = stored.RowVersion;
        QCOMPARE(StoreOrderInformation(stored, TOrderFlags::Completion), version + 1);
        QCOMPARE(stored.RowVersion, version + 1);

        TOrder before;
        QVERIFY(ReadOrderByID(id, &before));
        Db::exec("update Brevanta set OrderCompleted = 0 where OrderID = :o", {{"o", id}});
        before.OrderPaid = true;
        StoreOrderInformation(before, TOrderFlags::Invoicing);
        QVERIFY(ReadOrderByID(id, &stored));
        QVERIFY(!stored.OrderCompleted);
        QVERIFY(stored.OrderPaid);
        QVERIFY(stored.OrderInvoiced);
    }

    // The other PC stored a customer this PC had read for an order. Every store of this PC that
    // changes something of that customer is refused with the customer's sentence and writes nothing; a
    // store that changes nothing of it links the order to it and leaves the other PC's change.
    void customerStoresAfterAnotherPcsChange_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("typed");
        for (const char* path : {"full edit", "full edit, another customer picked", "select customer",
                                 "new order", "customer window"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(path) + ", typed"))
                << QString::fromLatin1(path) << true;
            if (QString::fromLatin1(path) != QLatin1String("customer window"))
                QTest::newRow(qPrintable(QString::fromLatin1(path) + ", untouched"))
                    << QString::fromLatin1(path) << false;
        }
    }
    void customerStoresAfterAnotherPcsChange()
    {
        QFETCH(QString, path);
        QFETCH(bool, typed);
        TestDatabase db;
        const int id = StoreTestOrder("PO-1", "Ann Field");
        const int bobsOrder = StoreTestOrder("PO-2", "Bob Stone");
        TOrder mine;
        QVERIFY(ReadOrderByID(id, &mine));
        TOrder bobs;
        QVERIFY(ReadOrderByID(bobsOrder, &bobs));
        const bool another = path != "full edit" && path != "customer window";
        const int customer = another ? bobs.CustomerID : mine.CustomerID;
        const TCustomerAsRead read = ReadCustomerAsRead(customer);
        QCOMPARE(read.CustomerID, customer);
        // What this PC shows: the customer as read, with the salutation typed.
        TOrder newOrder;
        fillNewOrder(newOrder, read, "PO-NEW");
        TOrder& shown = path == "new order" ? newOrder : mine;
        if (another)
            showCustomer(shown, read);
        if (typed)
            shown.EditCustomer().Salutation = "Typed Here";

        QCOMPARE(otherPc(db, {"salutation", QString::number(customer), "From Elsewhere"}), QString());
        const QString afterOther = snapshot();
        try {
            if (path == "full edit" || path == "full edit, another customer picked") {
                StoreEditedOrder(mine, {}, mine.MasterStatesID, read);
            } else if (path == "select customer") {
                StoreSelectedCustomer(mine, mine.OrderID, mine.RowVersion, read);
            } else if (path == "new order") {
                QVector<TSummaryRow> customers, products;
                StoreNewOrder(newOrder, BuildNewOrderSummary(newOrder, "$", customers, products, &read));
            } else {
                UpdateCustomerFrom(customer, read.RowVersion, mine);
            }
            QVERIFY2(!typed, "stored over the other PC's change");
        } catch (const TCollision& e) {
            QVERIFY(typed);
            QCOMPARE(e.UserMessage(), kCustomerChanged);
            QCOMPARE(e.Kind, TCollision::TRowKind::Customer);
            QCOMPARE(snapshot(), afterOther);
            return;
        }
        QCOMPARE(Db::select("select Salutation from Customers where CustomerID = :c", {{"c", customer}})
                     .value(0)
                     .text("Salutation"),
                 QString("From Elsewhere"));
        const int linked = path == "new order" ? newOrder.OrderID : id;
        QCOMPARE(Db::count("select CustomerID from Brevanta where OrderID = :o", {{"o", linked}}), customer);
        QCOMPARE(Db::count("select count(*) from Customers"), 2);
    }

    // A customer read by this PC and deleted by the other meanwhile (it had no order left): the order
    // is stored with a customer made anew from what this PC shows.
    void customerDeletedMeanwhileIsMadeAnew()
    {
        TestDatabase db;
        const int id = StoreTestOrder("PO-1", "Ann Field");
        TCustomerFields gone;
        gone.FullName = "Gone Soon";
        gone.CompanyName = "Shared Ltd";
        gone.Salutation = "Gone";
        const int goneID = AddCustomer(gone);
        const TCustomerAsRead read = ReadCustomerAsRead(goneID);
        TOrder mine;
        QVERIFY(ReadOrderByID(id, &mine));
        showCustomer(mine, read);
        Db::exec("delete from Customers where CustomerID = :c", {{"c", goneID}});
        const int linked = StoreSelectedCustomer(mine, id, mine.RowVersion, read);
        QVERIFY(linked != goneID);
        QCOMPARE(Db::select("select FullName from Customers where CustomerID = :c", {{"c", linked}})
                     .value(0)
                     .text("FullName"),
                 QString("Gone Soon"));
        QCOMPARE(Db::count("select CustomerID from Brevanta where OrderID = :o", {{"o", id}}), linked);
    }

    // Internal order numbers: each PC takes the next one from the database when it stores, past the
    // settings' floor, past every number handed out before (also of an order deleted since) and past
    // every number an order has; a number typed by hand is stored as typed.
    void internalOrderNumbers_data()
    {
        QTest::addColumn<QStringList>("stored"); // numbers the orders have, "-" deletes the order before
        QTest::addColumn<int>("counter");        // numbers handed out before
        QTest::addColumn<int>("floor");          // the settings' next number
        QTest::addColumn<int>("expected");
        QTest::newRow("empty database") << QStringList{} << 0 << 1 << 1;
        QTest::newRow("floor set in the options") << QStringList{} << 0 << 40 << 40;
        QTest::newRow("handed out on another PC") << QStringList{"W00001", "W00002"} << 2 << 1 << 3;
        QTest::newRow("settings file restored") << QStringList{"W00007"} << 7 << 3 << 8;
        QTest::newRow("database older than the counter")
            << QStringList{"W00001", "W00002", "W00003"} << 0 << 2 << 4;
        QTest::newRow("typed by hand ahead") << QStringList{"W00005", "W00006", "X00007"} << 4 << 1 << 7;
        QTest::newRow("last order deleted") << QStringList{"W00001", "-W00002"} << 2 << 1 << 3;
    }
    void internalOrderNumbers()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, counter);
        QFETCH(int, floor);
        QFETCH(int, expected);
        TestDatabase db;
        int n = 0;
        for (QString number : stored) {
            const bool deleted = number.startsWith('-');
            number.remove('-');
            const int order = AddOrder("PO-" + QString::number(++n), number, 1, 0, 0);
            if (deleted)
                Db::exec("delete from Brevanta where OrderID = :o", {{"o", order}});
        }
        if (counter > 0)
            SetOrderNumberCounter(counter);
        QCOMPARE(NextInternalOrderNo("W", floor, false), expected);
        const int orders = Db::count("select count(*) from Brevanta");
        QCOMPARE(storeNumberedOrder("PO-NEW", floor), expected);
        QCOMPARE(Db::count("select count(*) from Brevanta"), orders + 1);
        QVERIFY(internalNumbers().contains(FormatInternalOrderNo("W", expected)));
        QCOMPARE(Db::ReadCounter("InternalOrderNo"), expected);
        // The next store takes the next number, whatever the floor of the settings says.
        QCOMPARE(storeNumberedOrder("PO-NEXT", 1), expected + 1);
    }

    // Two PCs storing new orders with the settings' floor at 1: each number once, in turn; on the server
    // the second PC waits while the first holds the counter in its store.
    void twoPcsNeverShareANumber()
    {
        TestDatabase db;
        QCOMPARE(otherPc(db, {"numbered", "1"}), QString("1"));
        QCOMPARE(storeNumberedOrder("PO-1", 1), 2);
        QCOMPARE(otherPc(db, {"numbered", "1"}), QString("3"));
        if (OnServer()) {
            QProcess other;
            {
                Db::Transaction transaction;
                QCOMPARE(NextInternalOrderNo("W", 1, true), 4);
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("PELLOMAR_TEST_OTHER_PC", "1");
                env.insert("PELLOMAR_PROGRAM_DIR", db.dir.path());
                other.setProcessEnvironment(env);
                other.start(QCoreApplication::applicationFilePath(), {"numbered", "1"});
                QVERIFY(other.waitForStarted());
                // The other PC's store waits for this one's counter.
                // The statistics stay as first read within a transaction unless cleared.
                const auto waiting = [] {
                    Db::exec("select pg_stat_clear_snapshot()");
                    return Db::count(
                        "select count(*) from pg_stat_activity where datname = current_database() "
                        "and wait_event_type = 'Lock'");
                };
                QTRY_VERIFY_WITH_TIMEOUT(waiting() > 0, 30000);
                AddOrder("PO-HELD", FormatInternalOrderNo("W", 4), 1, 0, 0);
                transaction.commit();
            }
            QVERIFY(other.waitForFinished(60000));
            QCOMPARE(other.exitCode(), 0);
            QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()).trimmed(), QString("5"));
        }
        const QStringList numbers = internalNumbers();
        QCOMPARE(numbers.size(), QSet<QString>(numbers.cbegin(), numbers.cend()).size());
    }
    // Both PCs opened the same customer or product; the other stores first. Finish tells the
    // collision, writes nothing and shows the stored row in the window, which stays open; Finish again
    // stores this PC's entry over it.
    void masterWindowAfterAnotherPcsChange_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("customer")
            << true << "This customer was changed on another computer; your changes were not saved.";
        QTest::newRow("product")
            << false << "This product was changed on another computer; your changes were not saved.";
    }
    void masterWindowAfterAnotherPcsChange()
    {
        QFETCH(bool, customer);
        QFETCH(QString, sentence);
        TestDatabase db;
        const int order = StoreTestOrder("PO-1", "Ann Field");
        std::unique_ptr<QDialog> window;
        QLineEdit* field = nullptr;
        QPushButton* finish = nullptr;
        int id = 0;
        if (customer) {
            auto* edit = new TfrmEditACustomer();
            id = Db::count("select CustomerID from Brevanta where OrderID = :o", {{"o", order}});
            QVERIFY(edit->Load(id));
            field = edit->edFullname;
            finish = edit->btnFinish;
            window.reset(edit);
        } else {
            auto* edit = new TfrmEditAProduct("$");
            id = productOf(order);
            QVERIFY(edit->Load(id));
            field = edit->edProdBaseType;
            finish = edit->btnFinish;
            window.reset(edit);
        }
        window->show();
        QCOMPARE(otherPc(db, {customer ? "customer" : "product", QString::number(id), "From Elsewhere"}),
                 QString());
        const QString afterOther = snapshot();
        field->setText("Typed Here");
        finish->click();
        QCOMPARE(MessageBoxHook::lastText(), sentence);
        QCOMPARE(snapshot(), afterOther);
        QVERIFY(window->isVisible());
        QCOMPARE(field->text(), QString("From Elsewhere"));

        field->setText("Typed Here");
        finish->click();
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        const QString column = customer ? "select FullName from Customers where CustomerID = :k"
                                        : "select ProductCategory from Products where ProductID = :k";
        QCOMPARE(Db::select(column, {{"k", id}}).value(0).text(customer ? "FullName" : "ProductCategory"),
                 QString("Typed Here"));
    }

    // This PC shows an order's chart with no stage ticked; the other PC ticks the first stage. A tick
    // here (on the second stage, which would tick the first as well) stores nothing, and the window
    // then shows what the database holds, with one sentence. The other PC's tick comes before the
    // double-click, or while the stage's e-mail is being asked about.
    void refusedTickShowsWhatIsStored_data()
    {
        QTest::addColumn<bool>("duringTheEmail");
        QTest::newRow("before the click") << false;
        QTest::newRow("while the e-mail is asked about") << true;
    }
    void refusedTickShowsWhatIsStored()
    {
        QFETCH(bool, duringTheEmail);
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        w.findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(OrderRow(w, "P-2004-345"));
        TOrder* order = w.CurrentOrder;
        QVERIFY(order && order->CustomerOrderNo == "P-2004-345");
        TGraphicalStateChart* chart = w.OrderProgressChart;
        QCOMPARE(chart->Stages.size(), 4);
        const auto storedTicks = [order] {
            const TRow row =
                Db::select("select * from States where StateID = :s", {{"s", order->MasterStatesID}}).value(0);
            QString ticks;
            for (int n = 1; n <= 4; ++n)
                ticks += row.boolean(QString("State%1Completed").arg(n)) ? 'X' : '-';
            return ticks;
        };
        const auto shownTicks = [&w] {
            QString ticks;
            for (const TGraphicalState* stage : w.OrderProgressChart->Stages)
                ticks += stage->Completed ? 'X' : '-';
            return ticks;
        };
        QCOMPARE(shownTicks(), QString("----"));
        const QString otherTick = QString::number(order->OrderID);
        QString other = QStringLiteral("not run");
        if (duringTheEmail)
            MessageBoxHook::setObserver([&](const MessageBoxHook::Shown&) {
                if (other == QLatin1String("not run"))
                    other = RunOtherPc({"tick", otherTick}, f.dir.path());
            });
        else
            other = RunOtherPc({"tick", otherTick}, f.dir.path());
        MessageBoxHook::clear();
        QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           chart->Stages.at(1)->BoxRect.toQRect().center());
        MessageBoxHook::setObserver(nullptr);
        QCOMPARE(other, QString());

        QCOMPARE(storedTicks(), QString("X---"));
        QCOMPARE(MessageBoxHook::lastText(), kOrderChanged);
        QVERIFY(w.CurrentOrder && w.CurrentOrder->OrderID == order->OrderID);
        QCOMPARE(w.OrderProgressChart, chart);
        QCOMPARE(shownTicks(), QString("X---"));
        QVERIFY(!w.CurrentOrder->OrderCompleted);
        // (the e-mail question of the stage is asked only when the click acts on what is stored)
        QCOMPARE(MessageBoxHook::shown().size(), duringTheEmail ? 2 : 1);

        // The window now shows what is stored: the same click goes through.
        MessageBoxHook::clear();
        QTest::mouseDClick(w.findChild<TImage32View*>("imgOrderProgress"), Qt::LeftButton, Qt::NoModifier,
                           chart->Stages.at(1)->BoxRect.toQRect().center());
        QCOMPARE(storedTicks(), QString("XX--"));
        QCOMPARE(shownTicks(), QString("XX--"));
        QVERIFY(MessageBoxHook::lastText() != kOrderChanged);
    }

    // A database of an older version, without the change counters, gets them when it is connected:
    // its rows count from 0 and are stored as before.
    void olderDatabaseGetsTheCounters()
    {
        TestDatabase db;
        const int id = StoreTestOrder("PO-1", "Ann Field");
        for (const char* table : {"Brevanta", "Customers", "Products"})
            Db::exec(QStringLiteral("alter table %1 drop column RowVersion").arg(table));
        Db::exec("drop table SchemaVersion"); // a database of a version before the counters had none
        QVERIFY(!Db::select("select * from Brevanta").value(0).has("RowVersion"));
        QVERIFY(db.module->Connect());
        for (const char* table : {"Brevanta", "Customers", "Products"})
            QCOMPARE(Db::count(QStringLiteral("select count(*) from %1 where RowVersion = 0").arg(table)), 1);
        TOrder mine;
        QVERIFY(ReadOrderByID(id, &mine));
        StoreOrderBasics(id, mine.RowVersion, "PO-2", mine.InternalOrderNo, mine.OrderDueDate);
        QCOMPARE(Db::count("select RowVersion from Brevanta"), 1);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (IsOtherPc())
        return runOtherPc(app.arguments().mid(1));
    TestCollisions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_collisions.moc"
