#pragma once

#include <QList>

class TOrder;

// Deletes the order's row, its items and the charts of both (its memos stay), then removes the first
// order with the same OrderID from loadedOrders and frees it. That may be `order` itself: the caller
// must not use it afterwards unless it was not in the list. False (message shown) leaves the database
// and the list unchanged. An order another PC deleted first is told so and leaves the list.
bool DeleteOrder(TOrder* order, QList<TOrder*>& loadedOrders);
