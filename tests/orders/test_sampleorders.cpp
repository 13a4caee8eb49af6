/*
 * Tests for adding and removing the sample orders, checked through the database rows and the keys
 * kept in TSettings. Each test gets a fresh TestDatabase, a fixed clock and default settings in
 * init(), and cleanup() frees the orders loaded into m_loaded before dropping the database.
 * AddSampleOrders or ToggleSampleOrders fills the settings' Demo* keys and sets DemoEntryAdded.
 * RemoveSampleOrders then deletes by those keys, keeps records that user data depends on, and
 * reports through MessageBoxHook. The data-driven tests feed lambdas or breakage statements that
 * act on the database between the adding and the removing.
 */
#include "TestSupport.h"
#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "core/Settings.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uOrderEdits.h"
#include "entry/uOrderStoring.h"
#include "entry/uSampleOrders.h"
#include "masters/uCustomerRecords.h"
#include "orders/uClasses.h"
#include "orders/uInvoicesAndPayments.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrdersNotes.h"

#include <functional>

#include <QtTest>

namespace {

// Every row of every table, NULL told apart from empty text.
QStringList snapshot()
{
    // Builds one line per row in the form "table: v1|v2|…". Comparing two snapshots therefore
    // shows any changed, added or removed row in any table.
    QStringList lines;
    for (const QString& table : Schema::tableNames()) {
        // Rows are sorted by the table's first column, so equal contents always give equal lists
        // whatever order the rows were written in.
        const QString key = Schema::columns(table).value(0);
        for (const TRow& row : Db::select("select * from " + table + " order by " + key)) {
            QStringList values;
            for (int i = 0; i < row.record().count(); ++i) {
                const QVariant v = row.record().value(i);
                // A marker replaces NULL so that a column going from NULL to '' (or back) shows up
                // as a difference.
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            lines << table + ": " + values.join('|');
        }
    }
    return lines;
}

int countRows(const QString& sql, const TParams& params = {})
{
    QSqlQuery q = Db::exec(sql, params);
    // Returns the first column of the first row as an int, or -1 when the query yields no row. It
    // also reads single values such as DefaultStateID, or a comparison such as State1Text =
    // 'Acknowledge', which gives 1 when true.
    return q.next() ? q.value(0).toInt() : -1;
}

const TOrder* findOrder(const QList<TOrder*>& orders, int id)
{
    // Linear search by key; callers QVERIFY the result because nullptr means the order was not
    // loaded.
    for (const TOrder* o : orders)
        if (o->OrderID == id)
            return o;
    return nullptr;
}

// A customer with one order of the user's own, as the order wizard would leave them.
int addUserOrder(int customerID, int productID)
{
    // Adds two States rows of its own (one for the order, one for the item), one order, one item
    // of quantity 2 at 10.0 and one open task. recordsTiedToUserOrdersStay relies on these counts
    // when it expects 2 States rows and 1 task afterwards.
    const int chart = Db::insert("States", {{"State1Text", "Own"}});
    const int order = AddOrder("USER-1", "U1", 1, customerID, chart);
    AddOrderItem(Db::insert("States", {{"State1Text", "Own item"}}), productID, 2, 10.0, order);
    AddTask("own memo", false, order);
    return order;
}

} // namespace

class TestSampleOrders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init()
    {
        MessageBoxHook::clear();
        // A fixed clock makes the sample dates, which are set relative to Now(), compare exactly,
        // e.g. a due date of Now() - 2.
        SetNowOverride(EncodeDate(2024, 3, 10) + 0.5);
        // Each test starts on an empty database. The settings start with DemoEntryAdded false, so
        // the first toggle adds the samples.
        m_db = std::make_unique<TestDatabase>();
        m_settings = TSettings();
    }
    void cleanup()
    {
        // The loaded orders are freed before the database goes.
        FreeAllItems(m_loaded);
        m_db.reset();
        SetNowOverride(0);
    }

    void addingGivesTheThreeSampleOrders()
    {
        QVERIFY(ToggleSampleOrders(m_settings, m_loaded));
        QVERIFY(m_settings.DemoEntryAdded);
        QVERIFY(MessageBoxHook::shown().isEmpty());
        LoadAllOrders(m_loaded, "order by Brevanta.OrderID", {});
        QCOMPARE(m_loaded.size(), 3);

        // The settings keep the orders in the index order W03544, W03545, W03546. The keys
        // themselves run o1 < o2 < o3, so the order at index 2 (W03546) was inserted before the
        // one at index 1.
        const TOrder* o1 = findOrder(m_loaded, m_settings.DemoOrderID[0]);
        const TOrder* o3 = findOrder(m_loaded, m_settings.DemoOrderID[1]);
        const TOrder* o2 = findOrder(m_loaded, m_settings.DemoOrderID[2]);
        QVERIFY(o1 && o2 && o3);
        QCOMPARE(o1->InternalOrderNo, QString("W03544"));
        QCOMPARE(o2->InternalOrderNo, QString("W03546"));
        QCOMPARE(o3->InternalOrderNo, QString("W03545"));
        QVERIFY(o1->OrderID < o2->OrderID && o2->OrderID < o3->OrderID);
        QCOMPARE(FormatMoney(o1->OrderValue, "$"), QString("$2,773.00"));
        QCOMPARE(FormatMoney(o3->OrderValue, "$"), QString("$698.00"));
        QCOMPARE(FormatMoney(o2->OrderValue, "$"), QString("$99.95"));
        // Relative to the fixed clock, o1 is 2 days overdue and was created 40 days ago; the other
        // two fall due in 25 days.
        QCOMPARE(o1->OrderDueDate, Now() - 2);
        QCOMPARE(o1->OrderCreationDate, Now() - 40);
        QCOMPARE(o2->OrderDueDate, Now() + 25);
        QCOMPARE(o3->OrderDueDate, Now() + 25);

        QCOMPARE(o1->Customer().CompanyName, QString("Big Import Co."));
        QCOMPARE(o1->CustomerID, m_settings.DemoCustomerID[0]);
        QCOMPARE(o3->Customer().CompanyName, QString("MoneyCorp LLC"));
        QCOMPARE(o2->Customer().CompanyName, QString("Rexmith Pty Ltd"));
        QCOMPARE(o2->Customer().PostalCode, QString("2238"));
        QCOMPARE(o2->Customer().Title, QString("Mrs."));
        for (const TOrder* o : {o1, o2, o3}) {
            // FullName is built as "Title First Last" and ends with " (sample)", so the sample
            // customers can be told apart in lists.
            QVERIFY(o->Customer().FullName.startsWith(o->Customer().Title + ' ' + o->Customer().FirstName + ' ' + o->Customer().LastName));
            QVERIFY(o->Customer().FullName.endsWith(" (sample)"));
            QVERIFY(!o->Customer().EmailAddress.isEmpty() && !o->Customer().WebSite.isEmpty());
        }

        // One chart row serves the order, its items and the products' defaults.
        QCOMPARE(o1->MasterStatesID, m_settings.DemoStateID[0]);
        // The chart keys follow the same index order as DemoOrderID.
        QCOMPARE(o3->MasterStatesID, m_settings.DemoStateID[1]);
        QCOMPARE(o2->MasterStatesID, m_settings.DemoStateID[2]);
        for (const TOrder* o : {o1, o2, o3})
            for (const TOrderItem* item : o->Items)
                QCOMPARE(item->StatesID, o->MasterStatesID);
        QCOMPARE(o1->Items.size(), 3);
        QCOMPARE(o3->Items.size(), 4);
        QCOMPARE(o2->Items.size(), 1);
        QCOMPARE(o3->Items.at(2)->Price, 100.0); // below the recorder's list price of 149
        // Only three chart rows exist in all, because each order's items reuse their order's chart
        // and add none of their own.
        QCOMPARE(countRows("select count(*) from States"), 3);
        QCOMPARE(countRows("select State1Text = 'Acknowledge' from States where StateID = :s",
                           {{"s", m_settings.DemoStateID[0]}}),
                 1);
        // Product 4 defaults to the second order's chart, while product 7 has no default (0).
        QCOMPARE(countRows("select DefaultStateID from Products where ProductID = :p",
                           {{"p", m_settings.DemoProductID[4]}}),
                 m_settings.DemoStateID[1]);
        QCOMPARE(countRows("select DefaultStateID from Products where ProductID = :p",
                           {{"p", m_settings.DemoProductID[7]}}),
                 0);

        // Open memos per order are 3, 1 and 3. The total of 7 is what
        // sampleThatCouldNotGoKeepsTheBox expects to survive a refused delete.
        for (const auto& expected : {std::pair<int, int>{m_settings.DemoOrderID[0], 3},
                                     {m_settings.DemoOrderID[1], 1},
                                     {m_settings.DemoOrderID[2], 3}})
            QCOMPARE(countRows("select count(*) from Tasks where OrderID = :o and Completed = 0",
                               {{"o", expected.first}}),
                     expected.second);

        const QVector<TRow> items = Db::select("select OrderItemsID from OrderItems order by OrderItemsID");
        // 3 + 4 + 1 = 8 items; the settings list their keys in ascending key order.
        QCOMPARE(items.size(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(m_settings.DemoOrderItemID[size_t(i)], items.at(i).integer("OrderItemsID"));
        for (int key : m_settings.DemoTaskItemID)
            QVERIFY(key > 0);
    }

    void togglingTwiceRestoresTheDatabase()
    {
        // A user customer, product and order exist before the samples, so removing the samples
        // must leave exactly these rows, which the snapshot comparison checks.
        const int user = AddCustomer({});
        addUserOrder(user, AddProduct("Own", "Own", 0, 5));
        const QStringList before = snapshot();
        LoadAllOrders(m_loaded, "order by Brevanta.OrderID", {});

        // The first toggle adds the samples because the flag is false, giving 3 sample orders plus
        // the user's order, 4 in all.
        ToggleSampleOrders(m_settings, m_loaded);
        LoadAllOrders(m_loaded, "order by Brevanta.OrderID", {});
        QCOMPARE(m_loaded.size(), 4);
        QVERIFY(RemoveSampleOrders(m_settings, m_loaded));
        QVERIFY(!m_settings.DemoEntryAdded);
        // The sample orders left the caller's list at once; the user's order stayed.
        QCOMPARE(m_loaded.size(), 1);
        QCOMPARE(m_loaded.at(0)->CustomerID, user);
        QCOMPARE(snapshot(), before);
        QVERIFY(MessageBoxHook::shown().isEmpty());
        // The keys stay in the settings until the next adding.
        QVERIFY(m_settings.DemoOrderID[0] > 0);

        // Removing the samples cleared the flag, so this toggle adds them again rather than
        // removing.
        ToggleSampleOrders(m_settings, m_loaded);
        QVERIFY(m_settings.DemoEntryAdded);
        QCOMPARE(countRows("select count(*) from Brevanta"), 4);
    }

    void recordsTiedToUserOrdersStay()
    {
        // The user's order uses the first sample customer and the sixth sample product. Both must
        // survive removal because a user row refers to them.
        AddSampleOrders(m_settings);
        const int c1 = m_settings.DemoCustomerID[0];
        const int p6 = m_settings.DemoProductID[5];
        const int own = addUserOrder(c1, p6);
        QVERIFY(RemoveSampleOrders(m_settings, m_loaded));
        QVERIFY(MessageBoxHook::shown().isEmpty());

        // Only the referenced customer and product remain; every other sample row goes. The 2
        // States rows and 1 task are the ones addUserOrder made.
        QCOMPARE(countRows("select count(*) from Customers"), 1);
        QCOMPARE(countRows("select count(*) from Customers where CustomerID = :c", {{"c", c1}}), 1);
        QCOMPARE(countRows("select count(*) from Products"), 1);
        QCOMPARE(countRows("select count(*) from Products where ProductID = :p", {{"p", p6}}), 1);
        QCOMPARE(countRows("select count(*) from Brevanta"), 1);
        QCOMPARE(countRows("select count(*) from OrderItems where BrevantaID = :o", {{"o", own}}), 1);
        QCOMPARE(countRows("select count(*) from Tasks"), 1);
        QCOMPARE(countRows("select count(*) from States"), 2);
        TOrder order;
        LoadOrderByID(own, &order);
        // The kept customer's record is left as the sample wrote it, suffix included.
        QCOMPARE(order.Customer().FullName, QString("Mr. Graham Whitcombe (sample)"));
    }

    // A sample order's chart is shared by the order and its items: removing an item in the items
    // window or in the full edit leaves it, ticks and stage texts included.
    void removingAnItemKeepsTheSharedChart_data()
    {
        QTest::addColumn<bool>("fullEdit");
        QTest::newRow("ordered items") << false;
        QTest::newRow("full edit") << true;
    }
    void removingAnItemKeepsTheSharedChart()
    {
        QFETCH(bool, fullEdit);
        AddSampleOrders(m_settings);
        const int o1 = m_settings.DemoOrderID[0];
        const int chart = m_settings.DemoStateID[0];
        // The first stage is ticked beforehand so the check at the end can see whether the shared
        // chart row was kept or replaced.
        Db::exec("update States set State1Completed = 1, State1CompletedDate = :d where StateID = :s",
                 {{"d", Now()}, {"s", chart}});
        TOrder order;
        LoadOrderByID(o1, &order);
        QStringList log;
        for (int i = 0; i < order.Items.size(); ++i)
            if (order.Items.at(i)->ProductCategory == "Carriage") {
                // The log entry is passed to both store functions along with the shortened item
                // list.
                log << "Remove OrderItemID: " + QString::number(order.Items.at(i)->OrderItemsID);
                delete order.Items.takeAt(i);
                break;
            }
        QCOMPARE(log.size(), 1);
        if (fullEdit) {
            // The full edit stores the chart it holds, so the chart is loaded from the stored row
            // first.
            order.Chart()->LoadFromStates(order.MasterStatesID, order.OrderDueDate);
            StoreEditedOrder(order, log, order.MasterStatesID, ReadCustomerAsRead(order.CustomerID));
        } else {
            StoreOrderedItems(order, log);
        }

        TOrder stored;
        LoadOrderByID(o1, &stored);
        // The first order had 3 items; with the carriage item removed, 2 remain.
        QCOMPARE(stored.Items.size(), 2);
        QCOMPARE(stored.MasterStatesID, chart);
        QVERIFY(stored.Chart()->LoadFromStates(stored.MasterStatesID, stored.OrderDueDate));
        QCOMPARE(stored.Chart()->Stages.size(), 4);
        QCOMPARE(stored.Chart()->Stages.at(0)->Text, QString("Acknowledge"));
        QVERIFY(stored.Chart()->Stages.at(0)->Completed);
        for (const TOrderItem* item : stored.Items)
            QCOMPARE(item->StatesID, chart);
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    // A sample order the user took over stays when the samples are removed, with its customer, items,
    // chart and memos, and the user is told; one the user only tried out (ticks) goes like the others.
    // Nothing is left behind that points at a deleted row.
    void takenOverSampleOrderStays_data()
    {
        // Each row changes the first sample order after adding and states whether that order must
        // survive removal.
        QTest::addColumn<std::function<void(const TSettings&)>>("change");
        QTest::addColumn<bool>("stays");
        using Change = std::function<void(const TSettings&)>;
        // Both helpers are captured by value in every row's lambda. read() returns an owning
        // pointer, so each loaded order is freed when the lambda ends.
        const auto o1 = [](const TSettings& s) { return s.DemoOrderID[0]; };
        const auto read = [](int orderID) {
            auto order = std::make_unique<TOrder>();
            LoadOrderByID(orderID, order.get());
            return order;
        };
        QTest::newRow("another customer") << Change([=](const TSettings& s) {
            auto order = read(o1(s));
            order->EditCustomer().FullName = "Zoe Real";
            order->EditCustomer().CompanyName = "Real Customer Ltd";
            StoreSelectedCustomer(*order, order->OrderID, order->RowVersion, TCustomerAsRead());
        }) << true;
        QTest::newRow("invoiced and paid") << Change([=](const TSettings& s) {
            auto order = read(o1(s));
            ApplyInvoiceFlags(*order, true, true);
            StoreOrderInformation(*order, TOrderFlags::Invoicing);
        }) << true;
        // Setting and then clearing the invoice flags still counts as a change, so this order
        // stays.
        QTest::newRow("invoiced, then not") << Change([=](const TSettings& s) {
            auto order = read(o1(s));
            ApplyInvoiceFlags(*order, true, false);
            ApplyInvoiceFlags(*order, false, false);
            StoreOrderInformation(*order, TOrderFlags::Invoicing);
        }) << true;
        QTest::newRow("a memo of the user") << Change([=](const TSettings& s) {
            AddTask("Ring Zoe about the delivery", false, o1(s));
        }) << true;
        QTest::newRow("notes") << Change([=](const TSettings& s) { SaveOrderNotes(o1(s), read(o1(s))->RowVersion, "Gate code 4711"); })
                               << true;
        QTest::newRow("due date") << Change([=](const TSettings& s) {
            auto order = read(o1(s));
            StoreOrderBasics(order->OrderID, order->RowVersion, order->CustomerOrderNo, order->InternalOrderNo,
                             order->OrderDueDate + 7);
        }) << true;
        QTest::newRow("item quantity") << Change([=](const TSettings& s) {
            auto order = read(o1(s));
            order->Items.first()->Quantity = 6;
            StoreOrderedItems(*order, {});
        }) << true;
        // This change touches only the sample customer's record, through a carrier order; it still
        // keeps the order.
        QTest::newRow("customer details") << Change([=](const TSettings& s) {
            TOrder carrier;
            int version = 0;
            QVERIFY(LoadCustomerInto(s.DemoCustomerID[0], carrier, &version));
            carrier.EditCustomer().City = "Leeds";
            UpdateCustomerFrom(s.DemoCustomerID[0], version, carrier);
        }) << true;
        QTest::newRow("stage texts") << Change([=](const TSettings& s) {
            auto order = read(o1(s));
            order->Chart()->LoadFromStates(order->MasterStatesID, order->OrderDueDate);
            order->Chart()->Stages.at(1)->Text = "Order the parts";
            order->Chart()->WriteDefinitions(order->MasterStatesID);
        }) << true;
        // This is the only row where the order goes: ticking every stage, completing the order and
        // ticking its memos count as trying it out, not taking it over.
        QTest::newRow("stages and memos ticked") << Change([=](const TSettings& s) {
            auto order = read(o1(s));
            TGraphicalStateChart* chart = order->Chart();
            chart->LoadFromStates(order->MasterStatesID, order->OrderDueDate);
            for (int i = 0; i < chart->Stages.size(); ++i) {
                chart->Stages.at(i)->Completed = true;
                chart->Stages.at(i)->CompletedDate = Now();
            }
            QVERIFY(chart->SaveProgress(true));
            order->OrderCompleted = true;
            order->OrderCompletionDate = Now();
            StoreOrderInformation(*order, TOrderFlags::Completion);
            Db::exec("update Tasks set Completed = 1, CompletedDate = :d where OrderID = :o",
                     {{"d", Now()}, {"o", o1(s)}});
        }) << false;
    }
    void takenOverSampleOrderStays()
    {
        QFETCH(std::function<void(const TSettings&)>, change);
        QFETCH(bool, stays);
        QVERIFY(AddSampleOrders(m_settings));
        const int o1 = m_settings.DemoOrderID[0];
        change(m_settings);
        // A QVERIFY inside the change lambda returns only from the lambda, so the test must stop
        // here itself.
        if (QTest::currentTestFailed())
            return;
        TOrder before;
        LoadOrderByID(o1, &before);
        // The memos are counted after the change, so a row that added a memo expects that memo to
        // stay too.
        const int memos = countRows("select count(*) from Tasks where OrderID = :o", {{"o", o1}});
        LoadAllOrders(m_loaded, "order by Brevanta.OrderID", {});
        // Clearing here means only messages from the removal are counted below.
        MessageBoxHook::clear();

        QVERIFY(RemoveSampleOrders(m_settings, m_loaded));
        QVERIFY(!m_settings.DemoEntryAdded);
        // Nothing points at a row that is gone.
        QCOMPARE(countRows("select count(*) from Tasks where OrderID not in (select OrderID from Brevanta)"), 0);
        // An item's StatesID of 0 is allowed; only a nonzero key must match an existing chart.
        QCOMPARE(countRows("select count(*) from OrderItems where BrevantaID not in (select OrderID from "
                           "Brevanta) or ProductID not in (select ProductID from Products) or (StatesID <> 0 "
                           "and StatesID not in (select StateID from States))"),
                 0);
        QCOMPARE(countRows("select count(*) from Brevanta where CustomerID not in (select CustomerID from "
                           "Customers) or MasterStatesID not in (select StateID from States)"),
                 0);
        // When the order goes, no message is shown and every sample table ends empty.
        if (!stays) {
            QVERIFY(MessageBoxHook::shown().isEmpty());
            QVERIFY(m_loaded.isEmpty());
            for (const char* table : {"Brevanta", "Customers", "Products", "OrderItems", "States", "Tasks"})
                QCOMPARE(countRows(QString("select count(*) from ") + table), 0);
            return;
        }
        // Exactly one message names the kept order by its customer order number.
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(MessageBoxHook::lastText(), StayedSamplesMessage({"P-2004-345"}));
        QVERIFY(MessageBoxHook::lastText().startsWith("1 of the 3 sample orders stays (P-2004-345)"));
        QCOMPARE(m_loaded.size(), 1);
        QCOMPARE(m_loaded.first()->OrderID, o1);
        QCOMPARE(countRows("select count(*) from Brevanta"), 1);
        TOrder after;
        LoadOrderByID(o1, &after);
        QCOMPARE(after.OrderID, o1);
        QCOMPARE(after.Customer().FullName, before.Customer().FullName);
        QCOMPARE(after.Items.size(), before.Items.size());
        QCOMPARE(after.OrderValue, before.OrderValue);
        QCOMPARE(countRows("select count(*) from Tasks where OrderID = :o", {{"o", o1}}), memos);
        QVERIFY(after.Chart()->LoadFromStates(after.MasterStatesID, after.OrderDueDate));
        QCOMPARE(after.Chart()->Stages.size(), 4);
        // What only the other two samples used is gone.
        QCOMPARE(countRows("select count(*) from States"), 1);
        QCOMPARE(countRows("select count(*) from Customers"), 1);
        QCOMPARE(countRows("select count(*) from Products"), 3);
        QCOMPARE(countRows("select count(*) from Tasks"), memos);
    }

    void stayedSamplesMessageNamesThem()
    {
        // For two orders the wording switches from "stays" to "stay", and the numbers are listed
        // in the order given.
        QVERIFY(StayedSamplesMessage({"P-2004-345", "110/9476-0738"})
                    .startsWith("2 of the 3 sample orders stay (P-2004-345, 110/9476-0738): they were changed"));
    }

    // An unchanged sample order the database refuses to delete is still a sample: the box stays
    // ticked, so removing can be tried again.
    void sampleThatCouldNotGoKeepsTheBox()
    {
        QVERIFY(AddSampleOrders(m_settings));
        // With task deletes refused, removal fails as a whole. The flag stays set and all 3 orders
        // and 7 memos remain, so a second attempt can run.
        RefuseWrites("Tasks", "delete");
        QVERIFY(!RemoveSampleOrders(m_settings, m_loaded));
        AllowWrites("Tasks", "delete");
        QVERIFY(m_settings.DemoEntryAdded);
        QCOMPARE(MessageBoxHook::lastText(), QString("An error occurred while Deleting the Order."));
        QCOMPARE(countRows("select count(*) from Brevanta"), 3);
        QCOMPARE(countRows("select count(*) from Tasks"), 7);
        MessageBoxHook::clear();
        // Once deletes are allowed again, the retry removes everything and reports nothing.
        QVERIFY(RemoveSampleOrders(m_settings, m_loaded));
        QVERIFY(!m_settings.DemoEntryAdded);
        QVERIFY(MessageBoxHook::shown().isEmpty());
        for (const char* table : {"Brevanta", "Customers", "Products", "OrderItems", "States", "Tasks"})
            QCOMPARE(countRows(QString("select count(*) from ") + table), 0);
    }

    // A sample order the user edited stays with its memos, ticked or not; the others' memos go.
    void editedSampleOrderKeepsItsMemos()
    {
        AddSampleOrders(m_settings);
        const int o1 = m_settings.DemoOrderID[0];
        // A direct change to the order row is enough to keep it.
        Db::exec("update Brevanta set CustomerOrderNo = 'MY-OWN' where OrderID = :o", {{"o", o1}});
        Db::exec("update Tasks set Completed = 1 where TaskID = :t", {{"t", m_settings.DemoTaskItemID[1]}});
        QVERIFY(RemoveSampleOrders(m_settings, m_loaded));
        QCOMPARE(countRows("select count(*) from Brevanta"), 1);
        // All 3 remaining memos belong to the kept order, including the one ticked here; the other
        // orders' memos are gone.
        QCOMPARE(countRows("select count(*) from Tasks"), 3);
        QCOMPARE(countRows("select count(*) from Tasks where OrderID = :o", {{"o", o1}}), 3);
        TOrder order;
        LoadOrderByID(o1, &order);
        QCOMPARE(order.CustomerOrderNo, QString("MY-OWN"));
    }

    // Keys kept from an earlier database must not delete the user's records that now hold them.
    void keysOfAnotherDatabaseDeleteNothing()
    {
        AddSampleOrders(m_settings);
        // The settings still hold keys from the dropped database. The new database gets as many
        // rows of its own in each table as the samples made, so the stale keys can land on user
        // rows.
        m_db.reset();
        m_db = std::make_unique<TestDatabase>();
        for (int i = 0; i < 3; ++i)
            AddCustomer({});
        for (int i = 0; i < 8; ++i)
            AddProduct("Own", "Own", 0, 1);
        for (int i = 0; i < 3; ++i)
            Db::insert("States", {{"State1Text", "Own"}});
        for (int i = 0; i < 3; ++i)
            AddOrder("USER", "U", 1, 1, i + 1);
        for (int i = 0; i < 8; ++i)
            AddOrderItem(1, 1, 1, 1.0, 1);
        for (int i = 0; i < 7; ++i)
            AddTask("own memo", false, 1);
        const QStringList before = snapshot();
        RemoveSampleOrders(m_settings, m_loaded);
        // Nothing may change, yet the flag is cleared so the stale keys are not used again.
        QCOMPARE(snapshot(), before);
        QVERIFY(!m_settings.DemoEntryAdded);
    }

    // A failure stops the set at once with one message and leaves no part of it behind.
    void failedAddLeavesNothing_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("message");
        // Each row breaks the database differently and names the one message expected.
        QTest::newRow("no database") << "disconnect"
                                     << "The sample orders could not be added to the database.";
        QTest::newRow("memos table gone") << "drop table Tasks"
                                          << "An Error occurred while adding the New Task.";
    }
    void failedAddLeavesNothing()
    {
        QFETCH(QString, breakage);
        QFETCH(QString, message);
        if (breakage == "disconnect")
            m_db->module->Disconnect();
        else
            Db::exec(breakage);
        QVERIFY(!AddSampleOrders(m_settings));
        QVERIFY(!m_settings.DemoEntryAdded);
        // After a failure the keys are reset to 0 and the flag stays false, so a later removal has
        // nothing to act on.
        QCOMPARE(m_settings.DemoCustomerID[0], 0);
        QCOMPARE(m_settings.DemoOrderID[2], 0);
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(MessageBoxHook::lastText(), message);
        // Tables are only checked when the connection is still there to query them.
        if (breakage != "disconnect")
            for (const char* table : {"Customers", "States", "Products", "Brevanta", "OrderItems"})
                QCOMPARE(Db::select(QString("select * from ") + table).size(), 0);
    }

private:
    // The database is owned here and replaced per test; keysOfAnotherDatabaseDeleteNothing
    // replaces it mid-test.
    std::unique_ptr<TestDatabase> m_db;
    TSettings m_settings;
    // Orders loaded by the tests; RemoveSampleOrders takes removed orders out of this list, and
    // cleanup() frees the rest.
    QList<TOrder*> m_loaded;
};

QTEST_MAIN(TestSampleOrders)
#include "test_sampleorders.moc"
