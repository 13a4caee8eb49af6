/*
 * Tests the record helpers that add customers, products, tasks, orders and order items, delete
 * orders, tasks and master rows, and read through cursors, read-ahead and stored-text cleaning,
 * each against a fresh test database. init clears captured message boxes, pins Now() and creates a
 * TestDatabase; cleanup destroys it before clearing the clock override, so every slot starts with
 * the same tables and a known time. The anonymous-namespace helpers count rows, fetch one row by
 * key, build a customer, and install delete triggers that log each removed key into a temp table,
 * so the delete tests count what the database itself removed. Failures are provoked by
 * disconnecting the module, refusing writes or dropping a table, and the resulting message boxes
 * are read back through MessageBoxHook.
 */
#include "TestSupport.h"
#include "core/DateTimeUtils.h"
#include "core/StoredText.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "masters/uCustomerRecords.h"
#include "masters/uProductRecords.h"
#include "orders/uClasses.h"
#include "orders/uOrderRecords.h"

#include <QtTest>
#include <functional>

namespace {

// Runs a statement and returns the first column of its first row as an int. Callers use it both
// for count(*) and to read one integer value, as the delete test's remove lambda does for
// MasterStatesID.
int countRows(const QString& sql, const TParams& params = {})
{
    QSqlQuery q = Db::exec(sql, params);
    // A statement that yields no row gives -1, so a missing row can be told apart from a count of
    // zero.
    return q.next() ? q.value(0).toInt() : -1;
}

// The table and key column are pasted into the SQL text and only the key value is bound.
// rows.value(0) gives a default TRow when nothing matches, so a missing row makes the later
// comparisons fail instead of crashing.
TRow rowOf(const QString& table, const QString& keyColumn, int key)
{
    const QVector<TRow> rows =
        Db::select("select * from " + table + " where " + keyColumn + " = :k", {{"k", key}});
    return rows.value(0);
}

// The salutation and email are fixed so that apostropheRoundTrips can match all four parameters of
// the find-new-customer query.
TCustomerFields customer(const QString& fullName, const QString& company)
{
    TCustomerFields c;
    c.FullName = fullName;
    c.Salutation = QStringLiteral("Pat");
    c.CompanyName = company;
    c.EmailAddress = QStringLiteral("pat@example.com");
    return c;
}

// Rows deleted per table, counted by the database itself.
void logDeletes()
{
    // One log row per deleted row: the table name and the value of that row's key column.
    Db::exec(QStringLiteral("create temp table DeleteLog (TableName text, KeyValue integer)"));
    // On the server a plpgsql trigger function is needed. It reads the key by column name from the
    // deleted row through to_jsonb, because the column is passed in as a trigger argument.
    // Elsewhere a temp trigger inserts old.<key> directly.
    if (OnServer())
        Db::exec(QStringLiteral("create function log_delete() returns trigger language plpgsql as $$ begin "
                                "insert into DeleteLog values (tg_argv[0], (to_jsonb(old)->>tg_argv[1])::integer); "
                                "return old; end $$"));
    // The four tables an order delete can touch, each with its key column. On the server the
    // column name is lowercased because PostgreSQL folds unquoted identifiers, so the JSON keys of
    // old are lowercase.
    for (const auto& t : {std::pair<const char*, const char*>{"Brevanta", "OrderID"},
                          {"States", "StateID"},
                          {"OrderItems", "OrderItemsID"},
                          {"Tasks", "TaskID"}})
        Db::exec(OnServer() ? QString("create trigger log%1 after delete on %1 for each row execute function "
                                      "log_delete('%1', '%2')")
                                  .arg(t.first, QString(t.second).toLower())
                            : QString("create temp trigger log%1 after delete on %1 begin insert into DeleteLog "
                                      "values ('%1', old.%2); end")
                                  .arg(t.first, t.second));
}

// Only meaningful after logDeletes has run in the same test. Before that, DeleteLog does not
// exist.
int deletedFrom(const QString& table)
{
    return countRows(QStringLiteral("select count(*) from DeleteLog where TableName = :t"), {{"t", table}});
}

// Makes every later delete on the table fail until AllowWrites is called for it, which is how the
// failure paths are reached.
void failDeletesOn(const QString& table)
{
    RefuseWrites(table, "delete");
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    // Clearing the hook first means shown() and lastText() report only what this test caused.
    void init()
    {
        MessageBoxHook::clear();
        // Now() is pinned to midday (the 0.5 is half a day) of a fixed date, so stored creation
        // and edit dates and the order-date offsets can be compared exactly with Now().
        SetNowOverride(EncodeDate(2024, 3, 10) + 0.5);
        m_db = std::make_unique<TestDatabase>();
    }
    void cleanup()
    {
        // The database is released before the clock override is cleared, the reverse of init.
        m_db.reset();
        SetNowOverride(0);
    }

    // Two customers that differ only in their notes get two rows. Nothing merges equal names, and
    // both rows get the pinned Now() as creation and edit date.
    void equalCustomersEachGetTheirOwnRow()
    {
        TCustomerFields first = customer("Pat Doyle", "Doyle Ltd");
        first.Notes = QStringLiteral("first");
        TCustomerFields second = first;
        second.Notes = QStringLiteral("second");
        const int k1 = AddCustomer(first);
        const int k2 = AddCustomer(second);
        QVERIFY(k1 > 0);
        // Keys are expected to rise with each insert, and the second customer's notes must land on
        // the second key.
        QVERIFY(k2 > k1);
        QCOMPARE(rowOf("Customers", "CustomerID", k1).text("Notes"), QString("first"));
        QCOMPARE(rowOf("Customers", "CustomerID", k2).text("Notes"), QString("second"));
        QCOMPARE(rowOf("Customers", "CustomerID", k2).number("CreationDate"), Now());
        QCOMPARE(rowOf("Customers", "CustomerID", k2).number("EditDate"), Now());
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    // A cursor finds its columns without asking the server for their tables, and still reads every row
    // in order with its values, and its size; on the server a text of two statements reads both results.
    void cursorReadsEveryRowAfterItsColumns()
    {
        // The first key is kept so that the read IDs can be printed relative to it (0, 1, 2),
        // whatever the key sequence starts at.
        const int first = AddProduct("Lamp", "L-1", 0, 5.0);
        AddProduct("Lamp", "L-2", 0, 7.5);
        AddProduct("Cable", "C-3", 0, 0.25);
        const QString products = "select ProductID, ProductModel, Price from Products order by ProductID";
        const auto readProducts = [&](TCursor& row) {
            const int id = row.column("ProductID"), model = row.column("ProductModel"),
                      price = row.column("Price");
            // A name that is not among the result's columns gives -1.
            QCOMPARE(row.column("Nothing"), -1);
            QStringList read;
            while (row.next())
                read << QStringLiteral("%1 %2 %3")
                            .arg(row.integer(id) - first)
                            .arg(row.text(model))
                            .arg(row.number(price));
            // QString::arg(double) prints 5.0 as "5" and 7.5 as "7.5", which is why the expected
            // strings drop the trailing zero.
            QCOMPARE(read, QStringList({"0 L-1 5", "1 L-2 7.5", "2 C-3 0.25"}));
        };
        {
            TCursor row(products);
            // The row count is checked only on the server; the local database's size is not
            // asserted.
            if (OnServer())
                QCOMPARE(row.size(), 3);
            readProducts(row);
            // A text of a single statement has no further result set.
            QVERIFY(!row.nextResult());
        }
        if (!OnServer())
            return;
        // Two statements separated by ";\n". The first counts products priced above 1: 5.0 and 7.5
        // qualify and 0.25 does not, giving 2. The second is the ordered product read.
        TCursor both("select count(*) as n from Products where Price > :p;\n" + products, {{"p", 1}});
        QVERIFY(both.next());
        QCOMPARE(both.integer(both.column("n")), 2);
        // The count result ends after its single row, and nextResult then moves to the product
        // rows, whose size is 3.
        QVERIFY(!both.next());
        QVERIFY(both.nextResult());
        QCOMPARE(both.size(), 3);
        readProducts(both);
        QVERIFY(!both.nextResult());
        // A failing second statement is told.
        TCursor failing("select 1;\nselect * from NoSuchTable");
        // The error of the second statement surfaces only when nextResult moves to it, as a
        // DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, failing.nextResult());
    }

    // Rows read ahead are what the cursor would read itself, and only for the moment: a statement run
    // in between, or the event loop running, has the later readers read what is stored then.
    void readAheadRowsAreNeverStale()
    {
        const int lamp = AddProduct("Lamp", "L-1", 0, 5.0);
        AddProduct("Cable", "C-3", 0, 0.25);
        const TStatement price{"select Price from Products where ProductID = :p", {{"p", lamp}}};
        // The tag value holds an apostrophe, so the read-ahead path must bind it rather than paste
        // it into the text.
        const TStatement count{"select count(*) as n, :tag as tag from Products", {{"tag", "it's"}}};
        const auto priceNow = [&] {
            TCursor row(price);
            return row.next() ? row.number(row.column("Price")) : -1.0;
        };
        // Both statements are read ahead. The count cursor must then give exactly what a direct
        // read would: two rows counted and the tag unchanged.
        Db::ReadAhead({price, count});
        {
            TCursor both(count);
            QVERIFY(both.next());
            QCOMPARE(both.integer(both.column("n")), 2);
            QCOMPARE(both.text(both.column("tag")), QString("it's"));
            QVERIFY(!both.next());
        }
        // The price statement, also read ahead, still gives the stored 5.0.
        QCOMPARE(priceNow(), 5.0);

        Db::ReadAhead({price, count});
        // A statement run between the read-ahead and the cursor must drop the read-ahead rows, so
        // the cursor sees 6.
        Db::exec("update Products set Price = 6 where ProductID = :p", {{"p", lamp}});
        QCOMPARE(priceNow(), 6.0);

        Db::ReadAhead({price});
        {
            // Another PC's store, seen once the event loop has run.
            QString error;
            // A second connection named "otherPc" is opened on the same target. The block makes
            // sure its QSqlQuery is destroyed before removeDatabase, which Qt expects of a
            // connection being removed.
            QVERIFY2(TdmOrders::Open(m_db->module->Target(), "otherPc", &error), qPrintable(error));
            QSqlQuery other(QSqlDatabase::database("otherPc", false));
            QVERIFY(
                other.exec(QStringLiteral("update Products set Price = 7 where ProductID = %1").arg(lamp)));
        }
        QSqlDatabase::removeDatabase("otherPc");
        // Running the event loop is what makes later readers see the other connection's 7 instead
        // of the 5 read ahead.
        QCoreApplication::processEvents();
        QCOMPARE(priceNow(), 7.0);
    }

    void customerColumnsAndCut()
    {
        TCustomerFields c;
        QStringList expected;
        // The pointer array and the column list must stay in the same order. Each field gets
        // "<column>-value", so a value stored in the wrong column shows up in the comparison loop.
        QString* fields[] = {&c.FullName,      &c.Salutation, &c.CompanyName, &c.EmailAddress, &c.Title,
                             &c.FirstName,     &c.LastName,   &c.Address1,    &c.Address2,     &c.Address3,
                             &c.City,          &c.PostalCode, &c.Region,      &c.Country,      &c.WorkPhone,
                             &c.WorkExtension, &c.HomePhone,  &c.MobilePhone, &c.FaxNumber,    &c.WebSite,
                             &c.SpouseName,    &c.Hometown,   &c.Notes};
        const QStringList columns{"FullName",      "Salutation", "CompanyName", "EmailAddress", "Title",
                                  "FirstName",     "LastName",   "Address1",    "Address2",     "Address3",
                                  "City",          "PostalCode", "Region",      "Country",      "WorkPhone",
                                  "WorkExtension", "HomePhone",  "MobilePhone", "FaxNumber",    "WebSite",
                                  "SpouseName",    "Hometown",   "Notes"};
        for (int i = 0; i < columns.size(); ++i)
            *fields[i] = columns.at(i) + "-value";
        // Two values longer than 255 characters. Every stored text is expected to be its first 255
        // characters, which leaves the short values unchanged.
        c.Notes = QString(300, 'n');
        c.FullName = QString(256, 'f');
        const TRow row = rowOf("Customers", "CustomerID", AddCustomer(c));
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(row.text(columns.at(i)), fields[i]->left(255));
        QCOMPARE(row.text("FullName").size(), 255);
        QCOMPARE(row.text("Notes").size(), 255);
    }

    // For each input, oneLine is the expected Clean(text, false) and lines the expected
    // Clean(text, true).
    void storedTextClean_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oneLine");
        QTest::addColumn<QString>("lines");
        const QChar nul(0);
        QTest::newRow("plain") << "Ann O'Neill"
                               << "Ann O'Neill"
                               << "Ann O'Neill";
        QTest::newRow("NUL") << "a" + QString(nul) + "b" + QString(nul) << "ab"
                             << "ab";
        // \x01, ESC, DEL, U+0085 and U+2028 are removed in both modes. The printable "[2J" left
        // after ESC stays.
        QTest::newRow("other controls") << "a\x01\x1b[2Jb\x7f" + QString(QChar(0x85)) + QChar(0x2028) + "c"
                                        << "a[2Jbc"
                                        << "a[2Jbc";
        // In one-line mode each of \r\n, \r, \n and \t becomes a single space. With lines allowed
        // they are all kept.
        QTest::newRow("line breaks") << "ann@x.example\r\nBcc: y@z\rC\nD\tE"
                                     << "ann@x.example Bcc: y@z C D E"
                                     << "ann@x.example\r\nBcc: y@z\rC\nD\tE";
        // Non-Latin letters and the non-breaking space are kept in both modes.
        QTest::newRow("other scripts stay") << "Zoë 東京 \u00a0x"
                                            << "Zoë 東京 \u00a0x"
                                            << "Zoë 東京 \u00a0x";
    }
    void storedTextClean()
    {
        QFETCH(QString, text);
        QFETCH(QString, oneLine);
        QFETCH(QString, lines);
        QCOMPARE(StoredText::Clean(text, false), oneLine);
        QCOMPARE(StoredText::Clean(text, true), lines);
        // ForColumn decides the mode by column: EmailAddress is cleaned as one line, while Notes
        // keeps its line breaks and tabs.
        QCOMPARE(StoredText::ForColumn("EmailAddress", text), oneLine);
        QCOMPARE(StoredText::ForColumn("Notes", text), lines);
    }

    // However a value reaches the database (the customer windows' insert and update, a statement of
    // its own) it keeps no NUL or other control character, and a name or address no line break.
    void controlCharactersNeverStored()
    {
        // Three write paths are checked in turn: the customer windows' insert, their update, and a
        // plain Db::exec statement.
        const QString nul(QChar(0));
        TOrder carrier;
        // The NUL and \x01 are removed, leaving "Ann Lee".
        carrier.EditCustomer().FullName = "Ann" + nul + " Lee\x01";
        carrier.EditCustomer().EmailAddress = "ann@x.example\r\nBcc: evil@y.example";
        carrier.EditCustomer().Notes = "one\r\n\ttwo" + nul;
        const int key = InsertCustomerFrom(carrier);
        TRow row = rowOf("Customers", "CustomerID", key);
        QCOMPARE(row.text("FullName"), QString("Ann Lee"));
        QCOMPARE(row.text("EmailAddress"), QString("ann@x.example Bcc: evil@y.example"));
        // Notes keeps its CRLF and tab and loses only the NUL.
        QCOMPARE(row.text("Notes"), QString("one\r\n\ttwo"));

        carrier.EditCustomer().CompanyName = "Bolt\nand" + nul + " Co";
        UpdateCustomerFrom(key, 0, carrier);
        QCOMPARE(rowOf("Customers", "CustomerID", key).text("CompanyName"), QString("Bolt and Co"));

        // A statement of its own, bypassing the customer helpers, is cleaned the same way.
        Db::exec("update Customers set Salutation = :s where CustomerID = :c",
                 {{"s", "Dear" + nul + " Ann\x1b"}, {"c", key}});
        QCOMPARE(rowOf("Customers", "CustomerID", key).text("Salutation"), QString("Dear Ann"));
        // Looking for a value cleans it the same way, so what was stored is found.
        QCOMPARE(Db::select("select CustomerID from Customers where FullName = :f", {{"f", carrier.Customer().FullName}})
                     .size(),
                 1);
    }

    // Apostrophes and an accented letter must survive storage and be found again through bound
    // parameters.
    void apostropheRoundTrips()
    {
        const int key = AddCustomer(customer("Seán O'Neill", "O'Neill's Bakery"));
        QVERIFY(key > 0);
        const QVector<TRow> found =
            Db::select(Queries::qryFindNewCustomer, {{"P_FullName", "Seán O'Neill"},
                                                     {"P_Salutation", "Pat"},
                                                     {"P_CompanyName", "O'Neill's Bakery"},
                                                     {"P_EmailAddress", "pat@example.com"}});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).integer("CustomerID"), key);
        // qryCompanies takes a LIKE pattern, so "O'N%" matches the bakery by its prefix.
        const QVector<TRow> companies = Db::select(Queries::qryCompanies, {{"p_name", "O'N%"}});
        QCOMPARE(companies.size(), 1);
        QCOMPARE(companies.at(0).text("CompanyName"), QString("O'Neill's Bakery"));
    }

    void productTaskAndItemColumns()
    {
        // A 260-character category is cut to 255; the model keeps its quotes.
        const int product = AddProduct(QString(260, 'c'), "Model 'X'", 7, 12.5);
        const TRow p = rowOf("Products", "ProductID", product);
        QCOMPARE(p.text("ProductCategory"), QString(255, 'c'));
        QCOMPARE(p.text("ProductModel"), QString("Model 'X'"));
        QCOMPARE(p.integer("DefaultStateID"), 7);
        QCOMPARE(p.number("Price"), 12.5);

        const int task = AddTask("Ring back", true, 42);
        const TRow t = rowOf("Tasks", "TaskID", task);
        QCOMPARE(t.integer("OrderID"), 42);
        QCOMPARE(t.text("TaskShort"), QString("Ring back"));
        QCOMPARE(t.text("TaskLong"), QString(""));
        // TaskLong is stored as an empty string, not null.
        QVERIFY(!countRows("select count(*) from Tasks where TaskLong is null"));
        QCOMPARE(t.boolean("Completed"), true);
        QCOMPARE(t.number("CreatedDate"), Now());
        // Completed is set, yet CompletedDate stays 0.
        QCOMPARE(t.number("CompletedDate"), 0.0);

        // Arguments in the order the asserts read them: chart (StatesID), product, quantity, price
        // and order (BrevantaID).
        const int item = AddOrderItem(3, product, 4, 19.99, 9);
        const TRow i = rowOf("OrderItems", "OrderItemsID", item);
        QCOMPARE(i.integer("StatesID"), 3);
        QCOMPARE(i.integer("ProductID"), product);
        QCOMPARE(i.integer("Quantity"), 4);
        QCOMPARE(i.number("Price"), 19.99);
        QCOMPARE(i.integer("BrevantaID"), 9);
        // An identical second item gets its own, larger key.
        QVERIFY(AddOrderItem(3, product, 4, 19.99, 9) > item);
    }

    void addOrderDateKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("datesSet");
        QTest::addColumn<double>("createdOffset");
        QTest::addColumn<double>("dueOffset");
        // Kind 0 sets the creation date 40 days and the due date 2 days before Now(); kind 1 sets
        // 5 days before and 25 days after.
        QTest::newRow("overdue") << 0 << true << -40.0 << -2.0;
        QTest::newRow("due in 25 days") << 1 << true << -5.0 << 25.0;
        // Any other kind, here 2 and -1, leaves both dates null.
        QTest::newRow("kind 2") << 2 << false << 0.0 << 0.0;
        QTest::newRow("kind -1") << -1 << false << 0.0 << 0.0;
    }
    void addOrderDateKinds()
    {
        QFETCH(int, kind);
        QFETCH(bool, datesSet);
        QFETCH(double, createdOffset);
        QFETCH(double, dueOffset);
        // AddOrder takes the customer's order number, the internal number, the date kind, the
        // customer key and the chart key.
        const int key = AddOrder("PO-1", "W0001", kind, 5, 6);
        QVERIFY(key > 0);
        const TRow row = rowOf("Brevanta", "OrderID", key);
        const int nullDates = countRows("select count(*) from Brevanta where OrderID = :k and "
                                        "OrderCreationDate is null and OrderDueDate is null",
                                        {{"k", key}});
        // When dates are set, neither may be null; otherwise exactly this row must have both null.
        QCOMPARE(nullDates, datesSet ? 0 : 1);
        if (datesSet) {
            QCOMPARE(row.number("OrderCreationDate"), Now() + createdOffset);
            QCOMPARE(row.number("OrderDueDate"), Now() + dueOffset);
        }
        QCOMPARE(row.integer("CustomerID"), 5);
        QCOMPARE(row.integer("MasterStatesID"), 6);
        QCOMPARE(row.text("CustomerOrderNo"), QString("PO-1"));
        QCOMPARE(row.text("InternalOrderNo"), QString("W0001"));
        // A new order counts one item before any item is added.
        QCOMPARE(row.integer("ItemsCount"), 1);
        // Every flag, date and amount not given to AddOrder is stored as 0, and the courier and
        // tracking fields as empty strings.
        for (const char* zero :
             {"OrderCompletionDate", "OrderAckDate", "OrderInvoicedDate", "OrderPaidDate",
              "PackingAndCarriage", "OrderCompleted", "OrderAcknowledged", "OrderInvoiced", "OrderPaid"})
            QVERIFY2(
                countRows(QString("select count(*) from Brevanta where OrderID = :k and %1 = 0").arg(zero),
                          {{"k", key}}) == 1,
                zero);
        QVERIFY(countRows("select count(*) from Brevanta where OrderID = :k and DeliveryCourier = '' and "
                          "TrackingNumber = ''",
                          {{"k", key}}) == 1);
    }

    void addFailuresReportTheirSentence_data()
    {
        // Each row wraps one add helper with the sentence its failure must show.
        QTest::addColumn<std::function<int()>>("add");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("customer") << std::function<int()>([] { return AddCustomer(customer("A", "B")); })
                                  << "An Error occurred while adding the New Customer.";
        QTest::newRow("product") << std::function<int()>([] { return AddProduct("A", "B", 0, 1); })
                                 << "An Error occurred while adding the New Product.";
        QTest::newRow("task") << std::function<int()>([] { return AddTask("A", false, 1); })
                              << "An Error occurred while adding the New Task.";
        QTest::newRow("order") << std::function<int()>([] { return AddOrder("A", "B", 0, 1, 1); })
                               << "An Error occurred while adding the New Order.";
        QTest::newRow("item") << std::function<int()>([] { return AddOrderItem(1, 1, 1, 1, 1); })
                              << "An Error occurred while adding the New Order Item.";
    }
    void addFailuresReportTheirSentence()
    {
        QFETCH(std::function<int()>, add);
        QFETCH(QString, sentence);
        // With the module disconnected, each add is expected to return 0 and show exactly one
        // message box with its sentence.
        m_db->module->Disconnect();
        QCOMPARE(add(), 0);
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QCOMPARE(MessageBoxHook::lastText(), sentence);
    }

    void deleteOrderWithThreeItems()
    {
        // The master order's chart is 100 with item charts 101 to 103; the other order's chart is
        // 200 with item chart 201.
        const int customerID = AddCustomer(customer("Pat", "Co"));
        const int master = AddOrder("PO", "W1", 1, customerID, 100);
        const int other = AddOrder("PO2", "W2", 1, customerID, 200);
        // The chart rows are inserted with explicit keys so that the item and order charts can be
        // named.
        for (int chart : {100, 101, 102, 103, 200, 201})
            Db::exec("insert into States (StateID, State1Text) values (:k, 'x')", {{"k", chart}});
        for (int chart : {101, 102, 103})
            AddOrderItem(chart, 1, 1, 1.0, master);
        AddOrderItem(201, 1, 1, 1.0, other);
        AddTask("memo", false, master);
        AddTask("memo 2", false, master);

        QList<TOrder*> loaded;
        // The other order is listed first, so the target is at index 1 and removing it is more
        // than dropping the head of the list.
        for (int id : {other, master}) {
            auto* order = new TOrder();
            order->OrderID = id;
            order->MasterStatesID = id == master ? 100 : 200;
            loaded.append(order);
        }
        TOrder* target = loaded.at(1);
        // The target's items mirror the stored rows, including each item's chart key, which is how
        // the delete reaches the item charts.
        const QVector<TRow> items = Db::select(
            "select * from OrderItems where BrevantaID = :b order by OrderItemsID", {{"b", master}});
        for (const TRow& row : items) {
            TOrderItem* item = target->AddItem();
            item->OrderItemsID = row.integer("OrderItemsID");
            item->StatesID = row.integer("StatesID");
        }
        // The triggers are installed after all setup inserts, so only the delete's own removals
        // are logged.
        logDeletes();
        QVERIFY(DeleteOrder(target, loaded));
        QCOMPARE(deletedFrom("Brevanta"), 1);
        // Four chart rows: the order's 100 and its items' 101, 102 and 103.
        QCOMPARE(deletedFrom("States"), 4);
        QCOMPARE(deletedFrom("OrderItems"), 3);
        // Its memos go with it: they would never be shown again.
        QCOMPARE(deletedFrom("Tasks"), 2);
        QCOMPARE(countRows("select count(*) from Tasks"), 0);
        // The other order's chart and item chart, 200 and 201, are kept.
        QCOMPARE(countRows("select count(*) from States where StateID in (200, 201)"), 2);
        QCOMPARE(countRows("select count(*) from OrderItems where BrevantaID = :o", {{"o", other}}), 1);
        // The deleted order leaves the loaded list; the other order remains and is freed by
        // FreeAllItems.
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.at(0)->OrderID, other);
        QVERIFY(MessageBoxHook::shown().isEmpty());
        FreeAllItems(loaded);
    }

    // A chart row another order, an item of another order or a product's default still points at
    // stays; the order delete that frees it takes it.
    void deleteOrderKeepsAChartStillInUse_data()
    {
        QTest::addColumn<QString>("sharer");
        QTest::newRow("another order") << "order";
        QTest::newRow("an item of another order") << "item";
        QTest::newRow("a product's default") << "product";
    }
    void deleteOrderKeepsAChartStillInUse()
    {
        QFETCH(QString, sharer);
        const int customerID = AddCustomer(customer("Pat", "Co"));
        // The shared chart is made completed, so the later check proves the surviving row is
        // untouched, not recreated.
        const int chart = Db::insert("States", {{"State1Text", "Shared"}, {"State1Completed", 1}});
        const int first = AddOrder("PO", "W1", 1, customerID, chart);
        AddOrderItem(chart, 1, 1, 1.0, first);
        int other = 0;
        if (sharer == "order")
            other = AddOrder("PO2", "W2", 1, customerID, chart);
        else if (sharer == "item")
            AddOrderItem(chart, 1, 1, 1.0, other = AddOrder("PO2", "W2", 1, customerID, 0));
        else
            AddProduct("Cat", "Model", chart, 1.0);
        // Each call builds a one-order list and reads the order's chart key from the database.
        // countRows returns that first column, not a count.
        const auto remove = [](int orderID) {
            QList<TOrder*> loaded{new TOrder()};
            loaded.first()->OrderID = orderID;
            loaded.first()->MasterStatesID =
                countRows("select MasterStatesID from Brevanta where OrderID = :o", {{"o", orderID}});
            const bool deleted = DeleteOrder(loaded.first(), loaded);
            FreeAllItems(loaded);
            return deleted;
        };
        QVERIFY(remove(first));
        QCOMPARE(countRows("select count(*) from States where StateID = :s and State1Completed = 1",
                           {{"s", chart}}),
                 1);
        // Only the order and item cases set other. Deleting the last user then removes the chart,
        // leaving States empty. In the product case the chart stays, still held by the product's
        // default.
        if (other) {
            QVERIFY(remove(other));
            QCOMPARE(countRows("select count(*) from States"), 0);
        }
        QVERIFY(MessageBoxHook::shown().isEmpty());
    }

    void deleteOrderFailureChangesNothing()
    {
        const int customerID = AddCustomer(customer("Pat", "Co"));
        const int orderID = AddOrder("PO", "W1", 1, customerID, 0);
        const int itemID = AddOrderItem(0, 1, 1, 1.0, orderID);
        auto* order = new TOrder();
        order->OrderID = orderID;
        order->AddItem()->OrderItemsID = itemID;
        QList<TOrder*> loaded{order};
        // The order row's delete is refused by nothing; the failure comes from the item delete,
        // and the order row must still be there afterwards.
        failDeletesOn("OrderItems");
        QVERIFY(!DeleteOrder(order, loaded));
        QCOMPARE(MessageBoxHook::lastText(), QString("An error occurred while Deleting the Order."));
        // The order row is still present and the list unchanged, so nothing of the delete is kept.
        QCOMPARE(countRows("select count(*) from Brevanta"), 1);
        QCOMPARE(loaded.size(), 1);
        FreeAllItems(loaded);
    }

    void deleteOrderNotInListIsKeptByCaller()
    {
        // Customer 1 and chart 0 need no rows of their own here.
        const int orderID = AddOrder("PO", "W1", 1, 1, 0);
        TOrder order;
        order.OrderID = orderID;
        QList<TOrder*> loaded;
        // An order absent from the list is still deleted from the database, and the caller's
        // object is left as it was.
        QVERIFY(DeleteOrder(&order, loaded));
        QCOMPARE(countRows("select count(*) from Brevanta"), 0);
        QCOMPARE(order.OrderID, orderID);
    }

    void deleteTask()
    {
        const int keep = AddTask("keep", false, 1);
        const int gone = AddTask("gone", false, 1);
        QVERIFY(DeleteTask(gone));
        QCOMPARE(countRows("select count(*) from Tasks"), 1);
        QVERIFY(rowOf("Tasks", "TaskID", keep).has("TaskShort"));
        // After disconnecting, deleting the remaining task fails and reports its message.
        m_db->module->Disconnect();
        QVERIFY(!DeleteTask(keep));
        QCOMPARE(MessageBoxHook::lastText(), QString("An error occurred while deleting the Task"));
    }

    void deleteMasterNotInUse_data()
    {
        QTest::addColumn<bool>("customers");
        QTest::newRow("customer") << true;
        QTest::newRow("product") << false;
    }
    void deleteMasterNotInUse()
    {
        QFETCH(bool, customers);
        const QString table = customers ? "Customers" : "Products";
        const QString key = customers ? "CustomerID" : "ProductID";
        // The same steps run for customers or products, chosen by the data row.
        auto add = [&] {
            return customers ? AddCustomer(customer("Pat", "Co")) : AddProduct("TV", "X", 0, 1);
        };
        auto remove = [&](int id) {
            return customers ? DeleteCustomerNotInUse(id) : DeleteProductNotInUse(id);
        };
        const QString checkFailed =
            customers ? "An error occured while attempting to check if the Customer was being used."
                      : "An error occured while attempting to check if the Product was in use.";
        const QString deleteFailed = customers ? "An error occurred while deleting the Customer"
                                               : "An error occurred while deleting the Product";

        const int used = add();
        const int unused = add();
        // A customer is in use through an order and a product through an order item, so the check
        // reads Brevanta or OrderItems respectively.
        if (customers)
            AddOrder("PO", "W1", 1, used, 0);
        else
            AddOrderItem(0, used, 1, 1.0, 1);

        // An in-use row is kept and reported as InUse without any message box.
        QCOMPARE(remove(used), TDeleteOutcome::InUse);
        QCOMPARE(countRows("select count(*) from " + table + " where " + key + " = :k", {{"k", used}}), 1);
        QVERIFY(MessageBoxHook::shown().isEmpty());

        // The refused delete of the unused row gives DeleteFailed with its message; AllowWrites
        // then lifts the refusal.
        failDeletesOn(table);
        QCOMPARE(remove(unused), TDeleteOutcome::DeleteFailed);
        QCOMPARE(MessageBoxHook::lastText(), deleteFailed);
        AllowWrites(table, "delete");

        // With writes allowed the unused row is deleted, leaving only the used one.
        QCOMPARE(remove(unused), TDeleteOutcome::Deleted);
        QCOMPARE(countRows("select count(*) from " + table), 1);

        MessageBoxHook::clear();
        // Dropping the table the in-use check reads makes the check itself fail. The outcome is
        // CheckFailed and the row stays.
        Db::exec(customers ? "drop table Brevanta" : "drop table OrderItems");
        QCOMPARE(remove(used), TDeleteOutcome::CheckFailed);
        QCOMPARE(MessageBoxHook::lastText(), checkFailed);
        QCOMPARE(countRows("select count(*) from " + table), 1);
    }

private:
    // Created anew in init and released in cleanup; the disconnect tests reach the connection
    // through its module.
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(TestRecords)
#include "test_records.moc"
