#pragma once

#include "core/DateTimeUtils.h"

#include <QString>
#include <QStringList>

class TGraphicalStateChart;
class TOrderHost;
class TOrder;
struct TCustomerAsRead;

// The edits of a stored order from the main window. Each acts on the selected order, writes all of
// its changes in one transaction (nothing on failure, with a message), then reloads the orders.
// True when something was stored.
bool RunFullOrderEdit(TOrderHost& main);
bool EditOrderBasics(TOrderHost& main);
bool EditSelectCustomer(TOrderHost& main);
bool EditOrderedItems(TOrderHost& main);
bool EditOrderCustomerDetails(TOrderHost& main);

// Adds the edit commands to the Orders menu, the tree pop-up and the toolbar.
void InstallOrderEditCommands(TOrderHost& main);

// The writes of the flows, callable without windows. Each throws DbError with nothing written, and
// TCollision when the order is no longer as it was read (loadedVersion, the order's RowVersion). The
// version stored, where told, is the order's new RowVersion.
int StoreOrderBasics(int orderID, int loadedVersion, const QString& customerOrderNo,
                      const QString& internalOrderNo, TDateTime dueDate);
// Links the order to the customer step 1 read for the names shown (storing on it what was changed
// there, under the version read: TCollision when another PC stored it meanwhile), or to a new customer
// when no stored customer has those names; the customer's key.
int StoreSelectedCustomer(const TOrder& customer, int orderID, int loadedVersion,
                          const TCustomerAsRead& read);
// Writes the stage definitions of the order's chart (captions, e-mail texts and prompts, not the
// progress) unless another PC stored the order since it was read (TCollision, nothing written); the
// order's new RowVersion.
int StoreChartDefinitions(int orderID, int loadedVersion, TGraphicalStateChart& chart, int masterStatesID);
// Removes the items logged as removed, inserts new items (no chart of their own) and rewrites kept
// ones, re-resolving the product of an item whose category or model changed. Throws
// TProductUnavailable when an item's product can be neither found nor created. The order's
// RowVersion is the one it was read with.
int StoreOrderedItems(const TOrder& order, const QStringList& itemEditLog);
