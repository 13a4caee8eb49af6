#pragma once

#include <functional>

class QDialog;
class TfrmMainAddAnOrder;
class TOrder;
class TOrderHost;
struct TCompletionSummary;

// Keeps the main window's modal flag set for a whole run of wizard windows, however it ends.
struct TWizardModalGuard
{
    TWizardModalGuard();
    ~TWizardModalGuard();
};

// Shows one step modally; true when it was accepted ("Next" or "Finish"). False without showing once
// the program is ending.
bool WizardStepAccepted(QDialog& step);

// The new order wizard: customer, items, process chart, summary. The order is stored only by the
// last step's Finish; then the orders are reloaded. True when an order was stored. A caller may prepare
// the first step before it shows (a pre-filled customer).
bool RunNewOrderWizard(TOrderHost& main, const std::function<void(TfrmMainAddAnOrder&)>& prepareStep1 = {});

// After a new order was stored: the window reads it (and the customer's other orders when the store
// changed the customer's row) and selects it.
void ShowStoredNewOrder(TOrderHost& main, const TOrder& stored, const TCompletionSummary& summary);
