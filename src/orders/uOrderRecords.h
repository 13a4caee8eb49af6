#pragma once

#include <QList>

class TOrder;

// Deletes the order's row, its items, its memos and the charts of both that nothing else uses (a
// sample order shares its chart with its items and products), then removes the first order with the
// same OrderID from loadedOrders and frees it. That may be `order` itself: the caller must not use it
// afterwards unless it was not in the list. False (message shown) leaves the database and the list
// unchanged. An order another PC deleted first is told so and leaves the list.
bool DeleteOrder(TOrder* order, QList<TOrder*>& loadedOrders);

// The deletes of DeleteOrder, inside the caller's transaction; items and memos another PC added since
// the order was read go too. False when the order's row was gone already (nothing deleted). Throws
// DbError.
bool DeleteOrderRows(const TOrder& order);
