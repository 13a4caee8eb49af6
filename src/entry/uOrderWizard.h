#pragma once

class TfrmMainPellomarAlpha;

// The new order wizard: customer, items, process chart, summary. The order is stored only by the
// last step's Finish; then the orders are reloaded. True when an order was stored.
bool RunNewOrderWizard(TfrmMainPellomarAlpha& main);
