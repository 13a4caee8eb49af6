#include "orders/uOrderRecords.h"

#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "orders/uClasses.h"

#include <QSet>

bool DeleteOrderRows(const TOrder& order)
{
    const TParams byOrder{{"p_oid", order.OrderID}};
    if (Db::exec(Queries::qryDeleteCustomerOrder, {{"P_OrderID", order.OrderID}}).numRowsAffected() == 0)
        return false;
    QSet<int> charts{order.MasterStatesID};
    for (const TOrderItem* item : order.Items)
        charts << item->StatesID;
    {
        TCursor stored(QStringLiteral("select StatesID from OrderItems where BrevantaID = :p_oid"), byOrder);
        while (stored.next())
            charts << stored.integer(0);
    }
    for (const TOrderItem* item : order.Items)
        Db::exec(Queries::qryDeleteOrderItem, {{"P_OrderItemID", item->OrderItemsID}});
    Db::exec(QStringLiteral("delete from OrderItems where BrevantaID = :p_oid"), byOrder);
    // Memos of a deleted order would never be shown again.
    Db::exec(QStringLiteral("delete from Tasks where OrderID = :p_oid"), byOrder);
    // Only once the rows that point at them are gone can the charts tell whether anything else does.
    for (int chart : std::as_const(charts))
        DeleteChartIfUnused(chart);
    return true;
}

bool DeleteOrder(TOrder* order, QList<TOrder*>& loadedOrders)
{
    if (!order)
        return false;
    const int orderID = order->OrderID;
    try {
        // All or nothing: a half-deleted order would stay in the list while its row is gone.
        Db::Transaction transaction;
        if (DeleteOrderRows(*order))
            transaction.commit();
        else
            // Another PC was first; its delete took the rest.
            ShowPlainMessage(QStringLiteral("This order was already deleted on another computer."));
    } catch (const DbError& e) {
        ShowPlainMessage(dynamic_cast<const TServerAway*>(&e)
                             ? TServerAway::Sentence()
                             : QStringLiteral("An error occurred while Deleting the Order."));
        return false;
    }
    for (int i = 0; i < loadedOrders.size(); ++i) {
        if (loadedOrders.at(i) && loadedOrders.at(i)->OrderID == orderID) {
            delete loadedOrders.takeAt(i);
            break;
        }
    }
    return true;
}
