/*
 * Tests the order search in three ways: the title text from OrdersTitle, TOrderMatcher on a single
 * order built in memory, and the search edit in a running main window. The window tests start a
 * MainWindowFixture, store orders with storeOrder and call ReloadOrders. They then set or type
 * text in the search edit and read the tree rows back with shownNames or rowNames. Besides the
 * rows, they check the selection, CurrentOrder, the summary heading and the search title after
 * each change.
 */
#include "TestSupport.h"

#include "app/uMain.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "orders/uBox32.h"
#include "orders/uClasses.h"
#include "orders/uOrderSearch.h"
#include "orders/uOrdersTree.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest>

namespace {

// Each call stores a new customer, a new product, one order and one item. The internal number is
// "W-" plus the order number, so "w-po-1" finds PO-100.
void storeOrder(const QString& name, const QString& company, const QString& orderNo, const QString& model)
{
    TCustomerFields c;
    c.FullName = name;
    c.CompanyName = company;
    const int customer = AddCustomer(c);
    const int product = AddProduct("Television", model, 0, 10.0);
    const int order = AddOrder(orderNo, "W-" + orderNo, 1, customer, 0);
    AddOrderItem(0, product, 1, 10.0, order);
}

// Takes the first line of each row's text (before "<br>") minus its first six characters. The
// names are sorted, so the result does not depend on the tree's sequence.
QStringList shownNames(QTreeView* tree)
{
    QStringList names;
    for (int i = 0; i < tree->model()->rowCount(); ++i)
        names << tree->model()->index(i, 0).data().toString().section("<br>", 0, 0).mid(6);
    names.sort();
    return names;
}

// Returns -1 when no loaded order has that customer order number.
int orderIdOf(TfrmMainPellomarAlpha& w, const QString& customerOrderNo)
{
    for (const TOrder* order : w.LoadedOrders)
        if (order->CustomerOrderNo == customerOrderNo)
            return order->OrderID;
    return -1;
}

// The names of the order rows in the tree, top to bottom.
QStringList rowNames(QTreeView* tree)
{
    // Same text as shownNames, but unsorted, so the sequence of rows can be checked.
    QStringList names;
    for (int i = 0; i < tree->model()->rowCount(); ++i)
        names << tree->model()->index(i, 0).data().toString().section("<br>", 0, 0).mid(6);
    return names;
}

} // namespace

class TestOrderSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init() { MessageBoxHook::clear(); }

    void title_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QString>("title");
        // Without a search the title shows the plain total with no separators. While searching it
        // shows "shown of total" with thousands separators, as in 12 of 3,402.
        QTest::newRow("not searching") << 3402 << 3402 << false << "Customer Orders (3402)";
        QTest::newRow("thousands") << 12 << 3402 << true << "Customer Orders (12 of 3,402)";
        QTest::newRow("millions") << 1000 << 1234567 << true << "Customer Orders (1,000 of 1,234,567)";
        QTest::newRow("none") << 0 << 999 << true << "Customer Orders (0 of 999)";
    }
    void title()
    {
        QFETCH(int, shown);
        QFETCH(int, total);
        QFETCH(bool, searching);
        QFETCH(QString, title);
        QCOMPARE(OrdersTitle(shown, total, searching), title);
    }

    // What an order is found by, in any case, plain ASCII or not; a text in no searched field finds nothing.
    void matcher_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("customer order number") << "po-10" << true;
        // Matches anywhere in a field: "K-100" is found inside "WK-100".
        QTest::newRow("internal number, end") << "K-100" << true;
        QTest::newRow("name, other case") << QString::fromUtf8("ZOË M") << true;
        // Case folding goes beyond ASCII: "müller" finds "MÜLLER".
        QTest::newRow("name, folded letter") << QString::fromUtf8("müller") << true;
        QTest::newRow("company") << "field ltd" << true;
        QTest::newRow("item category") << "TELEVISION" << true;
        QTest::newRow("second item's model") << "plasma 9" << true;
        QTest::newRow("longer than any field") << "po-1000000000000000000000000000000000" << false;
        QTest::newRow("notes are not searched") << "fragile" << false;
        // Fields are matched one by one, never joined: company "Field Ltd" followed by "PO" does
        // not match.
        QTest::newRow("across two fields") << "field ltdpo" << false;
    }
    void matcher()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        TOrder order;
        order.CustomerOrderNo = "PO-100";
        order.InternalOrderNo = "WK-100";
        order.OrderNotes = "Fragile";
        order.EditCustomer().FullName = QString::fromUtf8("Zoë MÜLLER");
        order.EditCustomer().CompanyName = "Field Ltd";
        for (const char* model : {"TV-1", "Plasma 9"}) {
            TOrderItem* item = order.AddItem();
            // Gives the two items the distinct ProductIDs 1 and 2.
            item->ProductID = int(order.Items.size());
            item->ProductCategory = "Television";
            item->ProductModel = model;
        }
        TOrderMatcher matcher(text);
        QCOMPARE(matcher.matches(order), found);
        QCOMPARE(matcher.matches(order), found); // again, from what it kept of the customer and products
    }

    // Typing leaves only the matching orders in the tree (names, companies, both order numbers, item models,
    // any case); the selection stays; a reload keeps the search; Escape brings every order back; Ctrl+F
    // focuses.
    void narrowsTheTree()
    {
        MainWindowFixture f;
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        storeOrder("Ann Field", "Field Ltd", "PO-100", "TV-1");
        storeOrder("Bob Stone", "Stone & Sons", "PO-200", "Plasma 9");
        storeOrder("Cy Fielding", "Other plc", "PO-300", "TV-2");
        w.ReloadOrders();
        TOrderSearch* search = w.OrdersTree()->Search();
        QLineEdit* edit = w.findChild<QLineEdit*>("edFindOrder");
        QVERIFY(edit && edit == search->edit());

        // Ctrl+F on the window moves focus to the edit. QTRY waits, since focus arrives through
        // the event loop.
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(edit->hasFocus());
        // Typed key by key, so each keystroke narrows the tree; two of the three names contain
        // "field".
        QTest::keyClicks(edit, "FIELD");
        QCOMPARE(shownNames(w.findChild<QTreeView*>("treeBrevanta")),
                 (QStringList{"Ann Field", "Cy Fielding"}));
        QCOMPARE(search->Title(), QString("Customer Orders (2 of 3)"));
        QTest::keyClicks(edit, "ing");
        QCOMPARE(shownNames(w.findChild<QTreeView*>("treeBrevanta")), QStringList{"Cy Fielding"});

        // Each pair checks another searched field: item model, customer order number, internal
        // number and company.
        for (const auto& [text, name] : {std::pair<QString, QString>{"plasma", "Bob Stone"},
                                         {"po-300", "Cy Fielding"},
                                         {"w-po-1", "Ann Field"},
                                         {"& sons", "Bob Stone"}}) {
            edit->setText(text);
            QCOMPARE(shownNames(w.findChild<QTreeView*>("treeBrevanta")), QStringList{name});
        }
        edit->setText("nothing like it");
        QCOMPARE(search->Title(), QString("Customer Orders (0 of 3)"));

        // "tv-" matches TV-1 and TV-2, leaving two rows.
        edit->setText("tv-");
        QCOMPARE(shownNames(w.findChild<QTreeView*>("treeBrevanta")).size(), 2);
        const QModelIndex visible = w.findChild<QTreeView*>("treeBrevanta")->model()->index(1, 0);
        w.findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(visible);
        TOrder* selected = w.CurrentOrder;
        QVERIFY(selected);
        // The narrower text still leaves CurrentOrder on the same object.
        edit->setText("tv-1");
        QCOMPARE(w.CurrentOrder, selected);
        edit->setText("tv-"); // the selected row comes back selected
        QCOMPARE(w.findChild<QTreeView*>("treeBrevanta")->selectionModel()->selectedRows().value(0), visible);
        QVERIFY(w.OrdersTree()->treeBrevanta->isExpanded(visible));
        QCOMPARE(w.CurrentOrder, selected);
        edit->setText("tv-1");

        // A reload applies the current search text again instead of showing every order.
        w.ReloadOrders(); // as the sample-orders box and the sort orders do
        QCOMPARE(shownNames(w.findChild<QTreeView*>("treeBrevanta")), QStringList{"Ann Field"});
        QCOMPARE(search->Title(), QString("Customer Orders (1 of 3)"));

        // Escape clears the text and brings back every row and the plain title.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(shownNames(w.findChild<QTreeView*>("treeBrevanta")).size(), 3);
        QCOMPARE(search->Title(), QString("Customer Orders (3)"));
    }

    // An order the search hides is not selected: the right half is cleared and the commands ask for a
    // selection; clearing the search brings it back selected and shown.
    void hiddenOrderIsNotSelected()
    {
        MainWindowFixture f;
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        storeOrder("Ann Field", "Field Ltd", "PO-100", "TV-1");
        storeOrder("Bob Stone", "Stone & Sons", "PO-200", "Plasma 9");
        w.ReloadOrders();
        auto* tree = w.findChild<QTreeView*>("treeBrevanta");
        // SelectOrder finds the order by id and fills the summary with its order number.
        QVERIFY(w.OrdersTree()->SelectOrder(orderIdOf(w, "PO-200")));
        QCOMPARE(w.SummaryBox->heading(), QString("PO-200"));
        QLineEdit* edit = w.OrdersTree()->Search()->edit();
        // "field" hides the selected PO-200 row, so the selection, CurrentOrder and the summary
        // are all cleared.
        edit->setText("field");
        QVERIFY(tree->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!w.CurrentOrder);
        QCOMPARE(w.SummaryBox->heading(), QString("None Selected"));
        MessageBoxHook::clear();
        // With nothing selected, the delete command only asks for a selection.
        w.findChild<QAction*>("tbiDeleteOrder")->trigger();
        QCOMPARE(MessageBoxHook::lastText(), QString("Please select an Order first."));
        edit->setText("fiel"); // still hidden
        QVERIFY(!w.CurrentOrder);
        // Clearing the search selects the hidden order again and shows it.
        edit->clear();
        QCOMPARE(tree->selectionModel()->selectedRows().size(), 1);
        QVERIFY(w.CurrentOrder);
        QCOMPARE(w.CurrentOrder->CustomerOrderNo, QString("PO-200"));
        QCOMPARE(w.SummaryBox->heading(), QString("PO-200"));
    }

    // Down in the search field goes on to the results with the first selected and shown; Enter on a
    // result shows it.
    void keyboardIntoTheResults()
    {
        MainWindowFixture f;
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        storeOrder("Ann Field", "Field Ltd", "PO-100", "TV-1");
        storeOrder("Bob Stone", "Stone & Sons", "PO-200", "Plasma 9");
        storeOrder("Cy Fielding", "Other plc", "PO-300", "TV-2");
        w.ReloadOrders();
        // The window must be active for the focus checks below to hold.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* tree = w.findChild<QTreeView*>("treeBrevanta");
        QLineEdit* edit = w.OrdersTree()->Search()->edit();
        edit->setFocus();
        QTest::keyClicks(edit, "field");
        // Down in the edit moves focus into the tree and selects the first row.
        QTest::keyClick(edit, Qt::Key_Down);
        QVERIFY(tree->hasFocus());
        QCOMPARE(tree->selectionModel()->selectedRows().value(0), tree->model()->index(0, 0));
        QVERIFY(w.CurrentOrder);
        const QString first = w.CurrentOrder->Customer().FullName;
        // Either of the two matching orders can be first, so the test accepts both.
        QVERIFY(first == "Ann Field" || first == "Cy Fielding");
        // The row unselected (Ctrl+Space), then Enter on it.
        QTest::keyClick(tree, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(tree->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!w.CurrentOrder);
        // Return on the current row selects it again and shows the same order.
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(tree->selectionModel()->selectedRows().size(), 1);
        QVERIFY(w.CurrentOrder);
        QCOMPARE(w.CurrentOrder->Customer().FullName, first);
    }

    // With many rows a key that changes few of them moves only those; a key that changes many hands
    // over all. Either way the tree shows the matches in their order, the selection stays, and going back
    // brings every row back in its place.
    void fewOrManyRowsChange()
    {
        MainWindowFixture f;
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        for (int i = 0; i < 30; ++i)
            storeOrder(QString("Person %1").arg(i, 2, 10, QChar('0')), "Firm", QString("PO-%1").arg(i), "TV");
        storeOrder("Zed Other", "Firm", "PO-Z", "TV");
        w.ReloadOrders();
        QLineEdit* edit = w.OrdersTree()->Search()->edit();
        const QStringList all = rowNames(w.OrdersTree()->treeBrevanta);
        QCOMPARE(all.size(), 31);
        auto only = [&all](const QString& part) {
            QStringList names;
            for (const QString& name : all)
                if (name.contains(part, Qt::CaseInsensitive))
                    names << name;
            return names;
        };
        // Selects the sixth row, which must stay current through every text below.
        w.OrdersTree()->treeBrevanta->setCurrentIndex(w.OrdersTree()->treeBrevanta->model()->index(5, 0));
        const QString kept = all.at(5);
        TOrder* selected = w.CurrentOrder;
        QVERIFY(selected);

        for (const QString& text :
             {"per", "pers", "person 1", "person 17", "person 1", "", "zed", "", "PERSON"}) {
            edit->setText(text);
            QCOMPARE(rowNames(w.OrdersTree()->treeBrevanta), text.isEmpty() ? all : only(text));
            // Shown agrees with the number of rows the tree actually has.
            QCOMPARE(w.OrdersTree()->Search()->Shown(), int(rowNames(w.OrdersTree()->treeBrevanta).size()));
        }
        // After all the changes the current row still carries the name that was selected.
        QCOMPARE(w.OrdersTree()->treeBrevanta->currentIndex().data().toString().section("<br>", 0, 0).mid(6), kept);
        QCOMPARE(w.CurrentOrder, selected);
        edit->clear();
        // Clearing the search restores every row in its first position.
        QCOMPARE(rowNames(w.OrdersTree()->treeBrevanta), all);
    }
};

QTEST_MAIN(TestOrderSearch)
#include "test_ordersearch.moc"
