#include "orders/uOrderRecords.h"

#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"

bool DeleteOrder(TOrder* order, QList<TOrder*>& loadedOrders)
{
    if (!order)
        return false;
    const int orderID = order->OrderID;
    try {
        // All or nothing: a half-deleted order would stay in the list while its row is gone.
        Db::Transaction transaction;
        if (Db::exec(Queries::qryDeleteCustomerOrder, {{"P_OrderID", orderID}}).numRowsAffected() == 0) {
            // Another PC was first; its delete took the rest.
            ShowPlainMessage(QStringLiteral("This order was already deleted on another computer."));
        } else {
            Db::exec(Queries::qryDeleteState, {{"P_StateID", order->MasterStatesID}});
            for (const TOrderItem* item : order->Items) {
                Db::exec(Queries::qryDeleteOrderItem, {{"P_OrderItemID", item->OrderItemsID}});
                Db::exec(Queries::qryDeleteState, {{"P_StateID", item->StatesID}});
            }
            // Items another PC added since the order was read go too.
            const TParams byOrder{{"p_oid", orderID}};
            Db::exec(QStringLiteral("delete from States where StateID in (select StatesID from OrderItems "
                                    "where BrevantaID = :p_oid)"),
                     byOrder);
            Db::exec(QStringLiteral("delete from OrderItems where BrevantaID = :p_oid"), byOrder);
            transaction.commit();
        }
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
