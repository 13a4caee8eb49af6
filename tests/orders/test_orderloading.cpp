/*
 * Checks how orders are read from the test database, both one at a time and all together, and how
 * they are refreshed and written back. Each test starts from init, which builds a fresh database
 * with two customers, two products and three orders, one of them pointing at customer 999, which
 * does not exist. Tests load through LoadAllOrders, LoadOrderByID, RefreshLoadedOrders or
 * UpdateOrderInformation and check the resulting TOrder and TOrderItem objects. The clock is fixed
 * with SetNowOverride, so values such as Now() - 40 compare exactly. Orders loaded into m_loaded
 * are freed by cleanup, so any other list a test fills must be freed by that test.
 */
#include "TestSupport.h"
#include "core/DateTimeUtils.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "orders/uClasses.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrderSearch.h"
#include "orders/uSharedChanges.h"

#include <QElapsedTimer>
#include <QtTest>
#include <functional>

namespace {

// Fills a fixed salutation, city and notes so tests can check that these columns survive a load;
// every other field keeps its default.
TCustomerFields customer(const QString& fullName, const QString& company)
{
    TCustomerFields c;
    c.FullName = fullName;
    c.CompanyName = company;
    c.Salutation = QStringLiteral("Dear");
    c.City = QStringLiteral("Leeds");
    c.Notes = QStringLiteral("customer notes");
    return c;
}

// Every field of an order and its items, for comparing two loads of the same order.
QStringList describe(const TOrder* o)
{
    QStringList d;
    // Each field becomes a "name=value" line through QVariant::toString, so numbers, flags and
    // texts all compare as text, and QCOMPARE on two lists points at the first field that differs.
    auto put = [&d](const char* name, const QVariant& v) {
        d << QString::fromLatin1(name) + '=' + v.toString();
    };
    put("OrderID", o->OrderID);
    put("CustomerID", o->CustomerID);
    put("InternalOrderNo", o->InternalOrderNo);
    put("CustomerOrderNo", o->CustomerOrderNo);
    put("Salutation", o->Customer().Salutation);
    put("FullName", o->Customer().FullName);
    put("CompanyName", o->Customer().CompanyName);
    put("EmailAddress", o->Customer().EmailAddress);
    put("FaxNumber", o->Customer().FaxNumber);
    put("MobilePhone", o->Customer().MobilePhone);
    put("HomePhone", o->Customer().HomePhone);
    put("WorkExtension", o->Customer().WorkExtension);
    put("WorkPhone", o->Customer().WorkPhone);
    put("Country", o->Customer().Country);
    put("Region", o->Customer().Region);
    put("PostalCode", o->Customer().PostalCode);
    put("City", o->Customer().City);
    put("Address1", o->Customer().Address1);
    put("Address2", o->Customer().Address2);
    put("Address3", o->Customer().Address3);
    put("InvoiceCountry", o->Customer().InvoiceCountry);
    put("InvoiceRegion", o->Customer().InvoiceRegion);
    put("InvoicePostalCode", o->Customer().InvoicePostalCode);
    put("InvoiceCity", o->Customer().InvoiceCity);
    put("InvoiceAddress1", o->Customer().InvoiceAddress1);
    put("InvoiceAddress2", o->Customer().InvoiceAddress2);
    put("InvoiceAddress3", o->Customer().InvoiceAddress3);
    put("LastName", o->Customer().LastName);
    put("FirstName", o->Customer().FirstName);
    put("Title", o->Customer().Title);
    put("OrderNotes", o->OrderNotes);
    put("Valid", o->Customer().Valid);
    put("Notes", o->Customer().Notes);
    put("CreationDate", o->Customer().CreationDate);
    put("EditDate", o->Customer().EditDate);
    put("WebSite", o->Customer().WebSite);
    put("OrderCompleted", o->OrderCompleted);
    put("OrderCreationDate", o->OrderCreationDate);
    put("OrderCompletionDate", o->OrderCompletionDate);
    put("OrderInvoiced", o->OrderInvoiced);
    put("OrderPaid", o->OrderPaid);
    put("OrderInvoicedDate", o->OrderInvoicedDate);
    put("OrderPaidDate", o->OrderPaidDate);
    put("OrderDueDate", o->OrderDueDate);
    put("PackingAndCarriage", o->PackingAndCarriage);
    put("OrderValue", o->OrderValue);
    put("DeliveryCourier", o->DeliveryCourier);
    put("TrackingNumber", o->TrackingNumber);
    put("MasterStatesID", o->MasterStatesID);
    put("ChartLoaded", o->ChartLoaded);
    // Items are listed in the order Items holds them, so two loads match only if they give the
    // same items in the same sequence.
    for (const TOrderItem* i : o->Items) {
        d << QStringLiteral("item %1 product %2 qty %3 price %4 states %5 line %6 [%7] [%8] chart %9")
                 .arg(i->OrderItemsID)
                 .arg(i->ProductID)
                 .arg(i->Quantity)
                 .arg(i->Price)
                 .arg(i->StatesID)
                 .arg(i->LineValue)
                 .arg(i->ProductCategory, i->ProductModel)
                 .arg(i->ChartLoaded);
        // An item whose Order() points elsewhere would otherwise pass, because its own fields
        // still match; this extra line makes such a load differ.
        if (i->Order() != o)
            d << QStringLiteral("item %1 belongs to another order").arg(i->OrderItemsID);
    }
    return d;
}

// Linear search that returns nullptr when no order has the id; tests use the null result to check
// that an order was left out.
TOrder* findOrder(const QList<TOrder*>& orders, int id)
{
    for (TOrder* o : orders)
        if (o->OrderID == id)
            return o;
    return nullptr;
}

} // namespace

class TestOrderLoading : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init()
    {
        MessageBoxHook::clear();
        // Fixes Now at a set day plus a quarter day (06:00), so every date derived from Now is the
        // same on each run.
        SetNowOverride(EncodeDate(2024, 3, 10) + 0.25);
        // A new database for every test, so rows one test adds never reach another.
        m_db = std::make_unique<TestDatabase>();
        m_alice = AddCustomer(customer("Alice O'Hara", "O'Hara & Sons"));
        m_bob = AddCustomer(customer("Bob Smith", "Acme"));
        m_tv = AddProduct("Television", "TV-1", 0, 500.0);
        m_cable = AddProduct("Cable", "C-2", 0, 3.0);
        // Alice: created 40 days ago, two items; Bob: created 5 days ago, no items; an order of a
        // customer that no longer exists.
        m_aliceOrder = AddOrder("PO-A", "W1", 0, m_alice, 11);
        // The first item is 3 televisions at 19.99 with states 21. The price is well below the
        // product's list price of 500, so a test can tell which price was read.
        m_item1 = AddOrderItem(21, m_tv, 3, 19.99, m_aliceOrder);
        AddOrderItem(22, m_cable, 2, 1.5, m_aliceOrder);
        m_bobOrder = AddOrder("PO-B", "W2", 1, m_bob, 12);
        // Customer 999 does not exist, so the loads that join orders to customers drop this order.
        m_orphanOrder = AddOrder("PO-X", "W3", 1, 999, 13);
        // Sets columns that AddOrder leaves unset, so the load can be checked for notes, carriage,
        // courier and tracking number.
        Db::exec("update Brevanta set OrderNotes = 'order notes', PackingAndCarriage = 2.5, "
                 "DeliveryCourier = 'Courier', TrackingNumber = 'T1' where OrderID = :o",
                 {{"o", m_aliceOrder}});
    }
    void cleanup()
    {
        // Frees the loaded orders before the database goes. m_loaded must hold only orders that
        // FreeAllItems can free.
        FreeAllItems(m_loaded);
        m_db.reset();
        // Sets the override back to 0, so the fixed clock does not leak into later tests.
        SetNowOverride(0);
    }

    void loadsJoinedOrdersWithTheirItems()
    {
        // Records each call of the progress callback as a (done, total) pair.
        QVector<std::pair<int, int>> steps;
        LoadAllOrders(m_loaded, "order by Brevanta.OrderCreationDate Desc", [&](int done, int total) {
            steps.append({done, total});
        });
        QVERIFY(MessageBoxHook::shown().isEmpty());
        QCOMPARE(m_loaded.size(), 2);
        QVERIFY(!findOrder(m_loaded, m_orphanOrder));
        // Progress is reported once per loaded order. The total is 2, not 3, because the order
        // without a customer is not counted.
        QCOMPARE(steps, (QVector<std::pair<int, int>>{{1, 2}, {2, 2}}));
        // Newest first by the default sort line.
        QCOMPARE(m_loaded.at(0)->OrderID, m_bobOrder);

        const TOrder* a = findOrder(m_loaded, m_aliceOrder);
        QCOMPARE(a->CustomerID, m_alice);
        QCOMPARE(a->Customer().FullName, QString("Alice O'Hara"));
        QCOMPARE(a->Customer().CompanyName, QString("O'Hara & Sons"));
        QCOMPARE(a->Customer().City, QString("Leeds"));
        QCOMPARE(a->Customer().InvoiceCity, QString(""));
        QCOMPARE(a->Customer().Notes, QString("customer notes"));
        QCOMPARE(a->OrderNotes, QString("order notes"));
        QCOMPARE(a->CustomerOrderNo, QString("PO-A"));
        QCOMPARE(a->InternalOrderNo, QString("W1"));
        QCOMPARE(a->MasterStatesID, 11);
        // AddOrder stored these dates relative to the fixed Now, so the comparisons are exact.
        QCOMPARE(a->OrderCreationDate, Now() - 40);
        QCOMPARE(a->OrderDueDate, Now() - 2);
        QCOMPARE(a->OrderCompletionDate, 0.0);
        QCOMPARE(a->Customer().CreationDate, Now());
        // PackingAndCarriage is a float, hence the 2.5f literal.
        QCOMPARE(a->PackingAndCarriage, 2.5f);
        QCOMPARE(a->DeliveryCourier, QString("Courier"));
        QCOMPARE(a->TrackingNumber, QString("T1"));
        QVERIFY(!a->ChartLoaded);
        // TreeRow is -1 right after a load.
        QCOMPARE(a->TreeRow, -1);

        QCOMPARE(a->Items.size(), 2);
        const TOrderItem* first = a->Items.at(0);
        QCOMPARE(first->OrderItemsID, m_item1);
        QCOMPARE(first->ProductID, m_tv);
        QCOMPARE(first->Quantity, 3);
        QCOMPARE(first->Price, 19.99); // the agreed price, not the product's list price
        QCOMPARE(first->StatesID, 21);
        QCOMPARE(first->ProductCategory, QString("Television"));
        QCOMPARE(first->ProductModel, QString("TV-1"));
        // LineValue is Quantity times Price: 3 × 19.99, which is 59.97 within 1e-9, as the next
        // check shows.
        QCOMPARE(first->LineValue, 3 * 19.99);
        QVERIFY(qAbs(first->LineValue - 59.97) < 1e-9);
        // OrderValue is the sum of the line values, 59.97 + 2 × 1.5 = 62.97. PackingAndCarriage
        // (2.5) is not part of it.
        QVERIFY(qAbs(a->OrderValue - (59.97 + 3.0)) < 1e-9);
        QCOMPARE(first->Order(), a);

        const TOrder* b = findOrder(m_loaded, m_bobOrder);
        QVERIFY(b->Items.isEmpty());
        // An order without items has a value of 0, not an unset value.
        QCOMPARE(b->OrderValue, 0.0);
    }

    // The load of all orders (one statement for the items, customers' texts shared) gives every order
    // exactly what reading it on its own gives, over a database with NULLs, shared customers, items
    // stored out of order, and rows whose customer or product is gone.
    void loadAllMatchesLoadingEachOrderAlone()
    {
        Db::exec("insert into Customers (FullName, CompanyName) values ('Nulls Only', NULL)");
        // This customer has only a full name and every other column NULL; the highest CustomerID
        // is its id.
        const int nulls = Db::count("select max(CustomerID) from Customers");
        // Non-ASCII letters check that texts come back with the same characters on both load
        // paths.
        TCustomerFields full = customer(QString::fromUtf8("Zoë Müller"), QString::fromUtf8("Ärger & Söhne"));
        full.EmailAddress = "zoe@example.com";
        full.Address1 = "1 Way";
        full.Address2 = "Line 2";
        full.WorkPhone = "0113 496 0000";
        full.WebSite = "www.example.com";
        const int zoe = AddCustomer(full);
        const int gone = AddProduct("Gone", "G-1", 0, 9.0);
        QList<int> orders;
        for (int i = 0; i < 12; ++i) {
            // i % 4 cycles the owner over four customers: 0 is the all-NULL one, 1 the non-ASCII
            // one, 2 the customer from init, and 3 a customer that does not exist. Of the 12
            // orders, 3 are orphans and 9 load.
            const int who = i % 4 == 0 ? nulls : i % 4 == 1 ? zoe : i % 4 == 2 ? m_alice : 424242;
            orders << AddOrder(QString("PO-%1").arg(i), QString("W%1").arg(i), i % 3, who, 100 + i);
        }
        // Every order whose id divides by 3 gets its flags and paid date set and its notes and
        // carriage made NULL. Both load paths must then read the NULLs the same way.
        Db::exec(
            "update Brevanta set OrderCompleted = 1, OrderInvoiced = 1, OrderPaid = 1, "
            "OrderPaidDate = 45000.5, OrderNotes = NULL, PackingAndCarriage = NULL where OrderID % 3 = 0");
        Db::exec(
            "update Brevanta set OrderCreationDate = 45123.25 where OrderID % 5 = 0"); // ties in the sort
        // Items go in across orders, so an order's items are not stored side by side.
        for (int round = 0; round < 3; ++round)
            for (int i = orders.size() - 1; i >= 0; i -= 1 + round)
                AddOrderItem(round, round == 1 && i % 2 ? gone : m_tv, 1 + i, 0.5 * round + i, orders[i]);
        // In the rounds above, round 0 gives every order an item. Round 1 steps by two from index
        // 11 (11, 9, …, 1); all those indexes are odd, so every round-1 item uses the product
        // deleted below. Round 2 steps by three (11, 8, 5, 2). This insert adds one more item to
        // orders[1].
        Db::exec("insert into OrderItems (BrevantaID, ProductID) values (:o, :p)",
                 {{"o", orders[1]}, {"p", m_cable}}); // NULL quantity and price
        // Items whose product is deleted must drop out of both loads, as the item count below
        // expects, since it joins Products.
        Db::exec("delete from Products where ProductID = :p", {{"p", gone}});

        // Two sort lines, so the loaded sequence has to follow whatever sort the query is given.
        for (const QString& sort : {QString("order by Brevanta.OrderCreationDate Desc"),
                                    QString("order by Brevanta.OrderDueDate")}) {
            // The same list is loaded again for the second sort line; LoadAllOrders replaces its
            // contents, as sortLineAndReloadReplaceTheList checks.
            LoadAllOrders(m_loaded, sort, {});
            QVERIFY(MessageBoxHook::shown().isEmpty());
            QStringList expectedOrder;
            // The expected sequence comes straight from the orders query run with the same sort
            // line, ties included.
            TCursor row(Queries::qryOrderDetails(sort));
            while (row.next())
                expectedOrder << row.text(row.column("OrderID"));
            QStringList loadedOrder;
            for (const TOrder* o : m_loaded)
                loadedOrder << QString::number(o->OrderID);
            QCOMPARE(loadedOrder, expectedOrder);
            // 2 orders from init plus 9 here; init's order for customer 999 is dropped as well.
            QCOMPARE(m_loaded.size(), 2 + 9); // the orders of customer 424242 are left out
            int items = 0;
            for (const TOrder* o : m_loaded) {
                // A fresh TOrder on the stack, filled by LoadOrderByID, gives the single-order
                // result to compare against.
                TOrder alone;
                LoadOrderByID(o->OrderID, &alone);
                QCOMPARE(describe(o), describe(&alone));
                items += int(o->Items.size());
            }
            // Counts items whose product, order and customer all still exist. These are exactly
            // the items either load path may show.
            QCOMPARE(items,
                     Db::count("select count(*) from OrderItems, Products, Brevanta, Customers "
                               "where OrderItems.ProductID = Products.ProductID and BrevantaID = OrderID "
                               "and Brevanta.CustomerID = Customers.CustomerID"));
            // Makes sure the comparisons above covered a real number of items.
            QVERIFY(items > 10);
        }
        // orders[1] belongs to the customer with the non-ASCII name.
        const TOrder* z = findOrder(m_loaded, orders[1]);
        QCOMPARE(z->Customer().FullName, QString::fromUtf8("Zoë Müller"));
        // The last item is the one inserted with NULL quantity and price; both read back as 0.
        QCOMPARE(z->Items.last()->Quantity, 0);
        QCOMPARE(z->Items.last()->Price, 0.0);
        // orders[0] belongs to the customer whose company is NULL, which reads back as an empty
        // text.
        QVERIFY(findOrder(m_loaded, orders[0])->Customer().CompanyName.isEmpty());
    }

    // Orders told as changed are read again all at once, in two statements however many: one changed
    // (its texts, a new item), one deleted, one new, one never stored. The list is then what a full
    // load gives, in its order.
    void refreshOfSeveralOrdersReadsThemAtOnce()
    {
        // OrderID breaks ties on creation date, so the full load and the refreshed list have one
        // defined sequence and can be compared position by position.
        const QString line = "order by Brevanta.OrderCreationDate Desc, Brevanta.OrderID";
        LoadAllOrders(m_loaded, line, {});
        Db::exec("update Brevanta set CustomerOrderNo = 'PO-A2' where OrderID = :o", {{"o", m_aliceOrder}});
        AddOrderItem(23, m_cable, 1, 4.0, m_aliceOrder);
        Db::exec("delete from Brevanta where OrderID = :o", {{"o", m_bobOrder}});
        const int added = AddOrder("PO-C", "W4", 1, m_bob, 14);
        AddOrderItem(24, m_tv, 1, 450.0, added);
        QList<int> removed;
        // StatementsSent counts statements, so the difference after the refresh is what the
        // refresh itself sent.
        const qint64 before = Db::StatementsSent();
        // The ids are one changed order, one deleted, one new and 424242, which was never stored.
        // The callback collects the orders the refresh removes.
        const TListRefresh refresh = RefreshLoadedOrders(m_loaded, {m_aliceOrder, m_bobOrder, added, 424242}, 0,
                                                         [&](TOrder* o) { removed << o->OrderID; });
        // Four ids cost two statements, so the refresh does not read order by order.
        QCOMPARE(Db::StatementsSent() - before, 2);
        QVERIFY(refresh.RowsChanged);
        // Only the deleted order is reported. The never-stored id does not count as a removal.
        QCOMPARE(removed, QList<int>{m_bobOrder});
        QList<TOrder*> full;
        LoadAllOrders(full, line, {});
        QCOMPARE(m_loaded.size(), full.size());
        for (int i = 0; i < full.size(); ++i)
            QCOMPARE(describe(m_loaded.at(i)), describe(full.at(i)));
        QCOMPARE(findOrder(m_loaded, m_aliceOrder)->Items.size(), 3);
        // full is a local list, so it is freed here; cleanup frees only m_loaded.
        FreeAllItems(full);
    }

    // The orders of a customer loaded together share its columns; an order given new ones (an edit, a
    // read of it alone) has its own, the others keep theirs, and the search follows the edit.
    void customerColumnsStaySharedUntilChanged()
    {
        // Two more orders of the same customer, so three loaded orders can share its columns.
        const int second = AddOrder("PO-A2", "W4", 1, m_alice, 0);
        const int third = AddOrder("PO-A3", "W5", 1, m_alice, 0);
        LoadAllOrders(m_loaded, QStringLiteral("order by Brevanta.OrderID"), {});
        TOrder* first = findOrder(m_loaded, m_aliceOrder);
        TOrder* other = findOrder(m_loaded, second);
        TOrder* last = findOrder(m_loaded, third);
        QVERIFY(first && other && last);
        // Same address: the orders loaded together share one customer-fields object.
        QCOMPARE(&first->Customer(), &other->Customer());
        QVERIFY(TOrderMatcher("alice o'hara").matches(*first));

        // EditCustomer gives this order its own copy; the other two still see the shared, unedited
        // fields.
        first->EditCustomer().FullName = "Alice Renamed";
        QCOMPARE(first->Customer().FullName, QString("Alice Renamed"));
        QCOMPARE(other->Customer().FullName, QString("Alice O'Hara"));
        QCOMPARE(last->Customer().FullName, QString("Alice O'Hara"));
        // The matcher reads the edited copy, so the search follows the edit.
        QVERIFY(TOrderMatcher("renamed").matches(*first));
        QVERIFY(!TOrderMatcher("alice o'hara").matches(*first));
        QVERIFY(TOrderMatcher("alice o'hara").matches(*other));

        // Changing the customer row in the database and reading one order alone gives that order
        // new fields. The third order keeps the old shared ones, and the first keeps its edit.
        Db::exec("update Customers set City = 'York' where CustomerID = :c", {{"c", m_alice}});
        LoadOrderByID(second, other);
        QCOMPARE(other->Customer().City, QString("York"));
        QVERIFY(last->Customer().City != QString("York"));
        QVERIFY(&last->Customer() != &other->Customer());
        QCOMPARE(first->Customer().FullName, QString("Alice Renamed"));
    }

    // Sorting by company puts the "Acme" order first.
    void sortLineAndReloadReplaceTheList()
    {
        LoadAllOrders(m_loaded, "order by Customers.CompanyName", {});
        QCOMPARE(m_loaded.size(), 2);
        QCOMPARE(m_loaded.at(0)->Customer().CompanyName, QString("Acme"));
        Db::exec("delete from Brevanta where OrderID = :o", {{"o", m_bobOrder}});
        // Reloading into the same list replaces its contents rather than appending, so the deleted
        // order is gone.
        LoadAllOrders(m_loaded, "order by Customers.CompanyName", {});
        QCOMPARE(m_loaded.size(), 1);
        QCOMPARE(m_loaded.at(0)->OrderID, m_aliceOrder);
    }

    void unsetDatesReadAsZero()
    {
        // This order is stored without dates; both read back as 0.0.
        const int undated = AddOrder("PO-U", "W9", 7, m_bob, 0);
        TOrder order;
        LoadOrderByID(undated, &order);
        QCOMPARE(order.OrderID, undated);
        QCOMPARE(order.OrderCreationDate, 0.0);
        QCOMPARE(order.OrderDueDate, 0.0);
    }

    void loadOrderByID()
    {
        TOrder order;
        // An id that does not exist leaves OrderID at -1 and fills no customer fields or items.
        LoadOrderByID(123456, &order);
        QCOMPARE(order.OrderID, -1);
        QVERIFY(order.Customer().FullName.isEmpty());
        QVERIFY(order.Items.isEmpty());

        LoadOrderByID(m_aliceOrder, &order);
        QCOMPARE(order.OrderID, m_aliceOrder);
        QCOMPARE(order.Items.size(), 2);
        // Set by hand, so the reload below can be seen to clear it again.
        order.ChartLoaded = true;
        // Loading again replaces the items instead of adding to them.
        LoadOrderByID(m_aliceOrder, &order);
        QCOMPARE(order.Items.size(), 2);
        QVERIFY(!order.ChartLoaded);

        // The order without a customer finds no joined row. The TOrder keeps everything it held
        // before, and no message is shown.
        LoadOrderByID(m_orphanOrder, &order);
        QCOMPARE(order.OrderID, m_aliceOrder);
        QCOMPARE(order.Items.size(), 2);
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    void updateOrderInformation()
    {
        TOrder order;
        LoadOrderByID(m_aliceOrder, &order);
        // Dates and flags are changed in memory, along with the customer order number and due
        // date; only some of these are written.
        order.OrderCreationDate = EncodeDate(2024, 1, 1);
        order.OrderCompletionDate = EncodeDate(2024, 2, 2);
        order.OrderInvoiced = true;
        order.OrderInvoicedDate = EncodeDate(2024, 2, 3);
        order.OrderPaid = true;
        order.OrderPaidDate = EncodeDate(2024, 2, 4);
        order.OrderCompleted = true;
        order.CustomerOrderNo = "changed in memory only";
        order.OrderDueDate = 1.0;
        UpdateOrderInformation(&order);
        QVERIFY(MessageBoxHook::shown().isEmpty());

        TOrder reread;
        LoadOrderByID(m_aliceOrder, &reread);
        QCOMPARE(reread.OrderCreationDate, EncodeDate(2024, 1, 1));
        QCOMPARE(reread.OrderCompletionDate, EncodeDate(2024, 2, 2));
        QVERIFY(reread.OrderInvoiced);
        QCOMPARE(reread.OrderInvoicedDate, EncodeDate(2024, 2, 3));
        QVERIFY(reread.OrderPaid);
        QCOMPARE(reread.OrderPaidDate, EncodeDate(2024, 2, 4));
        QVERIFY(reread.OrderCompleted);
        // Neither CustomerOrderNo nor OrderDueDate is written by UpdateOrderInformation; the
        // reread shows the stored values.
        QCOMPARE(reread.CustomerOrderNo, QString("PO-A"));
        QCOMPARE(reread.OrderDueDate, Now() - 2);
    }

    void updateOfDeletedOrderWritesNothing()
    {
        TOrder order;
        LoadOrderByID(m_bobOrder, &order);
        Db::exec("delete from Brevanta where OrderID = :o", {{"o", m_bobOrder}});
        // A snapshot of the whole table, so the update can be shown to neither put the deleted row
        // back nor touch any other row.
        const QVector<TRow> before = Db::select("select * from Brevanta order by OrderID");
        order.OrderPaid = true;
        UpdateOrderInformation(&order);
        QVERIFY(MessageBoxHook::shown().isEmpty());
        const QVector<TRow> after = Db::select("select * from Brevanta order by OrderID");
        QCOMPARE(after.size(), before.size());
        // Compares each row field by field through QSqlRecord.
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(after.at(i).record(), before.at(i).record());
    }

    void failuresShowTheirSentence_data()
    {
        // Each row pairs an action with the exact message text expected when its statement fails.
        QTest::addColumn<std::function<void(QList<TOrder*>&)>>("action");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("load all") << std::function<void(QList<TOrder*>&)>([](QList<TOrder*>& l) {
            LoadAllOrders(l, "order by OrderID", {});
        }) << "An Error occurred while Pellomar was loading the Order Information.";
        QTest::newRow("by id") << std::function<void(QList<TOrder*>&)>([](QList<TOrder*>&) {
            TOrder o;
            LoadOrderByID(1, &o);
            // A failed read by id leaves OrderID at -1.
            QCOMPARE(o.OrderID, -1);
        }) << "Error while obtaining Order Information by Order ID";
        QTest::newRow("update") << std::function<void(QList<TOrder*>&)>([](QList<TOrder*>&) {
            TOrder o;
            o.OrderID = 1;
            UpdateOrderInformation(&o);
        }) << "Error updating Order Information";
    }
    void failuresShowTheirSentence()
    {
        QFETCH(std::function<void(QList<TOrder*>&)>, action);
        QFETCH(QString, sentence);
        // The list is not empty when the failing load runs; cleanup frees whatever it holds
        // afterwards.
        m_loaded.append(new TOrder());
        // Disconnecting the module makes every statement fail.
        m_db->module->Disconnect();
        action(m_loaded);
        // Each failure shows one message, not one per statement.
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(MessageBoxHook::lastText(), sentence);
    }

    // On a server the items are read on a connection that opened beside the main one at Connect and
    // waited for the first load: an order another PC stored meanwhile comes with its items, and when
    // the server closed that connection while it waited the main one reads them, without a message.
    void itemsStoredBeforeTheFirstLoadAreRead_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("stored meanwhile") << false;
        QTest::newRow("waiting connection cut") << true;
    }
    void itemsStoredBeforeTheFirstLoadAreRead()
    {
        QFETCH(bool, cut);
        // The cut case only makes sense on a server, where a second connection waits.
        if (cut && !OnServer())
            QSKIP("a file has no connection waiting");
        {
            // Another PC: a connection of its own.
            QString error;
            // Opens a second named connection on the same target. If it fails, the error text
            // becomes the failure message.
            QVERIFY2(TdmOrders::Open(m_db->module->Target(), "otherPc", &error), qPrintable(error));
            QSqlDatabase other = QSqlDatabase::database("otherPc", false);
            Db::execOn(other,
                       "insert into OrderItems (BrevantaID, ProductID, Quantity, Price, StatesID) "
                       "values (:o, :p, 7, 2.25, 0)",
                       {{"o", m_bobOrder}, {"p", m_cable}});
            other.close();
        }
        // The block has ended, so the QSqlDatabase handle is destroyed before the connection is
        // removed, as Qt requires.
        QSqlDatabase::removeDatabase("otherPc");
        if (cut) {
            // The main connection and the one waiting for the load; the waiting one goes.
            QTRY_COMPARE(
                Db::count("select count(*) from pg_stat_activity where datname = current_database()"), 2);
            // Terminates every backend of this database except the test's own. A count of 1
            // confirms that only the waiting connection was cut.
            QCOMPARE(Db::count("select count(*) from (select pg_terminate_backend(pid) from pg_stat_activity "
                               "where datname = current_database() and pid <> pg_backend_pid()) cut"),
                     1);
        }
        // This first load must see the item the other connection stored, whether the waiting
        // connection or the main one reads it.
        LoadAllOrders(m_loaded, "order by Brevanta.OrderID", {});
        QVERIFY(MessageBoxHook::shown().isEmpty());
        const TOrder* b = findOrder(m_loaded, m_bobOrder);
        QVERIFY(b);
        QCOMPARE(b->Items.size(), 1);
        QCOMPARE(b->Items.at(0)->Quantity, 7);
        // C-2 is the model of the cable product the other connection used.
        QCOMPARE(b->Items.at(0)->ProductModel, QString("C-2"));
        QCOMPARE(findOrder(m_loaded, m_aliceOrder)->Items.size(), 2);
    }

    void failedItemQueryKeepsTheOrder()
    {
        // Without Products the item statement fails, while the orders are still read, as the count
        // of 2 shows.
        Db::exec("drop table Products");
        LoadAllOrders(m_loaded, "order by Brevanta.OrderID", {});
        QCOMPARE(m_loaded.size(), 2);
        // One statement reads the items of all orders: one failure, one message.
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("An Error occurred while Pellomar was loading the Order Item Information."));
        const TOrder* a = findOrder(m_loaded, m_aliceOrder);
        QVERIFY(a->Items.isEmpty());
        // An order whose items could not be read has no items and a value of 0.
        QCOMPARE(a->OrderValue, 0.0);
    }

    // One item query per order must stay cheap: it finds the items through an index, not a scan.
    void manyOrdersLoadQuickly()
    {
        // "explain query plan" is SQLite syntax, so the plan is only checked on a file database.
        if (!OnServer()) {
            QStringList plan;
            for (const TRow& row :
                 Db::select("explain query plan " + Queries::qryOrderItems, {{"P_BrevantaID", 1}}))
                plan << row.text("detail");
            // Accepts either a covering or a plain index search; a table scan fails and prints the
            // plan.
            QVERIFY2(plan.join(' ').contains(QRegularExpression("SEARCH OrderItems USING (COVERING )?INDEX")),
                     qPrintable(plan.join("; ")));
        }
        {
            // One transaction, so the 8000 inserts commit once.
            Db::Transaction t;
            for (int i = 0; i < 4000; ++i) {
                const int o = AddOrder("PO", "W", 1, m_bob, 0);
                AddOrderItem(0, m_tv, 1, 1.0, o);
            }
            t.commit();
        }
        QElapsedTimer timer;
        timer.start();
        LoadAllOrders(m_loaded, "order by Brevanta.OrderID", {});
        // 4000 orders added here plus 2 from init; init's order without a customer is not loaded.
        QCOMPARE(m_loaded.size(), 4002);
        // The whole load must finish within 5000 ms; the elapsed time is printed on failure.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed()) + " ms"));
    }

private:
    // Created in init and reset in cleanup after the loaded orders are freed.
    std::unique_ptr<TestDatabase> m_db;
    // Orders loaded by the tests, freed in cleanup.
    QList<TOrder*> m_loaded;
    int m_alice = 0, m_bob = 0, m_tv = 0, m_cable = 0;
    // Ids that init stores and tests compare against.
    int m_aliceOrder = 0, m_bobOrder = 0, m_orphanOrder = 0, m_item1 = 0;
};

QTEST_MAIN(TestOrderLoading)
#include "test_orderloading.moc"
