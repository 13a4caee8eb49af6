/*
 * Runs the edits of an order already stored: a full four-step wizard edit, single edits of the
 * order basics, the chosen customer and the ordered items, the customer details dialog, and the
 * setup of the menu, popup and toolbar commands that start them. Each wizard edit reuses step 1 of
 * the new order wizard in edit mode, prepared from the host's current order by createStep1. The
 * Store functions are given the row version read with the order, so what they write is tied to the
 * order as it was loaded. Database failures arrive as DbError and are told to the user once. After
 * a store the host refreshes its orders and selects the edited one again.
 */
#include "entry/uOrderEdits.h"

#include "charts/uStateCharts.h"
#include "core/OrderHost.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uAddASubItem.h"
#include "entry/uCompleteOrder.h"
#include "entry/uMainAddAnOrder.h"
#include "entry/uOrderStoring.h"
#include "entry/uOrderWizard.h"
#include "entry/uSetupProcessChart.h"
#include "masters/uCustomerDialogs.h"
#include "orders/uClasses.h"
#include "orders/uSharedChanges.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {

// Step 1 of the wizard in edit mode, filled from the selected order by prepare.
std::unique_ptr<TfrmMainAddAnOrder> createStep1(TOrderHost& main,
                                                void (TfrmMainAddAnOrder::*prepare)(const TOrder&))
{
    // CreateFormChecked fills created through its reference; when it stays nullptr, step1 is empty
    // and every caller returns false.
    TfrmMainAddAnOrder* created = nullptr;
    CreateFormChecked(created, main.Settings, &main);
    std::unique_ptr<TfrmMainAddAnOrder> step1(created);
    if (step1) {
        // Every caller has checked OrderSelected first, so CurrentOrder is dereferenced only for a
        // selected order; prepare is called through the member pointer with that order.
        step1->EditMode = true;
        step1->Prepared = false;
        ((*step1).*prepare)(*main.CurrentOrder);
    }
    return step1;
}

// Appended to the generic failure sentence after two line breaks.
const QString kNothingSaved = QStringLiteral("\r\n\r\nNothing of this change was saved.");

// The database error of a flow, told once; the order stays as it was.
void tellFailure(const DbError& e, const QString& sentence)
{
    // A collision is told by ReportCollision alone, and an unavailable product by its own message;
    // only the remaining errors are logged and shown with the caller's sentence.
    if (ReportCollision(e))
        return;
    if (const auto* missing = dynamic_cast<const TProductUnavailable*>(&e)) {
        ShowPlainMessage(missing->UserMessage());
        return;
    }
    LogDbError(e);
    ShowPlainMessage(sentence + kNothingSaved);
}

// Both order numbers pass through Db::cut255 before they are written.
QString cut(const QString& text)
{
    return Db::cut255(text);
}

} // namespace

// The caller ignores the result. TCollision::OrderChanged and TCollision::OrderDeleted are what
// the update reports when the row no longer matches loadedVersion.
int StoreOrderBasics(int orderID, int loadedVersion, const QString& customerOrderNo,
                     const QString& internalOrderNo, TDateTime dueDate)
{
    // One statement compares the version, writes and counts the store.
    return Db::UpdateClaimed(QStringLiteral("Brevanta"), QStringLiteral("OrderID"), orderID, loadedVersion,
                             {{"CustomerOrderNo", cut(customerOrderNo)},
                              {"InternalOrderNo", cut(internalOrderNo)},
                              {"OrderDueDate", dueDate}},
                             TCollision::OrderChanged(), TCollision::OrderDeleted());
}

int StoreSelectedCustomer(const TOrder& c, int orderID, int loadedVersion, const TCustomerAsRead& read)
{
    // The order is claimed first, so an order changed since loading fails before the customer is
    // written. The customer ID from StoreCustomerOf is then set on the order, and commit comes
    // last, so a throw at any step leaves the transaction uncommitted.
    Db::Transaction transaction;
    Db::ClaimOrder(orderID, loadedVersion);
    const int customerID = StoreCustomerOf(c, read);
    Db::exec(QStringLiteral("Update Brevanta set CustomerID =:p_cid where OrderID =:p_oid"),
             {{"p_cid", customerID}, {"p_oid", orderID}});
    transaction.commit();
    return customerID;
}

// Returns the version from ClaimOrder; the chart writes its definitions under masterStatesID
// inside the same transaction.
int StoreChartDefinitions(int orderID, int loadedVersion, TGraphicalStateChart& chart, int masterStatesID)
{
    Db::Transaction transaction;
    const int version = Db::ClaimOrder(orderID, loadedVersion);
    chart.WriteDefinitions(masterStatesID);
    transaction.commit();
    return version;
}

// The order's own RowVersion serves as the loaded version. Items named in itemEditLog are removed
// before the remaining items are written.
int StoreOrderedItems(const TOrder& order, const QStringList& itemEditLog)
{
    Db::Transaction transaction;
    const int version = Db::ClaimOrder(order.OrderID, order.RowVersion);
    RemoveLoggedItems(itemEditLog);
    for (const TOrderItem* item : order.Items) {
        // An item with OrderItemsID 0 is new and is inserted with StatesID 0; one with ID 57 is
        // updated in place.
        if (item->OrderItemsID < 1) {
            Db::insert(QStringLiteral("OrderItems"), {{"StatesID", 0},
                                                      {"BrevantaID", order.OrderID},
                                                      {"ProductID", ResolveProduct(*item, false)},
                                                      {"Price", item->Price},
                                                      {"Quantity", item->Quantity}});
            continue;
        }
        UpdateKeptItem(*item, ResolveChangedProduct(*item, false));
    }
    transaction.commit();
    return version;
}

// Any step not accepted returns false with no refresh. Nothing is stored in this function itself;
// the refresh at the end follows step 4.
bool RunFullOrderEdit(TOrderHost& main)
{
    if (!main.OrderSelected())
        return false;
    TWizardModalGuard modal;
    const int orderID = main.CurrentOrder->OrderID;
    // Read before the edit, so the orders of both the old and the new customer are refreshed when
    // the customer changes.
    const int loadedCustomerID = main.CurrentOrder->CustomerID;
    std::unique_ptr<TfrmMainAddAnOrder> step1 = createStep1(main, &TfrmMainAddAnOrder::LoadExistingOrder);
    if (!step1)
        return false;
    if (!WizardStepAccepted(*step1))
        return false;
    TfrmAddASubItem step2(step1->Order(), main.Settings.currency(), &main);
    step2.DrawBackground(QStringLiteral("Edit an existing Order: Order Items"), QStringLiteral("2 of 4"));
    step2.EditMode = true;
    step2.Prepared = false;
    // The steps' own captions name a new order.
    const QString title = QStringLiteral("Customer Order - Edit Order  Step %1 of 4");
    step2.setWindowTitle(title.arg(2));
    if (!WizardStepAccepted(step2))
        return false;
    TfrmSetupProcessChartStages step3(step1->Order(), true, &main);
    step3.setWindowTitle(title.arg(3));
    if (!WizardStepAccepted(step3))
        return false;
    // Step 4 is given step 1 and step 2 themselves, so it can read the entries of both.
    TfrmCompleteOrder step4(*step1, &step2, main.Settings, &main);
    step4.EditMode = true;
    step4.setWindowTitle(title.arg(4));
    if (!WizardStepAccepted(step4))
        return false;
    // The customer's row was stored with the order: its other orders show it too.
    RefreshOrdersOfCustomers(main, {loadedCustomerID, step1->Order()->CustomerID}, {orderID});
    main.SelectOrder(orderID);
    return true;
}

bool EditOrderBasics(TOrderHost& main)
{
    if (!main.OrderSelected())
        return false;
    TWizardModalGuard modal;
    const int orderID = main.CurrentOrder->OrderID;
    const int loadedVersion = main.CurrentOrder->RowVersion;
    std::unique_ptr<TfrmMainAddAnOrder> step1 =
        createStep1(main, &TfrmMainAddAnOrder::PrepareOrderBasicsEdit);
    if (!step1)
        return false;
    // Stays false when the entries are unchanged or storing fails; the refresh below still runs in
    // both cases.
    bool stored = false;
    // While the server is away the window comes back with what was typed, to try again or cancel.
    for (;;) {
        if (!WizardStepAccepted(*step1))
            return false;
        const TOrder* o = step1->Order();
        // When all three values equal those loaded, the loop ends without a store.
        if (o->CustomerOrderNo == step1->LoadedCustomerOrderNo &&
            o->InternalOrderNo == step1->LoadedInternalOrderNo && o->OrderDueDate == step1->LoadedDueDate)
            break;
        try {
            StoreOrderBasics(orderID, loadedVersion, o->CustomerOrderNo, o->InternalOrderNo, o->OrderDueDate);
            stored = true;
            break;
        } catch (const DbError& e) {
            if (!ReportCollision(e)) {
                LogDbError(e);
                ShowPlainMessage(QStringLiteral("Unable to update Order Basic details for this Order."));
            }
            // Only TServerAway shows the window again; a collision or any other error leaves the
            // loop.
            if (!dynamic_cast<const TServerAway*>(&e))
                break;
        }
    }
    // Runs after a failure too, so the list shows the order as it is now stored.
    main.RefreshOrders({orderID});
    main.RefreshDetails();
    main.SelectOrder(orderID);
    return stored;
}

bool EditSelectCustomer(TOrderHost& main)
{
    if (!main.OrderSelected())
        return false;
    TWizardModalGuard modal;
    const int orderID = main.CurrentOrder->OrderID;
    const int loadedVersion = main.CurrentOrder->RowVersion;
    std::unique_ptr<TfrmMainAddAnOrder> step1 =
        createStep1(main, &TfrmMainAddAnOrder::PrepareSelectCustomerEdit);
    if (!step1)
        return false;
    int customerID = 0;
    for (;;) {
        if (!WizardStepAccepted(*step1))
            return false;
        try {
            customerID = StoreSelectedCustomer(*step1->Order(), orderID, loadedVersion, step1->CustomerRead);
            break;
        } catch (const DbError& e) {
            tellFailure(e, QStringLiteral("Unable to update CustomerID for this Order."));
            // While the server is away the window comes back with what was typed; after another PC
            // stored the customer, with it as stored and what was changed here, to store over it.
            const auto* collision = dynamic_cast<const TCollision*>(&e);
            // After another PC stored the customer, RereadCustomer refreshes the untouched fields
            // and the window is shown again. If the reread itself fails, it is logged and the
            // server-away check decides.
            if (collision && collision->Kind == TCollision::TRowKind::Customer) {
                try {
                    step1->RereadCustomer();
                    continue;
                } catch (const DbError& again) {
                    LogDbError(again);
                }
            }
            // Every error other than TServerAway ends the edit without a refresh.
            if (!dynamic_cast<const TServerAway*>(&e))
                return false;
        }
    }
    // The chosen customer's row was stored as shown: its other orders show it too.
    RefreshOrdersOfCustomers(main, {customerID}, {orderID});
    main.SelectOrder(orderID);
    return true;
}

bool EditOrderedItems(TOrderHost& main)
{
    if (!main.OrderSelected())
        return false;
    TWizardModalGuard modal;
    const int orderID = main.CurrentOrder->OrderID;
    std::unique_ptr<TfrmMainAddAnOrder> step1 = createStep1(main, &TfrmMainAddAnOrder::LoadExistingOrder);
    if (!step1)
        return false;
    // Step 1 is never shown here; it only holds the loaded order that step 2 edits and that is
    // stored.
    TfrmAddASubItem* created = nullptr;
    CreateFormChecked(created, step1->Order(), main.Settings.currency(), &main);
    std::unique_ptr<TfrmAddASubItem> step2(created);
    if (!step2)
        return false;
    step2->EditMode = true;
    step2->Prepared = false;
    // Step 2 is the only step here, so Next becomes Finish.
    step2->FollowsEarlierSteps = false;
    step2->btnNext->setText(QStringLiteral("Finish"));
    step2->setWindowTitle(QStringLiteral("Customer Order - Edit Order Items"));
    step2->DrawBackground(QStringLiteral("Edit an existing Order: Order Items"), QStringLiteral("1 of 1"));
    // Finish stays open when storing fails, so the entries can be tried again or cancelled.
    for (;;) {
        if (!WizardStepAccepted(*step2))
            return false;
        try {
            StoreOrderedItems(*step1->Order(), step2->ItemEditLog);
            break;
        } catch (const DbError& e) {
            tellFailure(e,
                        QStringLiteral("Unable to update the Ordered Items of this Order: the database did "
                                       "not accept the change."));
            // Another PC's change cannot be outlasted by trying again.
            if (dynamic_cast<const TCollision*>(&e))
                return false;
        }
    }
    main.RefreshOrders({orderID});
    main.RefreshDetails();
    main.SelectOrder(orderID);
    return true;
}

bool EditOrderCustomerDetails(TOrderHost& main)
{
    if (!main.OrderSelected())
        return false;
    // No wizard guard is used here: the customer dialog loads the order's customer by ID, and only
    // an accepted dialog refreshes that customer's orders.
    TfrmEditACustomer* frmEditACustomer = nullptr;
    CreateFormChecked(frmEditACustomer, &main);
    if (!frmEditACustomer)
        return false;
    const int orderID = main.CurrentOrder->OrderID;
    const int customerID = main.CurrentOrder->CustomerID;
    frmEditACustomer->Load(customerID);
    if (ShowCreatedFormModal(frmEditACustomer) != QDialog::Accepted)
        return false;
    RefreshOrdersOfCustomers(main, {customerID});
    main.SelectOrder(orderID);
    return true;
}

void InstallOrderEditCommands(TOrderHost& main)
{
    // Each action is parented to main, which owns it; its object name is set from the given
    // Latin-1 name.
    auto action = [&main](const char* name, const QString& caption) {
        auto* a = new QAction(caption, &main);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QAction* tbiEditOrder = action("tbiEditOrder", QStringLiteral("Edit this Order..."));
    tbiEditOrder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QObject::connect(tbiEditOrder, &QAction::triggered, &main, [&main] { RunFullOrderEdit(main); });
    // The edit action goes into every menu that holds tbiAddOrder, placed before tbiDeleteOrder.
    for (QObject* owner : main.tbiAddOrder->associatedObjects())
        if (auto* orders = qobject_cast<QMenu*>(owner))
            orders->insertAction(main.tbiDeleteOrder, tbiEditOrder);

    QAction* tbiCustomer = action("tbiCustomer", QStringLiteral("Edit Customer Details..."));
    QAction* basics = action("tbiEditCustomerOrderBasics", QStringLiteral("Order Basics..."));
    QAction* items = action("tbiEditCustomerOrderOrderItems", QStringLiteral("Ordered Items..."));
    QAction* customer = action("tbiEditCustomerOrderSelectCustomer", QStringLiteral("Select Customer..."));
    QObject::connect(tbiCustomer, &QAction::triggered, &main, [&main] { EditOrderCustomerDetails(main); });
    QObject::connect(basics, &QAction::triggered, &main, [&main] { EditOrderBasics(main); });
    QObject::connect(items, &QAction::triggered, &main, [&main] { EditOrderedItems(main); });
    QObject::connect(customer, &QAction::triggered, &main, [&main] { EditSelectCustomer(main); });
    // Edit Customer Details goes before the Edit Order Details submenu; the three detail edits go
    // into that submenu before the progress chart action.
    main.popupmenuEditThisOrder->insertAction(main.popupmenuEditOrderDetails->menuAction(), tbiCustomer);
    main.popupmenuEditOrderDetails->insertActions(main.tbiEditCustomerOrderProgressChart,
                                                  {basics, items, customer});

    // The popup's actions are copies whose triggered signal fires the original action, so each
    // command keeps a single handler.
    auto* popup = new QMenu(&main);
    popup->setObjectName(QStringLiteral("popupmenuEditButton"));
    QAction* customer1 = action("tbiEditCustomer1", QStringLiteral("Edit Customer Details..."));
    popup->addAction(customer1);
    QObject::connect(customer1, &QAction::triggered, tbiCustomer, &QAction::trigger);
    QMenu* details = popup->addMenu(QStringLiteral("Edit Order Details"));
    const std::pair<const char*, QAction*> copies[] = {
        {"tbiEditCustomerOrderBasics1", basics},
        {"tbiEditCustomerOrderOrderItems1", items},
        {"tbiEditCustomerOrderSelectCustomer1", customer},
        {"tbiEditCustomerOrderProgressChart1", main.tbiEditCustomerOrderProgressChart}};
    for (const auto& copy : copies) {
        QAction* a = action(copy.first, copy.second->text());
        details->addAction(a);
        QObject::connect(a, &QAction::triggered, copy.second, &QAction::trigger);
    }

    auto* btnEditOrder = new QToolButton(main.tbMain);
    btnEditOrder->setObjectName(QStringLiteral("btnEditOrder"));
    btnEditOrder->setText(QStringLiteral("Edit this Order"));
    btnEditOrder->setToolTip(QStringLiteral("Edit this Order"));
    // Right after "New Order", wherever the other buttons go.
    const QList<QAction*> tools = main.tbMain->actions();
    QAction* before = nullptr;
    for (int i = 0; i < tools.size(); ++i)
        if (main.tbMain->widgetForAction(tools[i]) == main.btnNewOrder && i + 1 < tools.size())
            before = tools[i + 1];
    if (before)
        main.tbMain->insertWidget(before, btnEditOrder);
    else
        main.tbMain->addWidget(btnEditOrder);
    // Opens only while an order is selected, with the popup's top-left at the button's bottom-left
    // corner.
    QObject::connect(btnEditOrder, &QToolButton::clicked, &main, [&main, btnEditOrder, popup] {
        if (main.OrderSelected())
            popup->popup(btnEditOrder->mapToGlobal(QPoint(0, btnEditOrder->height())));
    });
}
