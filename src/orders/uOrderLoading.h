#pragma once

#include <QList>
#include <QString>
#include <functional>

class TOrder;
class TCursor;

// Refills loadedOrders from the database in the order of orderLine (the tree's "order by" line), with
// one statement for the orders and one for the items of all of them. progress is told (done, total)
// about once per hundredth of the orders and after the last; the caller lets pending window messages
// run there. Orders whose customer row is missing are not loaded, nor items whose product is missing.
// On an error the orders read so far stay.
void LoadAllOrders(QList<TOrder*>& loadedOrders, const QString& orderLine,
                   const std::function<void(int done, int total)>& progress = {});

// Copies the columns of the current row of an orders query into the order and loads its items.
void FillOrderFromRow(TOrder* order, const TCursor& row);

// Fills the order from the row with that OrderID; an unknown id leaves it unchanged.
void LoadOrderByID(int orderID, TOrder* order);
// The same without a message: false when the order (or its customer) is not stored; throws DbError.
bool ReadOrderByID(int orderID, TOrder* order);

// Writes the order's dates and flags back to its row; a row that no longer exists is left alone.
void UpdateOrderInformation(TOrder* order);
// Which of them an action writes: only its own, so that a copy of the order read earlier does not
// write back what another PC changed meanwhile.
enum class TOrderFlags { All, Completion, Invoicing };
// The same without a message; throws DbError.
void StoreOrderInformation(const TOrder& order, TOrderFlags flags = TOrderFlags::All);
