/*
 * Runs the new order wizard as four modal steps, each shown only once the step before it was
 * accepted. Steps 2 to 4 work on the order that step 1 holds, and step 4 also reads step 2. A
 * guard keeps the main window's modal flag set for the whole run, whichever step ends it. After
 * the last step an order with a key is read back into the window and selected; without a key, all
 * orders are reloaded.
 */
#include "entry/uOrderWizard.h"

#include "core/OrderHost.h"
#include "core/uPellomarShow.h"
#include "entry/uAddASubItem.h"
#include "entry/uCompleteOrder.h"
#include "entry/uMainAddAnOrder.h"
#include "entry/uOrderStoring.h"
#include "entry/uSetupProcessChart.h"
#include "orders/uClasses.h"
#include "orders/uSharedChanges.h"

#include <memory>

TWizardModalGuard::TWizardModalGuard()
{
    ModalFormOpen() = true;
}

TWizardModalGuard::~TWizardModalGuard()
{
    ModalFormOpen() = false;
}

bool WizardStepAccepted(QDialog& step)
{
    if (TerminationRequested())
        return false;
    const int result = step.exec();
    return result == mrYes || result == QDialog::Accepted;
}

bool RunNewOrderWizard(TOrderHost& main, const std::function<void(TfrmMainAddAnOrder&)>& prepareStep1)
{
    TWizardModalGuard modal;
    TfrmMainAddAnOrder* created = nullptr;
    // CreateFormChecked may leave the pointer null; the run then ends as not stored.
    CreateFormChecked(created, main.Settings, &main);
    if (!created)
        return false;
    std::unique_ptr<TfrmMainAddAnOrder> step1(created);
    step1->EditMode = false;
    if (prepareStep1)
        prepareStep1(*step1);
    if (!WizardStepAccepted(*step1))
        return false;
    // The holder's order exists from the first show of step 1 on.
    TfrmAddASubItem step2(step1->Order(), main.Settings.currency(), &main);
    if (!WizardStepAccepted(step2))
        return false;
    TfrmSetupProcessChartStages step3(step1->Order(), false, &main);
    if (!WizardStepAccepted(step3))
        return false;
    // Declared after step1 and step2, which it refers to, so it is destroyed before them.
    TfrmCompleteOrder step4(*step1, &step2, main.Settings, &main);
    if (!WizardStepAccepted(step4))
        return false;
    const TOrder* stored = step1->Order();
    // An accepted order without a key is not shown by itself: the whole list is reloaded instead.
    if (stored->OrderID < 1) {
        main.ReloadOrders();
        return true;
    }
    ShowStoredNewOrder(main, *stored, step4.Summary);
    return true;
}

void ShowStoredNewOrder(TOrderHost& main, const TOrder& stored, const TCompletionSummary& summary)
{
    // A known customer's row that took details typed for it: its other orders show them too.
    if (summary.Customer.CustomerID > 0 && !ChangedCustomerColumns(stored, summary.Customer).isEmpty())
        RefreshOrdersOfCustomers(main, {stored.CustomerID}, {stored.OrderID});
    else
        main.RefreshOrders({stored.OrderID});
    main.SelectOrder(stored.OrderID);
}
