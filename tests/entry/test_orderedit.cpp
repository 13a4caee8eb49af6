/*
 * Tests the main window's order edit commands by driving their modal dialogs, then comparing the
 * stored rows and the window's loaded order objects. Each test builds an OrderEditTest, whose
 * MainWindowFixture starts the window with the quiet settings; start then stores one customer's
 * two-item order and reloads the orders. ModalScript maps dialog object names to handlers, runs a
 * command and counts the handlers that ran, and actInModal answers a dialog that opens from inside
 * another. snapshot and customerRows turn tables into text, so "nothing written" becomes a string
 * comparison. Failures come from RefuseWrites, and updates made straight through Db::exec that
 * raise RowVersion are the other computer's change in the concurrency tests.
 */
#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uAddASubItem.h"
#include "entry/uCompleteOrder.h"
#include "entry/uMainAddAnOrder.h"
#include "entry/uOrderEdits.h"
#include "entry/uSetupProcessChart.h"
#include "masters/uCustomerDialogs.h"
#include "masters/uExtraCustomerDetails.h"
#include "masters/uManageProducts.h"
#include "masters/uProductDialogs.h"
#include "orders/uClasses.h"
#include "orders/uOrderLoading.h"
#include "orders/uBox32.h"
#include "orders/uOrdersTree.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Settings text handed to the fixture, with ShowTutorial and ShowTips both 0.
const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

// Every row of the tables an edit may touch, as text, to compare before and after.
QString snapshot()
{
    // The tables any edit here may touch. Each row's values are joined by '|' and the rows by
    // newlines.
    QString all;
    for (const QString& table : {"Customers", "Brevanta", "OrderItems", "Products", "States"})
        for (const TRow& row : Db::select("select * from " + table)) {
            for (int i = 0; i < row.record().count(); ++i)
                all += row.record().value(i).toString() + '|';
            all += '\n';
        }
    return all;
}

// The keys storeOrder made, left at 0 until filled.
struct StoredOrder
{
    int customer = 0, order = 0, tv = 0, cable = 0, tvItem = 0, cableItem = 0, itemChart = 0;
};

// One customer's order of two items; the first item has a chart row of its own.
StoredOrder storeOrder()
{
    // Only the TV item gets a chart row (EntryKey "item"); the cable item has chart 0. The order's
    // chart has EntryKey "order" and the text "Acknowledge".
    StoredOrder s;
    TCustomerFields c;
    c.FullName = "Ann Field";
    c.CompanyName = "Field Ltd";
    c.Salutation = "Ann";
    c.City = "Leeds";
    s.customer = AddCustomer(c);
    s.tv = AddProduct("Television", "TV-1", 0, 500.0);
    s.cable = AddProduct("Cable", "C-2", 0, 3.0);
    s.itemChart = Db::insert("States", {{"EntryKey", "item"}, {"State1Text", ""}});
    const int chart = Db::insert("States", {{"EntryKey", "order"}, {"State1Text", "Acknowledge"}});
    // Kind 1 dates the order 5 days back with its due date 25 days ahead, as the record tests
    // show.
    s.order = AddOrder("PO-1", "W00001", 1, s.customer, chart);
    s.tvItem = AddOrderItem(s.itemChart, s.tv, 2, 450.0, s.order);
    s.cableItem = AddOrderItem(0, s.cable, 5, 3.0, s.order);
    return s;
}

// Holds the running window fixture and the keys of the stored order for one test.
class OrderEditTest
{
public:
    MainWindowFixture f{kQuiet};
    StoredOrder s;
    TfrmMainPellomarAlpha& w() { return *f.window; }
    // The order is stored only after the fixture has started, so it lands in the fixture's
    // database. ReloadOrders is needed for the tree to list it.
    bool start()
    {
        if (!f.start())
            return false;
        s = storeOrder();
        w().ReloadOrders();
        return true;
    }
    // Selects the tree's first row. With a single stored order that is the order under test.
    void select()
    {
        w().findChild<QTreeView*>("treeBrevanta")
            ->setCurrentIndex(w().findChild<QTreeView*>("treeBrevanta")->model()->index(0, 0));
    }
    QAction* action(const char* name) { return w().findChild<QAction*>(name); }
    // Looks the order up by key among the window's loaded orders and returns nullptr when it is
    // absent. Tests compare these pointers to see whether an order was read again.
    TOrder* loaded(int orderID)
    {
        for (TOrder* order : w().LoadedOrders)
            if (order->OrderID == orderID)
                return order;
        return nullptr;
    }
};

// btnNext is the wizard's forward button, which is also its Finish button on a last step.
void finish(QDialog* d)
{
    d->findChild<QPushButton*>("btnNext")->click();
}

// Types a city in step 1's "Addresses & Other Details"; returns the city the dialog offered.
QString typeCity(TfrmMainAddAnOrder* step, const QString& city)
{
    // The handler is registered before the click because the details dialog is modal and the click
    // returns only once it has closed. The city is read before typing, so the caller learns what
    // was prefilled.
    QString offered;
    actInModal("frmExtraCustomerDetails", [&](QDialog* dialog) {
        auto* details = static_cast<TfrmExtraCustomerDetails*>(dialog);
        offered = details->edCity->text();
        details->edCity->setText(city);
        details->btnClose->click();
    });
    step->btnOtherDetails->click();
    return offered;
}

// Picks a company and then its first full name from step 1's look-up lists, as the user does by
// entering the company field, Down and Enter.
void pickCustomer(TfrmMainAddAnOrder* step, const QString& company)
{
    // The look-up lists are filled on entering the company field, so a FocusIn is sent before the
    // text is typed.
    QFocusEvent entering(QEvent::FocusIn);
    QApplication::sendEvent(step->edCompany, &entering);
    step->edCompany->setText(company);
    QTest::keyClick(step->edCompany, Qt::Key_Down);
    QTest::keyClick(step->edCompany, Qt::Key_Return);
    QTest::keyClick(step->edFullName, Qt::Key_Down);
    QTest::keyClick(step->edFullName, Qt::Key_Return);
}

// A second customer at another firm, with details of its own.
int addOtherCustomer()
{
    // Bob has his own firm, salutation, email and city, so a test can tell his details apart from
    // Ann's.
    TCustomerFields other;
    other.FullName = "Bob Other";
    other.CompanyName = "Other plc";
    other.Salutation = "Bob";
    other.EmailAddress = "bob@other.example";
    other.City = "Munich";
    return AddCustomer(other);
}

// Ordered by key, so startsWith on an earlier result checks that the earlier rows are unchanged
// when a new customer has been appended.
QString customerRows()
{
    QString all;
    for (const TRow& row : Db::select("select * from Customers order by CustomerID")) {
        for (int i = 0; i < row.record().count(); ++i)
            all += row.record().value(i).toString() + '|';
        all += '\n';
    }
    return all;
}

} // namespace

class TestOrderEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void init() { MessageBoxHook::clear(); }

    // Every command that needs a selected order, including the second actions bound to the same
    // commands.
    void commandsNeedASelection_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* name :
             {"tbiEditOrder", "tbiCustomer", "tbiEditCustomerOrderBasics", "tbiEditCustomerOrderOrderItems",
              "tbiEditCustomerOrderSelectCustomer", "tbiEditCustomerOrderBasics1"})
            QTest::newRow(name) << name;
    }
    // Without a selected order each command says so and opens nothing; the menus carry the items.
    void commandsNeedASelection()
    {
        QFETCH(QString, action);
        // start does not select anything, so there is no current order when the action runs.
        OrderEditTest t;
        QVERIFY(t.start());
        QAction* a = t.w().findChild<QAction*>(action);
        QVERIFY(a);
        a->trigger();
        QCOMPARE(MessageBoxHook::lastText(), QString("Please select an Order first."));
        QVERIFY(!ModalFormOpen());
        // The menus are checked here too: the progress-chart action ends the order-details menu,
        // and the customer action heads the edit-this-order menu.
        QCOMPARE(t.w().popupmenuEditOrderDetails->actions().last(), t.w().tbiEditCustomerOrderProgressChart);
        QCOMPARE(t.w().popupmenuEditThisOrder->actions().first()->objectName(), QString("tbiCustomer"));
    }

    // The toolbar button opens its pop-up under itself only with an order selected.
    void editButtonPopup()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        auto* button = t.w().findChild<QToolButton*>("btnEditOrder");
        auto* popup = t.w().findChild<QMenu*>("popupmenuEditButton");
        QVERIFY(button && popup);
        // Without a selection the click only reports the missing order.
        button->click();
        QCOMPARE(MessageBoxHook::lastText(), QString("Please select an Order first."));
        QVERIFY(!popup->isVisible());
        t.select();
        t.w().move(200, 150); // away from the screen's edge, which would push the pop-up aside
        button->click();
        QTRY_VERIFY(popup->isVisible());
        // The pop-up's top-left is the button's bottom-left corner in screen coordinates.
        QCOMPARE(popup->pos(), button->mapToGlobal(QPoint(0, button->height())));
        popup->hide();
    }

    // Order Basics: unchanged writes nothing, Cancel writes nothing, a changed time of day is a change.
    void orderBasics()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        const QString before = snapshot();
        // The first pass finishes without changes and the second changes the number and then
        // cancels. Both must leave every table as it was.
        for (const bool cancel : {false, true}) {
            t.select();
            ModalScript script;
            script.on("frmMainAddAnOrder", [cancel](QDialog* d) {
                auto* step = static_cast<TfrmMainAddAnOrder*>(d);
                // In Order Basics the customer's company cannot be edited.
                QVERIFY(!step->edCompany->isEnabled());
                if (cancel) {
                    step->edCustomersOrderNumber->setText("CHANGED");
                    MessageBoxHook::queueAnswer(mrYes); // something was entered: Cancel asks
                    step->btnCancel->click();
                } else {
                    step->btnNext->click();
                }
            });
            script.run([&] { t.action("tbiEditCustomerOrderBasics")->trigger(); });
            QCOMPARE(script.done(), 1);
            QCOMPARE(snapshot(), before);
        }
        t.select();
        // The stored due date before the edit, compared after it.
        const TDateTime due = Db::select("select OrderDueDate from Brevanta").value(0).number("OrderDueDate");
        ModalScript script;
        script.on("frmMainAddAnOrder", [](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            step->edCustomersOrderNumber->setText("PO-2");
            // The date and time together: an hour on the time alone wraps round to the same day after 23:00.
            step->dtpEstimatedCompletionDate->setDateTime(step->dtpEstimatedCompletionDate->dateTime().addSecs(3600));
            step->btnNext->click();
        });
        // The second basics action opens the same step as the first.
        script.run([&] { t.action("tbiEditCustomerOrderBasics1")->trigger(); });
        const TRow row = Db::select("select * from Brevanta").value(0);
        QCOMPARE(row.text("CustomerOrderNo"), QString("PO-2"));
        QCOMPARE(row.text("InternalOrderNo"), QString("W00001"));
        // One hour is 1/24 of a day; the comparison allows one second (1/86400 of a day).
        QVERIFY(qAbs(row.number("OrderDueDate") - due - 1.0 / 24) < 1.0 / 86400);
        // The window's loaded order carries the new number without a manual reload.
        QCOMPARE(t.w().LoadedOrders.value(0)->CustomerOrderNo, QString("PO-2"));
        QVERIFY(!ModalFormOpen());
    }

    // Select Customer: Cancel writes nothing; the names of a stored customer link to it and overwrite
    // its details; a new name makes a new customer and the old one stays.
    void selectCustomer()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        TCustomerFields other;
        other.FullName = "Bob Other";
        other.CompanyName = "Other plc";
        other.Salutation = "Bob";
        // Bob has no city, which the check after linking relies on.
        const int otherID = AddCustomer(other);
        const QString before = snapshot();
        t.select();
        {
            ModalScript cancel;
            cancel.on("frmMainAddAnOrder", [](QDialog* d) {
                auto* step = static_cast<TfrmMainAddAnOrder*>(d);
                step->edFullName->setText("Never Stored");
                MessageBoxHook::queueAnswer(mrYes);
                step->btnCancel->click();
            });
            // The cancel goes through the second select-customer action.
            cancel.run([&] { t.action("tbiEditCustomerOrderSelectCustomer1")->trigger(); });
            QCOMPARE(cancel.done(), 1);
        }
        QCOMPARE(snapshot(), before);
        t.select();
        ModalScript script;
        script.on("frmMainAddAnOrder", [](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            // In Select Customer the order number cannot be edited.
            QVERIFY(!step->edCustomersOrderNumber->isEnabled());
            step->edCompany->setText("Other plc");
            step->edFullName->setText("Bob Other");
            step->edSalutation->setText("Robert");
            step->btnNext->click();
        });
        script.run([&] { t.action("tbiEditCustomerOrderSelectCustomer")->trigger(); });
        QCOMPARE(Db::select("select CustomerID from Brevanta").value(0).integer("CustomerID"), otherID);
        TRow bob = Db::select("select * from Customers where CustomerID = :id", {{"id", otherID}}).value(0);
        QCOMPARE(bob.text("Salutation"), QString("Robert"));
        // Bob's empty city must stay empty instead of taking the old customer's Leeds.
        QCOMPARE(bob.text("City"), QString()); // Bob's own details, not those of the order's old customer
        QCOMPARE(t.w().LoadedOrders.value(0)->Customer().FullName, QString("Bob Other"));

        t.select();
        ModalScript second;
        second.on("frmMainAddAnOrder", [](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            step->edFullName->setText("Cy New");
            step->btnNext->click();
        });
        second.run([&] { t.action("tbiEditCustomerOrderSelectCustomer")->trigger(); });
        // Ann, Bob and the new Cy: three customers, with Ann kept.
        QCOMPARE(Db::count("select count(*) from Customers"), 3);
        const int newID = Db::select("select CustomerID from Customers where FullName = 'Cy New'")
                              .value(0)
                              .integer("CustomerID");
        QCOMPARE(Db::select("select CustomerID from Brevanta").value(0).integer("CustomerID"), newID);

        // The order's link refused: the customer made for it is not kept either.
        RefuseWrites("Brevanta", "update");
        const QString unchanged = snapshot();
        t.select();
        ModalScript failing;
        failing.on("frmMainAddAnOrder", [](QDialog* d) {
            static_cast<TfrmMainAddAnOrder*>(d)->edFullName->setText("Dee Failing");
            static_cast<TfrmMainAddAnOrder*>(d)->btnNext->click();
        });
        failing.run([&] { t.action("tbiEditCustomerOrderSelectCustomer")->trigger(); });
        QCOMPARE(
            MessageBoxHook::lastText(),
            QString("Unable to update CustomerID for this Order.\r\n\r\nNothing of this change was saved."));
        // The snapshot equals the one taken before, so the new customer "Dee Failing" is not
        // stored either.
        QCOMPARE(snapshot(), unchanged);
    }

    // Select Customer picking a customer another PC stores before Finish: Finish says so and stores
    // nothing, the window comes back with the customer as stored and the salutation typed, and Finish
    // again stores the salutation beside the other PC's change.
    void selectCustomerAfterAnotherPcsChange()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        // Bob lives in Munich before the other computer moves him.
        const int bob = addOtherCustomer();
        t.select();
        QString afterOther, shownAgain;
        QStringList told;
        ModalScript script;
        script.on("frmMainAddAnOrder", [&](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            pickCustomer(step, "Other plc");
            step->edSalutation->setText("Robert");
            // Raising RowVersion is what marks Bob as changed elsewhere after he was picked.
            Db::exec("update Customers set City = 'Bremen', RowVersion = RowVersion + 1 where CustomerID = :c",
                     {{"c", bob}});
            afterOther = snapshot();
            // The window that comes back after the refused Finish opens from inside the click
            // below, so its handler must be registered first.
            actInModal("frmMainAddAnOrder", [&](QDialog* again) {
                auto* step = static_cast<TfrmMainAddAnOrder*>(again);
                for (const MessageBoxHook::Shown& shown : MessageBoxHook::shown())
                    told << shown.text;
                // The refused Finish stored nothing beyond the other computer's change.
                QCOMPARE(snapshot(), afterOther);
                shownAgain = step->edSalutation->text() + '|' + step->Order()->Customer().City;
                step->btnNext->click();
            });
            // This Finish is refused; the nested handler then finishes the window that comes back.
            step->btnNext->click();
        });
        script.run([&] { t.action("tbiEditCustomerOrderSelectCustomer")->trigger(); });
        QCOMPARE(told, QStringList{"This customer was changed on another computer; your changes were not saved."});
        QCOMPARE(shownAgain, QString("Robert|Bremen"));
        const TRow stored = Db::select("select * from Customers where CustomerID = :c", {{"c", bob}}).value(0);
        QCOMPARE(stored.text("Salutation"), QString("Robert"));
        QCOMPARE(stored.text("City"), QString("Bremen"));
        // Db::count returns the first column, here the order's customer key.
        QCOMPARE(Db::count("select CustomerID from Brevanta where OrderID = :o", {{"o", t.s.order}}), bob);
    }

    // Select Customer with a new name: a new contact of the order's firm starts from a copy of the old
    // customer's details, a customer of another firm from none, or from what was typed for it.
    void selectCustomerNewNameDetails_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("typedCity");
        QTest::addColumn<QString>("storedCity");
        // A new name at the order's own firm copies Ann's details, so Leeds is stored.
        QTest::newRow("same firm") << "Field Ltd"
                                   << ""
                                   << "Leeds";
        // At another firm nothing is copied, so the city stays empty.
        QTest::newRow("another firm") << "Munich GmbH"
                                      << ""
                                      << "";
        QTest::newRow("another firm, details typed") << "Munich GmbH"
                                                     << "Munich"
                                                     << "Munich";
    }
    void selectCustomerNewNameDetails()
    {
        QFETCH(QString, company);
        QFETCH(QString, typedCity);
        QFETCH(QString, storedCity);
        OrderEditTest t;
        QVERIFY(t.start());
        // Ann's row before the edit; the new customer must be appended after it.
        const QString ann = customerRows();
        QString offered;
        t.select();
        ModalScript script;
        script.on("frmMainAddAnOrder", [&](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            step->edCompany->setText(company);
            step->edFullName->setText("Cy New");
            if (!typedCity.isEmpty())
                offered = typeCity(step, typedCity);
            step->btnNext->click();
        });
        script.run([&] { t.action("tbiEditCustomerOrderSelectCustomer")->trigger(); });
        QCOMPARE(script.done(), 1);
        // Only the last row types a city, and it belongs to another firm, so the details window
        // offers no city. The other rows never open it.
        QCOMPARE(offered, QString()); // nothing of Leeds is offered for another firm
        const TRow cy = Db::select("select * from Customers where FullName = 'Cy New'").value(0);
        QCOMPARE(cy.text("CompanyName"), company);
        QCOMPARE(cy.text("City"), storedCity);
        QCOMPARE(Db::select("select CustomerID from Brevanta").value(0).integer("CustomerID"),
                 cy.integer("CustomerID"));
        QVERIFY(customerRows().startsWith(ann)); // the old customer is as it was
    }

    // The full edit shows the customer's stored details and stores what was typed there; untouched, they
    // stay as stored.
    void fullEditKeepsCustomerDetails_data()
    {
        QTest::addColumn<QString>("typedCity");
        QTest::addColumn<QString>("storedCity");
        QTest::newRow("untouched") << ""
                                   << "Leeds";
        QTest::newRow("typed") << "York"
                               << "York";
    }
    void fullEditKeepsCustomerDetails()
    {
        QFETCH(QString, typedCity);
        QFETCH(QString, storedCity);
        OrderEditTest t;
        QVERIFY(t.start());
        t.select();
        QString offered;
        ModalScript script;
        script.on("frmMainAddAnOrder", [&](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            if (!typedCity.isEmpty())
                offered = typeCity(step, typedCity);
            finish(d);
        });
        script.on("frmAddASubItem", finish);
        script.on("frmSetupProcessChartStages", finish);
        // The last step has its own Finish button instead of btnNext.
        script.on("frmCompleteOrder",
                  [](QDialog* d) { static_cast<TfrmCompleteOrder*>(d)->btnFinish->click(); });
        script.run([&] { t.w().findChild<QAction*>("tbiEditOrder")->trigger(); });
        // All four wizard steps ran.
        QCOMPARE(script.done(), 4);
        if (!typedCity.isEmpty())
            QCOMPARE(offered, QString("Leeds"));
        const TRow ann =
            Db::select("select * from Customers where CustomerID = :c", {{"c", t.s.customer}}).value(0);
        QCOMPARE(ann.text("City"), storedCity);
        QCOMPARE(ann.text("FullName").isEmpty(), false);
    }

    // The full edit with another stored customer picked in step 1: the summary says so, the order is
    // linked to that customer, and neither customer row changes (the old one keeps its other order).
    void fullEditPicksAnotherCustomer()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        const int bob = addOtherCustomer();
        // Ann's second order must keep Ann after this order moves to Bob.
        const int annsOther = AddOrder("PO-2", "W00002", 1, t.s.customer, 0);
        t.w().ReloadOrders();
        const QString customers = customerRows();
        const int order = t.s.order;
        // The tree rows are taken to follow LoadedOrders, so row i is selected when its order is
        // the one under test.
        for (int i = 0; i < t.w().findChild<QTreeView*>("treeBrevanta")->model()->rowCount(); ++i)
            if (t.w().LoadedOrders.value(i)->OrderID == order)
                t.w()
                    .findChild<QTreeView*>("treeBrevanta")
                    ->setCurrentIndex(t.w().findChild<QTreeView*>("treeBrevanta")->model()->index(i, 0));
        QCOMPARE(t.w().CurrentOrder->OrderID, order);
        QStringList summary;
        ModalScript script;
        script.on("frmMainAddAnOrder", [](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            pickCustomer(step, "Other plc");
            // Picking the company fills the name and salutation from Bob's stored row.
            QCOMPARE(step->edFullName->text(), QString("Bob Other"));
            QCOMPARE(step->edSalutation->text(), QString("Bob"));
            finish(d);
        });
        script.on("frmAddASubItem", finish);
        script.on("frmSetupProcessChartStages", finish);
        script.on("frmCompleteOrder", [&](QDialog* d) {
            auto* step4 = static_cast<TfrmCompleteOrder*>(d);
            // The summary's first top-level item holds the customer lines.
            QTreeWidgetItem* top = step4->treeCustomer->topLevelItem(0);
            for (int i = 0; top && i < top->childCount(); ++i)
                summary << top->child(i)->text(0);
            step4->btnFinish->click();
        });
        script.run([&] { t.w().findChild<QAction*>("tbiEditOrder")->trigger(); });
        QCOMPARE(script.done(), 4);
        QVERIFY(summary.contains("<html><font color=\"clRed\">Different Customer selected</font>"));
        // Neither Ann's nor Bob's row is written.
        QCOMPARE(customerRows(), customers);
        QCOMPARE(Db::select("select CustomerID from Brevanta where OrderID = :o", {{"o", order}})
                     .value(0)
                     .integer("CustomerID"),
                 bob);
        QCOMPARE(Db::select("select CustomerID from Brevanta where OrderID = :o", {{"o", annsOther}})
                     .value(0)
                     .integer("CustomerID"),
                 t.s.customer);
    }

    // The full edit picking another stored customer that lacks a salutation: what is typed for it is
    // stored on it, so the order's next update greets it. When another PC stores that customer before
    // Finish, Finish says so and stores nothing; the summary stays open with the customer as stored and
    // what was typed, and Finish again stores the salutation beside the other PC's change.
    void fullEditStoresWhatWasTypedForThePickedCustomer()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        TCustomerFields bare;
        bare.FullName = "Bob Other";
        bare.CompanyName = "Other plc";
        bare.City = "Munich";
        const int bob = AddCustomer(bare);
        t.w().ReloadOrders();
        // Ann's RowVersion, read through Db::count's first column, proves her row is not written.
        const QString annsVersion = "select RowVersion from Customers where CustomerID = :c";
        const int ann = Db::count(annsVersion, {{"c", t.s.customer}});
        t.select();
        QString afterOther;
        QStringList told;
        bool stayedOpen = false;
        ModalScript script;
        script.on("frmMainAddAnOrder", [](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            pickCustomer(step, "Other plc");
            // Bob has no salutation, so the field comes up empty.
            QCOMPARE(step->edSalutation->text(), QString());
            step->edSalutation->setText("Mr Other");
            finish(d);
        });
        script.on("frmAddASubItem", finish);
        script.on("frmSetupProcessChartStages", finish);
        script.on("frmCompleteOrder", [&](QDialog* d) {
            // Another PC moves Bob meanwhile.
            Db::exec(
                "update Customers set City = 'Bremen', RowVersion = RowVersion + 1 where CustomerID = :c",
                {{"c", bob}});
            afterOther = snapshot();
            auto* step4 = static_cast<TfrmCompleteOrder*>(d);
            // This Finish is refused because Bob's row changed; the window must stay open and
            // nothing be stored.
            step4->btnFinish->click();
            for (const MessageBoxHook::Shown& shown : MessageBoxHook::shown())
                told << shown.text;
            stayedOpen = d->isVisible() && snapshot() == afterOther;
            // The second Finish stores the typed salutation on top of the other computer's change.
            step4->btnFinish->click();
        });
        script.run([&] { t.w().findChild<QAction*>("tbiEditOrder")->trigger(); });
        QCOMPARE(script.done(), 4);
        QCOMPARE(told,
                 QStringList{"This customer was changed on another computer; your changes were not saved."});
        QVERIFY(stayedOpen);
        const TRow stored =
            Db::select("select * from Customers where CustomerID = :c", {{"c", bob}}).value(0);
        QCOMPARE(stored.text("Salutation"), QString("Mr Other"));
        QCOMPARE(stored.text("City"), QString("Bremen"));
        QCOMPARE(Db::count("select CustomerID from Brevanta where OrderID = :o", {{"o", t.s.order}}), bob);
        // Ann's version is unchanged, so her row was not written.
        QCOMPARE(Db::count(annsVersion, {{"c", t.s.customer}}), ann);
        const TOrder* order = t.loaded(t.s.order);
        QVERIFY(order);
        // The window's loaded order holds the salutation that was stored.
        QCOMPARE(order->Customer().Salutation, QString("Mr Other"));
    }

    // Ordered Items: a stored item removed with its chart, a new item of a new product (no default
    // chart, no chart of its own), a changed model re-resolving the product; an injected failure in
    // the middle writes nothing and the window stays open; Cancel writes nothing.
    void orderedItems()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        const QString before = snapshot();
        // Inserting the new item is refused, so the first Finish fails in the middle of the edit.
        RefuseWrites("OrderItems", "insert");
        bool retried = false;
        auto edit = [&](QDialog* d) {
            auto* step = static_cast<TfrmAddASubItem*>(d);
            QCOMPARE(step->windowTitle(), QString("Customer Order - Edit Order Items"));
            QCOMPARE(step->btnNext->text(), QString("Finish"));
            QTreeWidgetItem* order = step->treeBrevanta->topLevelItem(0);
            // The first child is the television, which is removed along with its chart.
            step->treeBrevanta->setCurrentItem(order->child(0)); // the television
            step->btnRemoveItem->click();
            // After the removal the cable is the first child.
            step->treeBrevanta->setCurrentItem(step->treeBrevanta->topLevelItem(0)->child(0)); // the cable
            // Changing the model makes the cable resolve to another product, Cable/C-3, stored
            // anew.
            step->edProductModel->setText("C-3");
            step->elbtnUpdateSubitem->click();
            step->edProductName->setText("Remote");
            step->edProductModel->setText("R-9");
            step->edProductPrice->setText("12.50");
            step->edProductQuantity->setText("1");
            step->elbtnAddNewSubitem->click();
            // Refused by the trigger: the window comes back with the entries for another try.
            QTimer::singleShot(300, step, [&, step] {
                QCOMPARE(QApplication::activeModalWidget(), step);
                QVERIFY(MessageBoxHook::lastText().startsWith(
                    "Unable to update the Ordered Items of this Order"));
                QCOMPARE(snapshot(), before);
                QCOMPARE(step->treeBrevanta->topLevelItem(0)->childCount(), 2);
                AllowWrites("OrderItems", "insert");
                retried = true;
                step->btnNext->click();
            });
            step->btnNext->click();
        };
        t.select();
        {
            ModalScript cancel;
            cancel.on("frmAddASubItem", [](QDialog* d) {
                auto* step = static_cast<TfrmAddASubItem*>(d);
                // Removing the first item and then cancelling writes nothing.
                step->treeBrevanta->setCurrentItem(step->treeBrevanta->topLevelItem(0)->child(0));
                step->btnRemoveItem->click();
                MessageBoxHook::queueAnswer(mrYes);
                step->btnCancel->click();
            });
            cancel.run([&] { t.action("tbiEditCustomerOrderOrderItems")->trigger(); });
            QCOMPARE(cancel.done(), 1);
        }
        QCOMPARE(snapshot(), before);
        t.select();
        ModalScript script;
        script.on("frmAddASubItem", edit);
        script.run([&] { t.action("tbiEditCustomerOrderOrderItems")->trigger(); });
        QVERIFY(retried);
        QCOMPARE(Db::count("select count(*) from OrderItems where OrderItemsID = :id", {{"id", t.s.tvItem}}),
                 0);
        // The removed TV item's own chart row is deleted with it.
        QCOMPARE(Db::count("select count(*) from States where StateID = :id", {{"id", t.s.itemChart}}), 0);
        const TRow cable =
            Db::select("select * from OrderItems where OrderItemsID = :id", {{"id", t.s.cableItem}}).value(0);
        // The cable item now points at a different product than the stored cable.
        QVERIFY(cable.integer("ProductID") != t.s.cable);
        const TRow c3 =
            Db::select("select * from Products where ProductID = :id", {{"id", cable.integer("ProductID")}})
                .value(0);
        QCOMPARE(c3.text("ProductCategory") + c3.text("ProductModel"), QString("CableC-3"));
        const TRow added =
            Db::select("select OrderItems.*, Products.DefaultStateID, Products.ProductModel from "
                       "OrderItems, Products where OrderItems.ProductID = Products.ProductID and "
                       "ProductCategory = 'Remote'")
                .value(0);
        QCOMPARE(added.text("ProductModel"), QString("R-9"));
        // The new item gets no chart, and the Remote product made for it has no default chart.
        QCOMPARE(added.integer("StatesID"), 0);
        QCOMPARE(added.integer("DefaultStateID"), 0);
        QCOMPARE(added.number("Price"), 12.5);
        QCOMPARE(t.w().LoadedOrders.value(0)->Items.size(), 2);
    }

    // Ordered Items of a sample order, "Carriage x 1" removed, Finish: the chart the order shares with
    // its items stays, and its progress area still shows the stages with their ticks.
    void removingAnItemOfASampleOrderKeepsItsChart()
    {
        // The second argument starts the fixture with its sample orders.
        MainWindowFixture f(kQuiet, true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        w.findChild<QTreeView*>("treeBrevanta")->setCurrentIndex(OrderRow(w, "P-2004-345"));
        QVERIFY(w.CurrentOrder);
        const int orderID = w.CurrentOrder->OrderID;
        const int chart = w.CurrentOrder->MasterStatesID;
        // The first stage of the order's chart is marked done, so the ticks can be checked after
        // the edit.
        Db::exec("update States set State1Completed = 1, State1CompletedDate = :d where StateID = :s",
                 {{"d", Now()}, {"s", chart}});
        ModalScript script;
        script.on("frmAddASubItem", [](QDialog* d) {
            auto* step = static_cast<TfrmAddASubItem*>(d);
            QTreeWidgetItem* order = step->treeBrevanta->topLevelItem(0);
            // The carriage item is found by its text wherever it stands among the children.
            for (int i = 0; i < order->childCount(); ++i)
                if (order->child(i)->text(0).contains("Carriage"))
                    step->treeBrevanta->setCurrentItem(order->child(i));
            step->btnRemoveItem->click();
            QCOMPARE(step->treeBrevanta->topLevelItem(0)->childCount(), 2);
            step->btnNext->click();
        });
        script.run([&] { w.findChild<QAction*>("tbiEditCustomerOrderOrderItems")->trigger(); });
        QCOMPARE(script.done(), 1);
        QVERIFY(w.CurrentOrder && w.CurrentOrder->OrderID == orderID);
        QCOMPARE(w.CurrentOrder->Items.size(), 2);
        // The order's chart, shared with its items, survives the item's removal.
        QCOMPARE(Db::count("select count(*) from States where StateID = :s", {{"s", chart}}), 1);
        // The progress area still shows four stages, with only the first done.
        QCOMPARE(w.OrderProgressChart->Stages.size(), 4);
        QVERIFY(w.OrderProgressChart->Stages.at(0)->Completed);
        QVERIFY(!w.OrderProgressChart->Stages.at(1)->Completed);
    }

    // A product that can neither be found nor created refuses the item with its own message.
    void productThatCannotBeCreated()
    {
        // No window here: StoreOrderedItems is called directly on a fresh database.
        TestDatabase db;
        const StoredOrder s = storeOrder();
        RefuseWrites("Products", "insert");
        TOrder order;
        order.OrderID = s.order;
        TOrderItem* item = order.AddItem();
        // Key 0 marks a new item, whose product must be found or created by category and model.
        item->OrderItemsID = 0;
        item->ProductCategory = "Unknown";
        item->ProductModel = "U-1";
        item->Quantity = 1;
        const QString before = snapshot();
        try {
            // The removal instruction is given with the failing item, and the snapshot check shows
            // it was not applied either.
            StoreOrderedItems(order, {"Remove OrderItemID: " + QString::number(s.tvItem)});
            QFAIL("stored an item without a product");
        } catch (const TProductUnavailable& e) {
            QVERIFY(e.UserMessage().contains("\"Unknown, U-1\" could neither be found nor created"));
        }
        QCOMPARE(snapshot(), before);
    }

    // The whole wizard on the stored order: the changed number and a new item stored; Cancel in a
    // later step stores nothing.
    void fullEdit()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        const QString before = snapshot();
        t.select();
        {
            // Step 1 changes the number, and step 2 then cancels the whole wizard.
            ModalScript cancel;
            cancel.on("frmMainAddAnOrder", [](QDialog* d) {
                static_cast<TfrmMainAddAnOrder*>(d)->edCustomersOrderNumber->setText("X");
                finish(d);
            });
            cancel.on("frmAddASubItem", [](QDialog* d) {
                MessageBoxHook::queueAnswer(mrYes);
                d->findChild<QPushButton*>("btnCancel")->click();
            });
            cancel.run([&] { t.w().findChild<QAction*>("tbiEditOrder")->trigger(); });
            // Only two windows ran before the cancel, and nothing of step 1 was stored.
            QCOMPARE(cancel.done(), 2);
        }
        QCOMPARE(snapshot(), before);
        t.select();
        ModalScript script;
        QStringList titles;
        script.on("frmMainAddAnOrder", [&](QDialog* d) {
            titles << d->windowTitle();
            static_cast<TfrmMainAddAnOrder*>(d)->edCustomersOrderNumber->setText("PO-FULL");
            finish(d);
        });
        script.on("frmAddASubItem", [&](QDialog* d) {
            titles << d->windowTitle();
            auto* step = static_cast<TfrmAddASubItem*>(d);
            step->edProductName->setText("Speaker");
            step->edProductModel->setText("S-1");
            step->edProductPrice->setText("80");
            step->edProductQuantity->setText("2");
            step->elbtnAddNewSubitem->click();
            finish(d);
        });
        script.on("frmSetupProcessChartStages", [&](QDialog* d) {
            titles << d->windowTitle();
            finish(d);
        });
        script.on("frmCompleteOrder", [&](QDialog* d) {
            titles << d->windowTitle();
            static_cast<TfrmCompleteOrder*>(d)->btnFinish->click();
        });
        script.run([&] { t.w().findChild<QAction*>("tbiEditOrder")->trigger(); });
        QCOMPARE(script.done(), 4);
        // Only the first step's title has no step count; the others say "Step n of 4".
        QCOMPARE(titles,
                 (QStringList{"Customer Order - Edit Order", "Customer Order - Edit Order  Step 2 of 4",
                              "Customer Order - Edit Order  Step 3 of 4",
                              "Customer Order - Edit Order  Step 4 of 4"}));
        QCOMPARE(Db::select("select CustomerOrderNo from Brevanta").value(0).text("CustomerOrderNo"),
                 QString("PO-FULL"));
        // The two stored items plus the Speaker.
        QCOMPARE(Db::count("select count(*) from OrderItems"), 3);
        // The new item's product is created.
        QCOMPARE(Db::count("select count(*) from Products where ProductCategory = 'Speaker'"), 1);
        QCOMPARE(t.w().LoadedOrders.value(0)->Items.size(), 3);
        QVERIFY(!ModalFormOpen());
    }

    // A change made here reads again only the orders it concerns: the others keep their objects and the
    // edited order stays selected.
    void changesReadOnlyTheirOrders()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        const int annsOther = AddOrder("PO-2", "W00002", 1, t.s.customer, 0);
        const int bobs = AddOrder("PO-3", "W00003", 1, addOtherCustomer(), 0);
        t.w().ReloadOrders();
        // Loaded orders are compared as pointers: an order read again gets a new object.
        const auto loaded = [&t](int id) { return t.loaded(id); };
        TOrder* const bob = loaded(bobs);
        QVERIFY(bob);
        QVERIFY(t.w().OrdersTree()->SelectOrder(t.s.order));
        QCOMPARE(t.w().CurrentOrder, loaded(t.s.order));

        // OrdersRead counts order reads, so each difference is the number of orders a change read
        // again.
        qint64 before = OrdersRead();
        ModalScript basics;
        basics.on("frmMainAddAnOrder", [](QDialog* d) {
            static_cast<TfrmMainAddAnOrder*>(d)->edCustomersOrderNumber->setText("PO-1B");
            finish(d);
        });
        basics.run([&] { t.action("tbiEditCustomerOrderBasics")->trigger(); });
        QCOMPARE(basics.done(), 1);
        // The basics edit reads only its own order; Bob's keeps its object.
        QCOMPARE(OrdersRead() - before, 1);
        QCOMPARE(loaded(bobs), bob);
        QVERIFY(t.w().CurrentOrder);
        QCOMPARE(t.w().CurrentOrder, loaded(t.s.order));
        QCOMPARE(t.w().CurrentOrder->CustomerOrderNo, QString("PO-1B"));

        // The customer's row shows in each of its orders.
        before = OrdersRead();
        ModalScript customer;
        customer.on("frmEditACustomer", [](QDialog* d) {
            auto* dialog = static_cast<TfrmEditACustomer*>(d);
            dialog->edEmailAddress->setText("ann@field.example");
            dialog->btnFinish->click();
        });
        customer.run([&] { t.action("tbiCustomer")->trigger(); });
        QCOMPARE(customer.done(), 1);
        // The customer edit reads both of Ann's orders, since her row shows in each of them.
        QCOMPARE(OrdersRead() - before, 2);
        QCOMPARE(loaded(annsOther)->Customer().EmailAddress, QString("ann@field.example"));
        QCOMPARE(loaded(bobs), bob);
        QCOMPARE(t.w().CurrentOrder, loaded(t.s.order));

        before = OrdersRead();
        // The queued Yes answers the delete's confirmation.
        MessageBoxHook::queueAnswer(mrYes);
        t.w().DeleteSelectedOrder();
        // The delete reads no order again. It drops the order from the loaded list and the
        // selection, leaving two tree rows.
        QCOMPARE(OrdersRead() - before, 0);
        QVERIFY(!loaded(t.s.order));
        QVERIFY(!t.w().CurrentOrder);
        QCOMPARE(loaded(bobs), bob);
        QCOMPARE(t.w().findChild<QTreeView*>("treeBrevanta")->model()->rowCount(), 2);
    }

    // A product edited in its list is read again in the orders that have it, and in no other.
    void productEditReadsItsOrders()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        const int bobs = AddOrder("PO-3", "W00003", 1, addOtherCustomer(), 0);
        t.w().ReloadOrders();
        TOrder* const bob = t.loaded(bobs);
        QVERIFY(bob);
        const qint64 before = OrdersRead();
        ModalScript script;
        // The TV's row is found in the list by product key and made current before Edit is
        // clicked.
        script.on("frmManageProducts", [&t](QDialog* d) {
            auto* list = static_cast<TfrmManageProducts*>(d);
            for (int row = 0; row < list->Rows().size(); ++row)
                if (list->Rows()[row].ID == t.s.tv)
                    list->tree->setCurrentItem(list->tree->topLevelItem(row));
            // The product's edit window opens from inside the Edit click, so its handler is
            // registered first.
            actInModal("frmEditAProduct", [](QDialog* e) {
                static_cast<TfrmEditAProduct*>(e)->edProdModel->setText("TV-2");
                static_cast<TfrmEditAProduct*>(e)->btnFinish->click();
            });
            list->btnEdit->click();
            list->btnClose->click();
        });
        script.run([&] { t.action("tbiManageProducts")->trigger(); });
        QCOMPARE(script.done(), 1);
        // Only Ann's order has the TV, so one order is read again and Bob's object is kept.
        QCOMPARE(OrdersRead() - before, 1);
        QCOMPARE(t.loaded(bobs), bob);
        QStringList models;
        for (const TOrderItem* item : t.loaded(t.s.order)->Items)
            models << item->ProductModel;
        QVERIFY2(models.contains("TV-2"), qPrintable(models.join(',')));
    }

    // Edit Customer Details: the order's customer loaded; Cancel writes nothing, Finish writes.
    // After each edit the edited order is selected and shown again, not "None Selected"; another order
    // stands first so that the selection is not the tree's first row by chance.
    void editedOrderStaysSelected_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("windows"); // as they come up, each finished
        const QString step1 = "frmMainAddAnOrder", step2 = "frmAddASubItem";
        QTest::newRow("basics") << "tbiEditCustomerOrderBasics" << QStringList{step1};
        QTest::newRow("items") << "tbiEditCustomerOrderOrderItems" << QStringList{step2};
        QTest::newRow("customer") << "tbiEditCustomerOrderSelectCustomer" << QStringList{step1};
        QTest::newRow("full edit") << "tbiEditOrder"
                                   << QStringList{step1, step2, "frmSetupProcessChartStages",
                                                  "frmCompleteOrder"};
        QTest::newRow("customer details") << "tbiCustomer" << QStringList{"frmEditACustomer"};
    }
    void editedOrderStaysSelected()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, windows);
        OrderEditTest t;
        QVERIFY(t.start());
        // The other order gets a chart of its own.
        const int chart = Db::insert("States", {{"EntryKey", "order"}, {"State1Text", "Acknowledge"}});
        AddOrder("PO-9", "W00009", 1, addOtherCustomer(), chart);
        t.w().ReloadOrders();
        QTreeView* tree = t.w().findChild<QTreeView*>("treeBrevanta");
        QCOMPARE(tree->model()->rowCount(), 2);
        // The order under test is selected by key, not by row.
        QVERIFY(t.w().OrdersTree()->SelectOrder(t.s.order));
        ModalScript script;
        for (const QString& window : windows)
            script.on(window, [](QDialog* d) {
                // The last wizard step and the customer window finish with btnFinish, the other
                // steps with btnNext.
                if (auto* last = qobject_cast<TfrmCompleteOrder*>(d))
                    last->btnFinish->click();
                else if (auto* customer = qobject_cast<TfrmEditACustomer*>(d))
                    customer->btnFinish->click();
                else
                    finish(d);
            });
        script.run([&] { t.action(qPrintable(action))->trigger(); });
        QCOMPARE(script.done(), int(windows.size()));
        QVERIFY(!ModalFormOpen());
        QVERIFY(t.w().CurrentOrder);
        QCOMPARE(t.w().CurrentOrder->OrderID, t.s.order);
        QCOMPARE(tree->selectionModel()->selectedRows().size(), 1);
        // The summary box shows the edited order's number instead of "None Selected".
        QCOMPARE(t.w().SummaryBox->heading(), QString("PO-1"));
        MessageBoxHook::clear();
        // OrderSelected must succeed without showing its "select an order" message.
        QVERIFY(t.w().OrderSelected());
        QVERIFY(MessageBoxHook::lastText().isEmpty());
    }

    void customerDetails()
    {
        OrderEditTest t;
        QVERIFY(t.start());
        const QString before = snapshot();
        // Cancel comes first, so the finishing pass starts from the same stored details.
        for (const bool cancel : {true, false}) {
            t.select();
            ModalScript script;
            script.on("frmEditACustomer", [cancel](QDialog* d) {
                auto* dialog = static_cast<TfrmEditACustomer*>(d);
                QCOMPARE(dialog->edFullname->text(), QString("Ann Field"));
                dialog->edEmailAddress->setText("ann@field.example");
                (cancel ? dialog->btnCancel : dialog->btnFinish)->click();
            });
            // Cancel goes through tbiCustomer and Finish through tbiEditCustomer1, both opening
            // the same window with Ann loaded.
            script.run([&] { t.action(cancel ? "tbiCustomer" : "tbiEditCustomer1")->trigger(); });
            QCOMPARE(script.done(), 1);
            if (cancel)
                QCOMPARE(snapshot(), before);
        }
        // Only the finishing pass stored the new email, and the loaded order shows it too.
        QCOMPARE(Db::select("select EmailAddress from Customers").value(0).text("EmailAddress"),
                 QString("ann@field.example"));
        QCOMPARE(t.w().LoadedOrders.value(0)->Customer().EmailAddress, QString("ann@field.example"));
    }
};

QTEST_MAIN(TestOrderEdit)
#include "test_orderedit.moc"
