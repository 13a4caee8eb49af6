/*
 * Tests the order-entry path: reading typed prices and counter text, building the completion
 * summary, storing an order with its customer, products and state charts, and the four wizard
 * dialogs driven from the main window. Before each test function, init makes a fresh TestDatabase
 * and clears the message-box hook, so recorded texts and queued answers belong to that test alone.
 * Helpers build a TOrder the way the wizard would. ModalScript handlers, keyed by dialog object
 * name, fill each modal step in turn. Per-table row counts taken before and after prove that
 * cancelled or failed stores write nothing.
 */
#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "core/HtmlItemDelegate.h"
#include "core/Prices.h"
#include "core/Settings.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uAddASubItem.h"
#include "entry/uCompleteOrder.h"
#include "entry/uLookupList.h"
#include "entry/uMainAddAnOrder.h"
#include "entry/uOrderStoring.h"
#include "entry/uSetupProcessChart.h"
#include "masters/uExtraCustomerDetails.h"
#include "masters/uProductRecords.h"
#include "orders/uClasses.h"
#include "orders/uOrderLoading.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Counts the rows of one table. The name goes straight into the SQL text, so callers pass either
// literals or names from Schema::tableNames().
int rows(const QString& table)
{
    return Db::count("select count(*) from " + table);
}

// An order as the wizard holds it before storing: names, numbers, a chart of two stages, items.
void fillOrder(TOrder& order, const QString& fullName, const QString& company)
{
    order.EditCustomer().FullName = fullName;
    order.EditCustomer().CompanyName = company;
    order.EditCustomer().Salutation = "Dear Zoë";
    order.EditCustomer().EmailAddress = "zoe@example.com";
    order.CustomerOrderNo = "PO-77";
    order.InternalOrderNo = "W00007";
    // Due fourteen days out; storesANewOrder passes this date to LoadFromStates when reading the
    // stored chart back.
    order.OrderDueDate = Now() + 14;
    // The first stage has an e-mail text with a placeholder and the second has none, so reloading
    // can be checked stage by stage on EmailText and EmailPrompt.
    order.Chart()->AddStage("Acknowledge", false, 0, 0, "Thanks [SALUTATION]", true, false, false, true);
    order.Chart()->AddStage("Dispatch", false, 0, 0, "", false, false, false, false);
}

// Appends an item through TOrder::AddItem and fills it as a user would. OrderItemsID starts at 0
// and the store replaces it with the database's key, which serverStoresANewOrderAtOnce compares
// after reloading.
TOrderItem* addItem(TOrder& order, const QString& category, const QString& model, int quantity, double price)
{
    TOrderItem* item = order.AddItem();
    item->OrderItemsID = 0;
    item->ProductCategory = category;
    item->ProductModel = model;
    item->Quantity = quantity;
    item->Price = price;
    return item;
}

// Builds the summary with a dollar symbol and throwaway row vectors, for tests that need only the
// flags and name lists it returns.
TCompletionSummary summaryOf(const TOrder& order)
{
    QVector<TSummaryRow> customers, products;
    return BuildNewOrderSummary(order, "$", customers, products);
}

// Settings for the main-window fixture: no tutorial or tips pop up over the wizard, and the next
// internal number is 41. The wizard therefore proposes W00041, and after storing it the settings
// hold 42.
const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n"
                          "[Order Settings]\r\nNextInternalOrderNo=41\r\n";

// Step 1 handler: types company, name, salutation and customer order number, then presses Next.
// Every wizard test stores under PO-NEW-1, which the later queries look up.
void typeCustomer(QDialog* d, const QString& company, const QString& name)
{
    auto* step = static_cast<TfrmMainAddAnOrder*>(d);
    step->edCompany->setText(company);
    step->edFullName->setText(name);
    step->edSalutation->setText("Dear Zoë");
    step->edCustomersOrderNumber->setText("PO-NEW-1");
    step->btnNext->click();
}

// Step 2 handler: adds two items of one category, each with quantity 2, then presses Next. The
// second model is stored nowhere, so storing must create a product for it. The pairs hold plain
// char strings, hence fromLatin1.
void addItems(QDialog* d)
{
    auto* step = static_cast<TfrmAddASubItem*>(d);
    for (const auto& entry :
         {std::make_pair("Panasonic PKX-400", "399"), std::make_pair("Brand New 9", "12.50")}) {
        step->edProductName->setText("Television");
        step->edProductModel->setText(QString::fromLatin1(entry.first));
        step->edProductPrice->setText(QString::fromLatin1(entry.second));
        step->edProductQuantity->setText("2");
        step->elbtnAddNewSubitem->click();
    }
    step->btnNext->click();
}

// Step 3 handler: accepts the proposed process chart by pressing Next, found by object name.
void nextPage(QDialog* d)
{
    d->findChild<QPushButton*>("btnNext")->click();
}

// Picks a company and then its first full name from step 1's look-up list, as Down and Enter do.
void pickCustomer(TfrmMainAddAnOrder* step, const QString& company)
{
    step->edCompany->setText(company);
    // Down enters the look-up list at its first row and Return takes it. Once the company is
    // taken, the full-name list offers that company's people.
    QTest::keyClick(step->edCompany, Qt::Key_Down);
    QTest::keyClick(step->edCompany, Qt::Key_Return);
    QTest::keyClick(step->edFullName, Qt::Key_Down);
    QTest::keyClick(step->edFullName, Qt::Key_Return);
}

} // namespace

// A Qt Test object whose private slots run in declaration order. Each _data slot feeds rows to the
// slot of the same name without that suffix.
class TestOrderEntry : public QObject
{
    Q_OBJECT
private slots:
    // Prepares the shared test environment once, before any slot runs.
    void initTestCase() { InitTestEnvironment(); }
    void init()
    {
        // Drops recorded message-box texts and queued answers, so lastText and shown() reflect
        // only this test.
        MessageBoxHook::clear();
        // A fresh database for each test function; the wizard tests release it before starting
        // MainWindowFixture.
        m_db = std::make_unique<TestDatabase>();
    }
    void cleanup() { m_db.reset(); }

    // CountText pads to two digits and caps at 99: 7 gives 07, 100 gives >99. lblCount in the
    // wizard steps shows this form.
    void lookupCountText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "00";
        QTest::newRow("seven") << 7 << "07";
        QTest::newRow("ten") << 10 << "10";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << ">99";
    }
    void lookupCountText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(TLookupList::CountText(count), text);
    }

    // A typed price is read with the desktop's separators or in the plain form 4500.99; signs and
    // currency symbols are left out; what could be either of two prices, or neither, is not read.
    void priceText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<double>("value");
        // Outcomes travel as ints in a data column; priceText casts the reading back the same way
        // before comparing.
        const int read = TPriceText::Read, invalid = TPriceText::Invalid, unclear = TPriceText::Unclear;
        auto row = [](const char* name, const char* locale, const QString& typed, int outcome, double value) {
            QTest::newRow(name) << QString(locale) << typed << outcome << value;
        };
        // en_US rows: groups after a comma must have three digits, at most one point is allowed,
        // and a leading minus or currency symbol is dropped rather than refused.
        row("thousands", "en_US", "1,250.00", read, 1250.0);
        row("minus dropped", "en_US", "-7", read, 7.0);
        row("currency dropped", "en_US", "$19.99", read, 19.99);
        row("two points", "en_US", "12.5.1", invalid, 0.0);
        row("empty", "en_US", "", invalid, 0.0);
        row("letters only", "en_US", "abc", invalid, 0.0);
        // In the C locale the comma only groups, so 50,00 is a two-digit group and therefore
        // invalid.
        row("comma is not a decimal in C", "C", "50,00", invalid, 0.0);
        row("short group", "en_US", "1,5", invalid, 0.0);
        row("millions", "C", "1,234,567.89", read, 1234567.89);
        row("point alone", "en_US", ".", invalid, 0.0);
        // de_DE swaps the roles: a point groups and a comma marks decimals.
        row("German as shown", "de_DE", "1.234,50", read, 1234.5);
        row("German cents", "de_DE", "50,00", read, 50.0);
        row("German euro", "de_DE", QString::fromUtf8("99,95 €"), read, 99.95);
        // The plain form with a point for decimals is read under any locale, 4500.99 included.
        row("German plain form", "de_DE", "4500.99", read, 4500.99);
        // A single point followed by two digits cannot be a group of three, so 50.00 reads as
        // fifty.
        row("German one point, not a group", "de_DE", "50.00", read, 50.0);
        // 1.234 fits both readings and is Unclear; its value, 1234, is still compared.
        row("German point or thousands", "de_DE", "1.234", unclear, 1234.0);
        row("German millions", "de_DE", "1.234.567", read, 1234567.0);
        // A comma group followed by point decimals is the en_US form, and de_DE refuses it.
        row("German group after decimals", "de_DE", "1,234.50", invalid, 0.0);
        row("German decimals alone", "de_DE", ",5", read, 0.5);
        // fr_FR groups with a narrow no-break space; an ordinary typed space counts as the same
        // separator. The German form and a two-digit group are refused.
        row("French narrow space", "fr_FR", QString::fromUtf8("1\u202f234,50"), read, 1234.5);
        row("French typed space", "fr_FR", QString::fromUtf8("1 234,50 €"), read, 1234.5);
        row("French plain form", "fr_FR", "4500.99", read, 4500.99);
        row("French German form", "fr_FR", "1.234,50", invalid, 0.0);
        row("French bad group", "fr_FR", "12 34,5", invalid, 0.0);
    }
    void priceText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(int, outcome);
        QFETCH(double, value);
        // TRegional::fromLocale turns the Qt locale into the separators ReadPrice needs. The value
        // is compared only for Read and Unclear, since an Invalid reading promises none.
        const TPriceText reading = ReadPrice(typed, TRegional::fromLocale(QLocale(locale)));
        QCOMPARE(int(reading.outcome), outcome);
        if (outcome != TPriceText::Invalid)
            QCOMPARE(reading.value, value);
    }

    // A new customer with two items, one of a product not stored yet: every row is written, keys are
    // the database's, the new product takes the default chart of its namesake.
    void storesANewOrder()
    {
        // AddProduct's third argument is the product's default state ID, 42 here. The checks below
        // read 42 back from the new TV-2 product, which takes it from the stored model of the same
        // category.
        const int tv = AddProduct("Television", "TV-1", 42, 500.0);
        TOrder order;
        fillOrder(order, QString::fromUtf8("Zoë Ångström"), "Nordic AB");
        // Each detail column gets a distinct value built from its own column name and containing a
        // non-ASCII letter, so a value stored in the wrong column or mangled shows up in the loop
        // after storing.
        for (int i = 0; i < CustomerDetails::count(); ++i)
            CustomerDetails::field(order.EditCustomer(), i) = QString::fromLatin1(CustomerDetails::column(i)) + " of Zoë";
        // 300 characters is longer than the 255 the details dialog cuts to; this shows that the
        // store itself keeps notes whole.
        order.EditCustomer().Notes = QString(300, 'n');
        addItem(order, "Television", "TV-1", 2, 450.0);
        addItem(order, "Television", "TV-2", 1, 99.5);
        // The summary must see the customer as new and find exactly one new model, TV-2, because
        // TV-1 is stored. StoreNewOrder is then driven by this summary.
        const TCompletionSummary summary = summaryOf(order);
        QVERIFY(summary.NewCustomer);
        QCOMPARE(summary.NewProductModels, QStringList{"TV-2"});
        // Storing adds three States rows for two items; serverStoresANewOrderAtOnce expects four
        // for three items, so it is one per item plus one.
        const int statesBefore = rows("States");
        StoreNewOrder(order, summary);

        // StoreNewOrder fills order.CustomerID with the database's key, so the customer row is
        // fetched by it.
        TCursor customer("select * from Customers where CustomerID = :id", {{"id", order.CustomerID}});
        QVERIFY(customer.next());
        QCOMPARE(customer.text(customer.column("FullName")), QString::fromUtf8("Zoë Ångström"));
        // Everything typed for the new customer is stored with it, the notes whole.
        for (int i = 0; i < CustomerDetails::count(); ++i) {
            const QString column = QString::fromLatin1(CustomerDetails::column(i));
            QCOMPARE(customer.text(customer.column(column)), CustomerDetails::field(order.Customer(), i));
        }
        QCOMPARE(customer.text(customer.column("Notes")).size(), 300);
        QCOMPARE(rows("States"), statesBefore + 3);
        TOrder stored;
        // Reloading through LoadOrderByID checks what reached the tables, not what the in-memory
        // order holds.
        LoadOrderByID(order.OrderID, &stored);
        QCOMPARE(stored.CustomerOrderNo, QString("PO-77"));
        QCOMPARE(stored.Items.size(), 2);
        // The first item refers to the stored TV-1 product by its existing ID; no duplicate
        // product is made.
        QCOMPARE(stored.Items[0]->ProductID, tv);
        QCOMPARE(stored.Items[1]->ProductModel, QString("TV-2"));
        QCOMPARE(stored.Items[1]->Price, 99.5);
        // Db::count returns the query's single value, here the new product's DefaultStateID.
        QCOMPARE(Db::count("select DefaultStateID from Products where ProductModel = 'TV-2'"), 42);
        // A chart without widgets, used only to read the stored stages back from MasterStatesID.
        TGraphicalStateChart chart(nullptr, nullptr, false);
        QVERIFY(chart.LoadFromStates(stored.MasterStatesID, stored.OrderDueDate));
        QCOMPARE(chart.Stages.size(), 2);
        QCOMPARE(chart.Stages[0]->EmailText, QString("Thanks [SALUTATION]"));
        QVERIFY(!chart.Stages[1]->EmailPrompt);
        // Each item gets its own state rows, so the two StatesIDs differ.
        QVERIFY(order.Items[0]->StatesID != order.Items[1]->StatesID);
    }

    // An existing customer whose salutation and an address line changed gets both, by name and company.
    void updatesAnExistingCustomer()
    {
        // A stored customer; the order below repeats the same name and company, changes the
        // salutation only in letter case and changes the city.
        TCustomerFields c;
        c.FullName = "Bob Smith";
        c.CompanyName = "Acme";
        c.Salutation = "Bob";
        c.EmailAddress = "bob@acme.example";
        c.City = "Leeds";
        const int bob = AddCustomer(c);
        AddProduct("Cable", "C-1", 0, 3.0);
        TOrder order;
        fillOrder(order, "Bob Smith", "Acme");
        // A change in letter case alone still sets SalutationChanged. The e-mail matches, so
        // EmailChanged stays false.
        order.EditCustomer().Salutation = "bob";
        order.EditCustomer().EmailAddress = "bob@acme.example";
        order.EditCustomer().City = "York";
        addItem(order, "Cable", "C-1", 3, 3.0);
        QVector<TSummaryRow> customers, products;
        const TCompletionSummary summary = BuildNewOrderSummary(order, "$", customers, products);
        QVERIFY(summary.ExistingCustomer && summary.SalutationChanged && !summary.EmailChanged);
        QVERIFY(summary.OtherDetailsChanged);
        // Two child rows under the customer: one for the salutation, one for the other details.
        QCOMPARE(customers.first().Children.size(), 2); // Salutation, Other Details
        // The Icon value for a product that is already stored; productSummary checks the values
        // for a new one.
        QCOMPARE(products.first().Icon, 1);
        StoreNewOrder(order, summary);
        // The order is tied to the stored customer's ID, matched by name and company. Customers
        // still has one row, so the customer was updated, not duplicated.
        QCOMPARE(order.CustomerID, bob);
        TCursor row("select Salutation, City from Customers where CustomerID = :id", {{"id", bob}});
        QVERIFY(row.next());
        QCOMPARE(row.text(0), QString("bob"));
        QCOMPARE(row.text(1), QString("York"));
        QCOMPARE(rows("Customers"), 1);
    }

    // On the server a new order is one statement, whatever it brings along: a new customer and product,
    // a known customer changed or untouched, a known product, a number from the counter. The rows
    // are those the step-by-step store writes.
    void serverStoresANewOrderAtOnce_data()
    {
        QTest::addColumn<bool>("knownCustomer");
        QTest::addColumn<bool>("changeCustomer");
        QTest::addColumn<bool>("numbered");
        QTest::newRow("all new") << false << false << false;
        QTest::newRow("known customer, numbered") << true << false << true;
        QTest::newRow("known customer changed, numbered") << true << true << true;
    }
    void serverStoresANewOrderAtOnce()
    {
        QFETCH(bool, knownCustomer);
        QFETCH(bool, changeCustomer);
        QFETCH(bool, numbered);
        // An apostrophe in the name and a backslash in the company, so the single server statement
        // must carry quotes and escapes through intact.
        TCustomerFields c;
        c.FullName = "Ann O'Neil";
        c.CompanyName = "Quote \\ Ltd";
        c.Salutation = "Ann";
        // Stays 0 for a new customer, and is compared only when knownCustomer is set.
        const int ann = knownCustomer ? AddCustomer(c) : 0;
        const int tv = AddProduct("Television", "TV-1", 42, 500.0);
        TOrder order;
        fillOrder(order, knownCustomer ? c.FullName : "New Person", knownCustomer ? c.CompanyName : "New Co");
        // For the untouched case the stored salutation is put back and the e-mail cleared, as the
        // stored customer has none, so the summary sees no change.
        if (knownCustomer && !changeCustomer) {
            order.EditCustomer().Salutation = c.Salutation;
            order.EditCustomer().EmailAddress = "";
        }
        addItem(order, "Television", "TV-1", 2, 450.0);
        // Two items with an empty model in one category: storing must make one product and give it
        // to both.
        addItem(order, "Television", "", 1, 99.5);
        addItem(order, "Television", "", 3, 99.5);
        const TCompletionSummary summary = summaryOf(order);
        // A database that has handed out numbers before (the first number of all is made the slower way).
        SetOrderNumberCounter(5);
        TOrderNumbering numbering{"W", 7, 0};
        // StatementsSent counts statements sent to the database. Only on a server must the store
        // be a single statement; elsewhere the same rows are checked.
        const qint64 before = Db::StatementsSent();
        StoreNewOrder(order, summary, numbered ? &numbering : nullptr);
        if (OnServer())
            QCOMPARE(Db::StatementsSent() - before, 1);

        // In the fresh database: one order row in Brevanta, one customer, two products (TV-1 plus
        // the one made for the model-less items) and four States rows for three items.
        QCOMPARE(rows("Brevanta"), 1);
        QCOMPARE(rows("Customers"), 1);
        QCOMPARE(rows("Products"), 2);
        QCOMPARE(rows("States"), 4);
        if (knownCustomer)
            QCOMPARE(order.CustomerID, ann);
        TOrder stored;
        LoadOrderByID(order.OrderID, &stored);
        QCOMPARE(stored.CustomerID, order.CustomerID);
        QCOMPARE(stored.MasterStatesID, order.MasterStatesID);
        QCOMPARE(stored.InternalOrderNo, QString("W00007")); // typed, or the floor taken
        QCOMPARE(numbering.Taken, numbered ? 7 : 0);
        QCOMPARE(stored.Items.size(), 3);
        QCOMPARE(stored.Items[0]->ProductID, tv);
        // Both items of the model-less product share the one product made for them, with the
        // category's default chart.
        QCOMPARE(stored.Items[1]->ProductID, stored.Items[2]->ProductID);
        QCOMPARE(Db::count("select DefaultStateID from Products where ProductID = :p",
                           {{"p", stored.Items[1]->ProductID}}),
                 42);
        for (int i = 0; i < 3; ++i) {
            // The in-memory order must already hold the keys the database gave, matching the
            // reloaded ones item by item.
            QCOMPARE(stored.Items[i]->OrderItemsID, order.Items[i]->OrderItemsID);
            QCOMPARE(stored.Items[i]->ProductID, order.Items[i]->ProductID);
            QCOMPARE(stored.Items[i]->StatesID, order.Items[i]->StatesID);
        }
        // A known, untouched customer keeps the stored salutation; new or changed customers get
        // fillOrder's salutation.
        QCOMPARE(Db::select("select Salutation from Customers").value(0).text("Salutation"),
                 knownCustomer && !changeCustomer ? QString("Ann") : QString::fromUtf8("Dear Zoë"));
        // RowVersion reads 1 only after the known customer was updated; a new or untouched
        // customer has 0.
        QCOMPARE(Db::count("select RowVersion from Customers"), changeCustomer ? 1 : 0);
    }

    // The number the server makes for an order is the one this program formats, past five digits too,
    // and the prefix is stored as given.
    void internalNumbersAsFormatted_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("number");
        QTest::newRow("first") << "W" << 1;
        QTest::newRow("five digits") << "W" << 99999;
        QTest::newRow("six digits") << "W" << 100000;
        QTest::newRow("odd prefix") << QString::fromUtf8("Ä'\\-") << 1234567;
    }
    void internalNumbersAsFormatted()
    {
        QFETCH(QString, prefix);
        QFETCH(int, number);
        // The counter is set one short, so with floor 1 the number taken is exactly the row's
        // number, for example 99999 in the five-digit row.
        SetOrderNumberCounter(number - 1);
        TOrder order;
        fillOrder(order, "New Person", "New Co");
        addItem(order, "Cable", "C-1", 1, 3.0);
        TOrderNumbering numbering{prefix, 1, 0};
        StoreNewOrder(order, summaryOf(order), &numbering);
        QCOMPARE(numbering.Taken, number);
        // The stored text must equal FormatInternalOrderNo's output. W with 7 gives W00007
        // elsewhere in this file; past five digits, or with quotes and a backslash in the prefix,
        // only this equality is required.
        QCOMPARE(order.InternalOrderNo, FormatInternalOrderNo(prefix, number));
        QCOMPARE(Db::select("select InternalOrderNo from Brevanta").value(0).text("InternalOrderNo"),
                 order.InternalOrderNo);
    }

    // A failure in the middle of storing leaves the database exactly as before.
    void failedStoreLeavesNothing()
    {
        TOrder order;
        fillOrder(order, "New Person", "New Co");
        addItem(order, "Widget", "W-1", 1, 1.0);
        const TCompletionSummary summary = summaryOf(order);
        // Inserts into OrderItems fail, so the error falls while the store is under way and a
        // rollback has earlier rows to undo.
        RefuseWrites("OrderItems", "insert");
        QStringList counts;
        // Row counts of every table must match before and after, proving that rows written before
        // the failure were rolled back.
        for (const QString& t : Schema::tableNames())
            counts << QString::number(rows(t));
        // The DbError must reach the caller rather than be swallowed.
        QVERIFY_THROWS_EXCEPTION(DbError, StoreNewOrder(order, summary));
        QStringList after;
        for (const QString& t : Schema::tableNames())
            after << QString::number(rows(t));
        QCOMPARE(after, counts);
    }

    // Two items of one product at one price are listed once; at two prices twice, New only once.
    void productSummary()
    {
        TOrder order;
        fillOrder(order, "A", "B");
        // The first two items share product and price and merge into one summary row; the third,
        // at 6.00, gets its own, giving two rows.
        addItem(order, "Gadget", "G-1", 1, 5.0);
        addItem(order, "Gadget", "G-1", 2, 5.0);
        addItem(order, "Gadget", "G-1", 1, 6.0);
        QVector<TSummaryRow> customers, products;
        const TCompletionSummary s = BuildNewOrderSummary(order, "$", customers, products);
        QCOMPARE(products.size(), 2);
        // The first row of the new product carries Icon 3 and its second row Icon 1, while
        // NewProductNames still lists the product once.
        QCOMPARE(products[0].Icon, 3);
        QCOMPARE(products[1].Icon, 1);
        QCOMPARE(s.NewProductNames.size(), 1);
        // A new customer gets two child rows: the salutation and the e-mail address.
        QCOMPARE(customers.first().Children.size(), 2); // Dear ..., the e-mail address
        // PlainText strips the caption's HTML. The caption reads New, the category, the model,
        // then the unit price with the currency symbol.
        QCOMPARE(THtmlItemDelegate::PlainText(products[0].Caption), QString("New Gadget, G-1\n$5.00"));

        // An item without a model is named by its category alone.
        TOrder bulk;
        fillOrder(bulk, "A", "B");
        addItem(bulk, "Bulk Item 1", "", 1, 2.0);
        // The row vectors are reused; reading products[0] as the bulk item relies on this call
        // refilling them rather than appending.
        BuildNewOrderSummary(bulk, "$", customers, products);
        QCOMPARE(THtmlItemDelegate::PlainText(products[0].Caption), QString("New Bulk Item 1\n$2.00"));
    }

    // Step 1: the proposed internal number, the company look-up with its counter, Enter walking the
    // fields, and the message for what is missing.
    void customerStep()
    {
        // Twelve customers, each with one person: the first seven companies share the prefix Ac,
        // the other five do not.
        for (int i = 0; i < 12; ++i) {
            TCustomerFields c;
            c.FullName = QString("Person %1").arg(i);
            c.CompanyName = i < 7 ? QString("Acme %1").arg(i) : QString("Beta %1").arg(i);
            c.Salutation = "Hi";
            AddCustomer(c);
        }
        TSettings settings;
        // NextInternalOrderNo 7 is proposed as W00007, the prefix W followed by five zero-padded
        // digits.
        settings.NextInternalOrderNo = 7;
        TfrmMainAddAnOrder step(settings);
        step.show();
        step.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&step));
        QCOMPARE(step.edInternalOrderNumber->text(), QString("W00007"));
        QCOMPARE(step.GeneratedInternalOrderNo, QString("W00007"));
        // With nothing typed the counter shows all twelve; typing Ac narrows it to seven, shown as
        // 07.
        QCOMPARE(step.lblCount->text(), QString("12"));
        QTest::keyClicks(step.edCompany, "Ac");
        QCOMPARE(step.lblCount->text(), QString("07"));
        // The first Down lands on the first company and the second on the next, so Return takes
        // the second company in the list.
        QTest::keyClick(step.edCompany, Qt::Key_Down);
        QTest::keyClick(step.edCompany, Qt::Key_Down);
        QTest::keyClick(step.edCompany, Qt::Key_Return);
        QCOMPARE(step.edCompany->text(), QString("Acme 1"));
        // Once a company is taken, the step switches to name look-up, listing that company's one
        // person.
        QVERIFY(step.InNameLookup);
        QCOMPARE(step.lblCount->text(), QString("01"));
        QTest::keyClick(step.edFullName, Qt::Key_Down);
        QTest::keyClick(step.edFullName, Qt::Key_Return);
        // Taking a person fills the salutation from the stored customer, hides the list and moves
        // focus past the filled fields to the customer order number.
        QCOMPARE(step.edFullName->text(), QString("Person 1"));
        QCOMPARE(step.edSalutation->text(), QString("Hi"));
        QVERIFY(step.edCustomersOrderNumber->hasFocus());
        QVERIFY(!step.lbCompaniesOrNames->isVisible());
        QCOMPARE(step.Order()->Customer().CompanyName, QString("Acme 1"));

        // Next with the customer order number empty shows the missing-information message and
        // leaves the step open.
        step.btnNext->click();
        QCOMPARE(
            MessageBoxHook::lastText(),
            QString("Please enter the following information before continuing with your Order:\r\n\r\n\r\n"
                    "Please enter your Customer's Order Number.\r\n"));
        QVERIFY(step.isVisible());
        QTest::keyClicks(step.edCustomersOrderNumber, "PO-1");
        // Return walks from field to field: order number, internal number, due date. On the due
        // date it finishes the step with mrYes.
        QTest::keyClick(step.edCustomersOrderNumber, Qt::Key_Return);
        QVERIFY(step.edInternalOrderNumber->hasFocus());
        QTest::keyClick(step.edInternalOrderNumber, Qt::Key_Return);
        QVERIFY(step.dtpEstimatedCompletionDate->hasFocus());
        // Tab leaves the due date instead of walking its parts; Shift+Tab comes back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!step.dtpEstimatedCompletionDate->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(step.dtpEstimatedCompletionDate->hasFocus());
        QTest::keyClick(step.dtpEstimatedCompletionDate, Qt::Key_Return);
        QCOMPARE(step.result(), int(mrYes));
        QCOMPARE(step.Order()->CustomerOrderNo, QString("PO-1"));
        // No due date was typed, so the default of fourteen whole days from now is kept.
        QCOMPARE(WholeDays(step.Order()->OrderDueDate), WholeDays(Now()) + 14);
    }

    // Step 2: adding with Enter, the price cleaned, the checks' messages, and Next without items.
    void itemsStep()
    {
        AddProduct("Television", "TV-1", 0, 1250.0);
        TOrder order;
        fillOrder(order, "A", "B");
        TfrmAddASubItem step(&order, "$");
        step.show();
        step.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&step));
        // Next starts disabled while the order has no items.
        QVERIFY(!step.btnNext->isEnabled());
        // The look-up list, of categories and then of models, stays clear of the item buttons.
        auto listClear = [&] {
            QVERIFY(step.lbProducts->isVisible());
            for (const QPushButton* b :
                 {step.elbtnAddNewSubitem, step.elbtnUpdateSubitem, step.btnRemoveItem})
                QVERIFY2(!step.lbProducts->geometry().intersects(b->geometry()), qPrintable(b->text()));
        };
        QTest::keyClicks(step.edProductName, "Tel");
        // One stored category matches Tel, shown as 01.
        QCOMPARE(step.lblCount->text(), QString("01"));
        listClear();
        QTest::keyClick(step.edProductName, Qt::Key_Down);
        QTest::keyClick(step.edProductName, Qt::Key_Return);
        QCOMPARE(step.edProductName->text(), QString("Television"));
        listClear();
        QTest::keyClick(step.edProductModel, Qt::Key_Down);
        QTest::keyClick(step.edProductModel, Qt::Key_Return);
        // Taking the model fills the price from the stored product with grouping (1250 shown as
        // 1,250.00) and moves focus to the quantity.
        QCOMPARE(step.edProductPrice->text(), QString("1,250.00"));
        QVERIFY(step.edProductQuantity->hasFocus());
        QTest::keyClicks(step.edProductQuantity, "2");
        // Return in the quantity field adds the item. The cleaned price is stored as 1250, not as
        // the shown text.
        QTest::keyClick(step.edProductQuantity, Qt::Key_Return);
        QCOMPARE(order.Items.size(), 1);
        QCOMPARE(order.Items[0]->Price, 1250.0);
        QVERIFY(step.btnNext->isEnabled());
        // The item row's second column shows the line total, 2 × 1,250.00 = 2,500.00, wrapped in
        // HTML with a colour.
        QCOMPARE(step.treeBrevanta->topLevelItem(0)->child(0)->text(1),
                 QString("<html><font color=\"clNavy\">$2,500.00</font>"));

        step.edProductName->setText("Cable");
        // After an add the quantity field is empty, so this click reports it as missing and not a
        // number, then the two-point price as badly formatted; no item is added.
        step.edProductPrice->setText("12.5.1");
        step.elbtnAddNewSubitem->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("Please check the following information before adding your Subitem:\r\n\r\n\r\n"
                         "Please enter the Product Quantity.\r\n"
                         "The Product Quantity must be a number (e.g. 9).\r\n"
                         "The Product Price must be a valid number (format 4500.99).\r\n"));
        QCOMPARE(order.Items.size(), 1);

        // Select the item and remove it: Next stays enabled but asks for an item.
        step.treeBrevanta->setCurrentItem(step.treeBrevanta->topLevelItem(0)->child(0));
        QCOMPARE(step.edProductQuantity->text(), QString("2"));
        step.btnRemoveItem->click();
        QVERIFY(order.Items.isEmpty());
        // Next stays enabled after the last item is removed; clicking it reports the missing item
        // instead.
        QVERIFY(step.btnNext->isEnabled());
        step.btnNext->click();
        QCOMPARE(MessageBoxHook::lastText(), QString("You must add one Item to your Order"));
    }

    // The price's emptiness is judged on what was typed: signs or letters alone get the format line only.
    void addItemPriceMessages_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("lines");
        // Emptiness is judged on the raw text: only a truly empty field gets both lines. $ or -
        // alone are empty after cleaning but get only the format line.
        const QString empty = "Please enter the Product Price.\r\n";
        const QString format = "The Product Price must be a valid number (format 4500.99).\r\n";
        QTest::newRow("letters") << "abc" << format;
        QTest::newRow("currency sign") << "$" << format;
        QTest::newRow("minus") << "-" << format;
        QTest::newRow("empty") << "" << empty + format;
    }
    void addItemPriceMessages()
    {
        QFETCH(QString, price);
        QFETCH(QString, lines);
        TOrder order;
        fillOrder(order, "A", "B");
        TfrmAddASubItem step(&order, "$");
        step.show();
        // Name and quantity are valid, so the message holds only the price lines.
        step.edProductName->setText("Cable");
        step.edProductPrice->setText(price);
        step.edProductQuantity->setText("1");
        step.elbtnAddNewSubitem->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 "Please check the following information before adding your Subitem:\r\n\r\n\r\n" + lines);
        QVERIFY(order.Items.isEmpty());
    }

    // The whole wizard from the main window's command: a new customer's order with two items (one
    // product new) is stored, listed in the tree, and the proposed internal number moves on.
    void wizardStoresANewOrder()
    {
        // The per-test database is released before the main-window fixture starts; with kQuiet the
        // fixture proposes W00041.
        m_db.reset();
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        const int ordersBefore = int(w.LoadedOrders.size());
        const int statesBefore = rows("States");
        const qint64 readBefore = OrdersRead();
        // Handlers are keyed by each modal dialog's object name and run when that dialog opens.
        // run triggers the command, and done counts the steps handled.
        ModalScript script;
        script.on("frmMainAddAnOrder",
                  [](QDialog* d) { typeCustomer(d, "Nordic AB", QString::fromUtf8("Zoë Ångström")); });
        script.on("frmAddASubItem", addItems);
        script.on("frmSetupProcessChartStages", nextPage);
        // Enter on the last step finishes, wherever the keys are.
        script.on("frmCompleteOrder", [](QDialog* d) {
            // Return goes to the focused widget, or to the dialog if nothing has focus, so the
            // step must finish on Return from anywhere.
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
        });
        script.run([&] { w.tbiAddOrder->trigger(); });
        QCOMPARE(script.done(), 4);
        // No wizard dialog may remain open after the fourth step.
        QVERIFY(!ModalFormOpen());
        QCOMPARE(w.LoadedOrders.size(), ordersBefore + 1);
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), ordersBefore + 1);
        // Only the new order is read, and it goes where the newest are.
        QCOMPARE(OrdersRead() - readBefore, 1);
        QCOMPARE(w.LoadedOrders.value(0)->CustomerOrderNo, QString("PO-NEW-1"));
        // Two items plus one more States row, as in storesANewOrder.
        QCOMPARE(rows("States"), statesBefore + 3);
        QCOMPARE(Db::count("select count(*) from Products where ProductModel = 'Brand New 9'"), 1);
        // The proposed W00041 was used, so the next number moves from 41 to 42.
        QCOMPARE(w.Settings.NextInternalOrderNo, 42);
        TCursor order("select InternalOrderNo from Brevanta where CustomerOrderNo = 'PO-NEW-1'");
        QVERIFY(order.next());
        QCOMPARE(order.text(0), QString("W00041"));
        // The new order is selected and shown.
        QVERIFY(w.CurrentOrder);
        QCOMPARE(w.CurrentOrder->CustomerOrderNo, QString("PO-NEW-1"));
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->selectionModel()->selectedRows().size(), 1);
    }

    // The number step 1 proposes is taken when the order is stored: past one another PC stored
    // meanwhile; a number typed over it is stored as typed and leaves the settings' next number.
    void wizardTakesTheNextFreeNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("next");
        // Another store takes W00041 during step 4, so the wizard takes W00042 and the next number
        // becomes 43.
        QTest::newRow("taken meanwhile") << ""
                                         << "W00042" << 43;
        // A typed number is stored as typed and leaves 41 as the next number.
        QTest::newRow("typed by hand") << "MINE-7"
                                       << "MINE-7" << 41;
    }
    void wizardTakesTheNextFreeNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(int, next);
        m_db.reset();
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QString proposed;
        ModalScript script;
        script.on("frmMainAddAnOrder", [&](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            // The proposed number is recorded before anything is typed over it; it must be W00041
            // in both rows.
            proposed = step->edInternalOrderNumber->text();
            if (!typed.isEmpty())
                step->edInternalOrderNumber->setText(typed);
            typeCustomer(d, "Nordic AB", "Zoe Field");
        });
        script.on("frmAddASubItem", addItems);
        script.on("frmSetupProcessChartStages", nextPage);
        script.on("frmCompleteOrder", [](QDialog* d) {
            // Another PC stores an order with the number proposed here.
            TOrder other;
            fillOrder(other, "Other Buyer", "Elsewhere Ltd");
            addItem(other, "Cable", "C-1", 1, 3.0);
            // With floor 41 this other store takes W00041, the number step 1 proposed, before the
            // wizard's Finish runs.
            TOrderNumbering numbering{"W", 41, 0};
            StoreNewOrder(other, summaryOf(other), &numbering);
            QCOMPARE(other.InternalOrderNo, QString("W00041"));
            static_cast<TfrmCompleteOrder*>(d)->btnFinish->click();
        });
        script.run([&] { w.tbiAddOrder->trigger(); });
        QCOMPARE(script.done(), 4);
        QCOMPARE(proposed, QString("W00041"));
        TCursor order("select InternalOrderNo from Brevanta where CustomerOrderNo = 'PO-NEW-1'");
        QVERIFY(order.next());
        QCOMPARE(order.text(0), stored);
        QCOMPARE(w.Settings.NextInternalOrderNo, next);
        // Only the other store's order holds W00041; the wizard never reuses it.
        QCOMPARE(Db::count("select count(*) from Brevanta where InternalOrderNo = 'W00041'"), 1);
    }

    // Cancelling at each step stores nothing and keeps the proposed number.
    void wizardCancelAtEachStep_data()
    {
        QTest::addColumn<int>("step");
        for (int step = 1; step <= 4; ++step)
            QTest::newRow(qPrintable(QString("step %1").arg(step))) << step;
    }
    void wizardCancelAtEachStep()
    {
        QFETCH(int, step);
        m_db.reset();
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QStringList before;
        for (const QString& t : Schema::tableNames())
            before << QString::number(rows(t));
        // The queued Yes answers the confirmation that a step with entries shows before closing.
        auto cancel = [](QDialog* d) {
            MessageBoxHook::queueAnswer(mrYes); // a step with entries asks first
            d->findChild<QPushButton*>("btnCancel")->click();
        };
        ModalScript script;
        // ModalScript::Step wraps the lambdas because the two branches of ?: are different closure
        // types and need one common type.
        script.on(
            "frmMainAddAnOrder", step == 1 ? ModalScript::Step(cancel)
                                           : [](QDialog* d) { typeCustomer(d, "Gone Ltd", "Never Stored"); });
        // Steps before the cancelled one are filled and passed. No handler is registered past it,
        // since that step is never reached.
        if (step >= 2)
            script.on("frmAddASubItem", step == 2 ? ModalScript::Step(cancel) : ModalScript::Step(addItems));
        if (step >= 3)
            script.on("frmSetupProcessChartStages",
                      step == 3 ? ModalScript::Step(cancel) : ModalScript::Step(nextPage));
        if (step >= 4)
            script.on("frmCompleteOrder", cancel);
        script.run([&] { w.tbiAddOrder->trigger(); });
        // done equals the step cancelled at, showing the wizard stopped there.
        QCOMPARE(script.done(), step);
        QStringList after;
        for (const QString& t : Schema::tableNames())
            after << QString::number(rows(t));
        QCOMPARE(after, before);
        // Cancelling leaves the proposed W00041 unused, so the next number stays 41.
        QCOMPARE(w.Settings.NextInternalOrderNo, 41);
        QVERIFY(!ModalFormOpen());
    }

    // The details a new customer gets from step 1: what was typed in the details dialog, the copy of
    // the picked customer for a new contact of the same company, nothing for a new firm; typing a stored
    // customer's names keeps that customer's own details.
    void newCustomerDetailsFromStepOne_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pickFirst");
        QTest::addColumn<QString>("typedCity");
        QTest::addColumn<QString>("storedCity");
        QTest::addColumn<QString>("storedPhone");
        // A new company with details typed in the dialog: only those details are stored.
        QTest::newRow("typed for a new firm") << "Nordic AB"
                                              << "Zoe" << false << "Oslo"
                                              << "Oslo"
                                              << "";
        // Picking a stored company's person, then typing a new name at the same company, copies
        // the picked customer's city and phone.
        QTest::newRow("new contact, same firm") << "Acme"
                                                << "Cat New" << true << ""
                                                << "Leeds"
                                                << "0113";
        // A picked customer followed by a different company gives a new firm with no copied
        // details.
        QTest::newRow("new contact, new firm") << "Munich GmbH"
                                               << "Hans" << true << ""
                                               << ""
                                               << "";
        // Details typed after picking replace the copy: the typed city is stored and the phone is
        // not copied.
        QTest::newRow("typed over the copy") << "Munich GmbH"
                                             << "Hans" << true << "Munich"
                                             << "Munich"
                                             << "";
        // The typed names match a stored customer, so no row is added and that customer's own city
        // is kept.
        QTest::newRow("stored customer typed") << "Beta"
                                               << "Dee Beta" << true << ""
                                               << "York"
                                               << "";
    }
    void newCustomerDetailsFromStepOne()
    {
        QFETCH(QString, company);
        QFETCH(QString, name);
        QFETCH(bool, pickFirst);
        QFETCH(QString, typedCity);
        QFETCH(QString, storedCity);
        QFETCH(QString, storedPhone);
        m_db.reset();
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TCustomerFields bob;
        bob.FullName = "Bob Smith";
        bob.CompanyName = "Acme";
        bob.Salutation = "Bob";
        bob.City = "Leeds";
        bob.WorkPhone = "0113";
        bob.Notes = "Bob's own remark";
        AddCustomer(bob);
        TCustomerFields dee;
        dee.FullName = "Dee Beta";
        dee.CompanyName = "Beta";
        dee.Salutation = "Dee";
        dee.City = "York";
        AddCustomer(dee);
        // Counted after the two stored customers, so the final count shows whether exactly one row
        // was added.
        const int customersBefore = Db::count("select count(*) from Customers");
        ModalScript script;
        script.on("frmMainAddAnOrder", [&](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            // Picking first loads a stored customer into the step; the company and name set below
            // then override the picked ones.
            if (pickFirst)
                pickCustomer(step, "Acme");
            step->edCompany->setText(company);
            step->edFullName->setText(name);
            if (!typedCity.isEmpty()) {
                // actInModal registers its handler before the click because the details dialog is
                // modal, and the click does not return until that dialog closes.
                actInModal("frmExtraCustomerDetails", [&](QDialog* dialog) {
                    auto* details = static_cast<TfrmExtraCustomerDetails*>(dialog);
                    details->edCity->setText(typedCity);
                    details->edWebSite->setText("www.example.com");
                    details->btnClose->click();
                });
                step->btnOtherDetails->click();
            }
            // typeCustomer sets company and name again, adds salutation and order number, and
            // presses Next.
            typeCustomer(d, company, name);
        });
        script.on("frmAddASubItem", addItems);
        script.on("frmSetupProcessChartStages", nextPage);
        script.on("frmCompleteOrder",
                  [](QDialog* d) { static_cast<TfrmCompleteOrder*>(d)->btnFinish->click(); });
        script.run([&] { f.window->tbiAddOrder->trigger(); });
        QCOMPARE(script.done(), 4);
        const QVector<TRow> stored =
            Db::select("select * from Customers where FullName = :n and CompanyName = :c",
                       {{"n", name}, {"c", company}});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].text("City"), storedCity);
        QCOMPARE(stored[0].text("WorkPhone"), storedPhone);
        // The web site is stored only when it was typed in the details dialog.
        QCOMPARE(stored[0].text("WebSite"), QString(typedCity.isEmpty() ? "" : "www.example.com"));
        // The picked stored customer keeps its city; copying details to a new contact leaves the
        // source row unchanged.
        QCOMPARE(Db::select("select * from Customers where FullName = 'Bob Smith'").value(0).text("City"),
                 QString("Leeds"));
        QCOMPARE(Db::count("select count(*) from Customers"), customersBefore + (name == "Dee Beta" ? 0 : 1));
    }

    // Escape is Cancel: with anything entered it asks first, and No keeps the step open with its
    // entries; an untouched first step closes at once.
    void escapeAsksWhenAnythingWasEntered_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("typed");
        QTest::newRow("step 1 untouched") << 1 << false;
        for (int step = 1; step <= 4; ++step)
            QTest::newRow(qPrintable(QString("step %1").arg(step))) << step << true;
    }
    void escapeAsksWhenAnythingWasEntered()
    {
        QFETCH(int, step);
        QFETCH(bool, typed);
        m_db.reset();
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        // The confirmation a step with entries shows on Escape.
        const QString question = "Are you sure you want to cancel all impending changes ?";
        const int ordersBefore = Db::count("select count(*) from Brevanta");
        bool keptOpen = false;
        // -1 until the handler runs; afterwards, the number of message boxes it caused.
        int questions = -1;
        auto escape = [&](QDialog* d) {
            // Step 1 needs a typed name to count as touched; later steps always have entries from
            // the steps before them.
            if (step == 1 && typed)
                static_cast<TfrmMainAddAnOrder*>(d)->edFullName->setText("Half Typed");
            const int before = MessageBoxHook::shown().size();
            if (typed) {
                // No keeps the step open with its entries; the second Escape then gets Yes and
                // closes it.
                MessageBoxHook::queueAnswer(mrNo);
                QTest::keyClick(d, Qt::Key_Escape);
                keptOpen = d->isVisible() && MessageBoxHook::lastText() == question;
                if (step == 1)
                    keptOpen =
                        keptOpen && static_cast<TfrmMainAddAnOrder*>(d)->edFullName->text() == "Half Typed";
                MessageBoxHook::queueAnswer(mrYes);
            }
            QTest::keyClick(d, Qt::Key_Escape);
            // With entries there are two questions, one per Escape; an untouched step 1 asks none.
            questions = MessageBoxHook::shown().size() - before;
        };
        ModalScript script;
        script.on("frmMainAddAnOrder",
                  step == 1 ? ModalScript::Step(escape) : ModalScript::Step([](QDialog* d) {
                      typeCustomer(d, "Gone Ltd", "Never Stored");
                  }));
        if (step >= 2)
            script.on("frmAddASubItem", step == 2 ? ModalScript::Step(escape) : ModalScript::Step(addItems));
        if (step >= 3)
            script.on("frmSetupProcessChartStages",
                      step == 3 ? ModalScript::Step(escape) : ModalScript::Step(nextPage));
        if (step >= 4)
            script.on("frmCompleteOrder", escape);
        script.run([&] { w.tbiAddOrder->trigger(); });
        QCOMPARE(script.done(), step);
        QCOMPARE(questions, typed ? 2 : 0);
        QCOMPARE(keptOpen, typed);
        QCOMPARE(Db::count("select count(*) from Brevanta"), ordersBefore);
        QVERIFY(!ModalFormOpen());
    }

    // Cancelling in any step stores nothing; a refused store leaves no row and the last step open; a
    // changed internal number leaves the counter alone.
    void wizardCancelAndFailure()
    {
        m_db.reset();
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        QStringList before;
        for (const QString& t : Schema::tableNames())
            before << QString::number(rows(t));
        auto counts = [] {
            QStringList now;
            for (const QString& t : Schema::tableNames())
                now << QString::number(rows(t));
            return now;
        };
        {
            // Cancel at step 2 after filling step 1: no table gains rows and the proposed number
            // stays 41.
            ModalScript script;
            script.on("frmMainAddAnOrder", [](QDialog* d) { typeCustomer(d, "Gone Ltd", "Never Stored"); });
            script.on("frmAddASubItem", [](QDialog* d) {
                MessageBoxHook::queueAnswer(mrYes);
                d->findChild<QPushButton*>("btnCancel")->click();
            });
            script.run([&] { w.tbiAddOrder->trigger(); });
            QCOMPARE(script.done(), 2);
        }
        QCOMPARE(counts(), before);
        QCOMPARE(w.Settings.NextInternalOrderNo, 41);

        // Item inserts fail until AllowWrites, so the first Finish fails partway through the
        // store.
        RefuseWrites("OrderItems", "insert");
        bool stillOpen = false;
        {
            ModalScript script;
            script.on("frmMainAddAnOrder", [](QDialog* d) {
                // A typed internal number: after the eventual store, the next number must still be
                // 41.
                static_cast<TfrmMainAddAnOrder*>(d)->edInternalOrderNumber->setText("MY-OWN-1");
                typeCustomer(d, "Nordic AB", "Failing Order");
            });
            script.on("frmAddASubItem", addItems);
            script.on("frmSetupProcessChartStages", nextPage);
            script.on("frmCompleteOrder", [&](QDialog* d) {
                auto* step4 = static_cast<TfrmCompleteOrder*>(d);
                // The failed Finish keeps the dialog open and shows a message starting with "The
                // order could not be stored".
                step4->btnFinish->click();
                stillOpen = step4->isVisible();
                AllowWrites("OrderItems", "insert");
                step4->btnFinish->click(); // the entries are kept: a second try stores the order
            });
            script.run([&] { w.tbiAddOrder->trigger(); });
            QCOMPARE(script.done(), 4);
        }
        QVERIFY(stillOpen);
        QVERIFY(MessageBoxHook::lastText().startsWith("The order could not be stored"));
        // Exactly one order and one customer: the failed attempt rolled back, and the second
        // attempt stored once.
        QCOMPARE(Db::count("select count(*) from Brevanta where CustomerOrderNo = 'PO-NEW-1'"), 1);
        QCOMPARE(Db::count("select count(*) from Customers where FullName = 'Failing Order'"), 1);
        QCOMPARE(w.Settings.NextInternalOrderNo, 41); // the proposed number was not used
    }

    // The extra details dialog writes back only through Close, with the notes cut to 255.
    void extraDetailsCarrier()
    {
        TOrder carrier;
        carrier.EditCustomer().Notes = QString(300, 'n');
        carrier.EditCustomer().City = "Leeds";
        {
            // This dialog is scoped, so it is destroyed before the check, after only Load and
            // reject have acted on the order.
            TfrmExtraCustomerDetails dialog;
            dialog.Load(&carrier);
            dialog.edCity->setText("York");
            dialog.reject(); // the title bar's close box
        }
        // reject writes nothing back, so the city edit is dropped.
        QCOMPARE(carrier.Customer().City, QString("Leeds"));
        TfrmExtraCustomerDetails dialog;
        dialog.Load(&carrier);
        dialog.edAddress1->setText("1 Way");
        // Copy delivery mirrors the delivery address into the invoice fields and disables them;
        // unchecking enables them again and keeps the copied text.
        dialog.cbCopyDelivery->setChecked(true);
        QCOMPARE(dialog.edIAddress1->text(), QString("1 Way"));
        QVERIFY(!dialog.edIAddress1->isEnabled());
        dialog.cbCopyDelivery->setChecked(false);
        QVERIFY(dialog.edIAddress1->isEnabled());
        QCOMPARE(dialog.edIAddress1->text(), QString("1 Way"));
        // Close writes the fields back, including the invoice address and the notes cut from 300
        // to 255 characters.
        dialog.btnClose->click();
        QCOMPARE(carrier.Customer().Address1, QString("1 Way"));
        QCOMPARE(carrier.Customer().InvoiceAddress1, QString("1 Way"));
        QCOMPARE(carrier.Customer().Notes.size(), 255);
    }

private:
    // Owned per test: created in init, destroyed in cleanup or earlier by the wizard tests.
    std::unique_ptr<TestDatabase> m_db;
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include supplies
// the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestOrderEntry)
#include "test_orderentry.moc"
