#pragma once

#include "charts/uStateCharts.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>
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

// The texts LoadAllOrders reads on a server, each one cursor's: to be read at the start, before it runs
// (TdmOrders::OpenAhead); it takes their rows then.
QVector<QStringList> FirstLoadReads(const QString& orderLine);

// How many order rows have been read since the program started, by any of these.
qint64 OrdersRead();

// Copies the columns of the current row of an orders query into the order and loads its items.
void FillOrderFromRow(TOrder* order, const TCursor& row);

// Fills the order from the row with that OrderID; an unknown id leaves it unchanged.
void LoadOrderByID(int orderID, TOrder* order);
// The same without a message: false when the order (or its customer) is not stored; throws DbError.
bool ReadOrderByID(int orderID, TOrder* order);
// The same for several orders in two statements, each read into the order its key names; the keys
// of the orders stored. Throws DbError.
QSet<int> ReadOrdersByIDs(const QHash<int, TOrder*>& orders);

// Writes the order's dates and flags back to its row, with a message when that fails; a row that no
// longer exists is left alone.
void UpdateOrderInformation(TOrder* order);
// Which of them an action writes: only its own.
enum class TOrderFlags { All, Completion, Invoicing };
// The same without a message, over the row as read (the order's RowVersion, counted up on success):
// throws TCollision when another PC stored or deleted the order meanwhile (nothing written), DbError.
// The new RowVersion.
int StoreOrderInformation(TOrder& order, TOrderFlags flags = TOrderFlags::All);
// The progress of those stages of the chart and the order's completion, stored together, and only onto
// the ticks `shown`: false when the stored ticks are others (nothing written). Throws TCollision when
// another PC stored the order since it was read, DbError when the database refused.
bool StoreTicksAndCompletion(TOrder& order, TGraphicalStateChart& chart, const QVector<int>& stages,
                             const QVector<TGraphicalStateChart::TProgress>& shown);
