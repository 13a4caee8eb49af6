#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDriver>
#include <QStringList>
#include <QTimer>
#include <functional>

class DbError;
class TdmOrders;
class TOrderHost;
class TMemoPanel;
class TOrder;

// What a batch of the server's change notices ("brevanta 12", "states 40", "customers", "all", ...)
// asks to read again.
struct TChangeNotices
{
    bool Everything = false;
    QSet<int> Orders; // orders whose row or items changed
    QSet<int> Memos;  // orders whose memos changed
    QSet<int> Charts; // chart rows, each of an order or of one of its items
    void add(const QString& payload);
    bool isEmpty() const { return !Everything && Orders.isEmpty() && Memos.isEmpty() && Charts.isEmpty(); }
};

// The orders owning those chart rows, as their own chart or an item's.
QSet<int> OrdersOfCharts(const QSet<int>& stateIDs);

// The orders of those customers, whose names and details each of them shows.
QSet<int> OrdersOfCustomers(const QSet<int>& customerIDs);
// The orders with items of those products, whose names each item shows.
QSet<int> OrdersOfProducts(const QSet<int>& productIDs);

// Where an order goes in a list kept in the tree's sort order (0 newest first, 1 soonest due first).
int SortedPosition(const QList<TOrder*>& orders, const TOrder& order, int sortIndex);

// What re-reading some orders did to the loaded list.
struct TListRefresh
{
    bool RowsChanged = false;       // an order came, went, moved or changed its number of items
    QList<const TOrder*> Refreshed; // orders read again in place
};

// Reads those orders again into the list: in place where loaded, inserted in sort order where new,
// removed (beforeRemoving told first, then freed) where no longer stored. Throws DbError with the list
// as far as it got.
TListRefresh RefreshLoadedOrders(QList<TOrder*>& orders, const QSet<int>& orderIDs, int sortIndex,
                                 const std::function<void(TOrder*)>& beforeRemoving);

// Reads those orders again into the main window's list and redraws their rows, keeping the selection,
// the search and the scroll position; an order removed while selected is unselected. True when the
// selected order was read again: the right half is then out of date. Throws DbError, the rows then
// matching the list as far as it was read.
bool ReadOrdersIntoWindow(TOrderHost& m, const QSet<int>& orderIDs);

// After a change here to those customers' or products' rows: their orders and the others given read
// again into the main window (the whole list when their orders cannot be found).
void RefreshOrdersOfCustomers(TOrderHost& m, const QSet<int>& customerIDs, const QSet<int>& orderIDs = {});
void RefreshOrdersOfProducts(TOrderHost& m, const QSet<int>& productIDs);

// Keeps the main window in step with the other PCs on a shared server: listens for their change
// notices, gathers them for a moment and then reads again just the orders they name. Nothing happens
// on SQLite. While a modal window is open everything waits; while a memo is being typed the selected
// order's chart, details and memos wait.
class TChangeListener : public QObject
{
    Q_OBJECT
public:
    TChangeListener(TOrderHost& main, const TMemoPanel& memos);
    ~TChangeListener() override;
    // The listener of the latest main window; none before it or after it is gone.
    static TChangeListener* Running();
    // Listens on the orders connection when it is on a server; again after each reconnect.
    void Start();
    bool Listening() const;
    // The whole list is read again as soon as the user is not busy (after a collision, for one).
    void ReloadSoon();
    // Changes have arrived that are not shown yet (the user is busy, or they are being gathered).
    bool Waiting() const { return !m_pending.isEmpty() || m_redrawSelected; }

private:
    void subscribe();
    void onNotice(const QString& payload, bool own);
    void flush();
    void apply(const TChangeNotices& notices);
    bool modalOpen() const;
    bool typingMemo() const;
    void redrawSelected();

    TOrderHost& m;
    const TMemoPanel& m_memos;
    QPointer<TdmOrders> m_module;
    QTimer m_timer;
    TChangeNotices m_pending;
    bool m_redrawSelected = false;
    bool m_flushing = false;
};

// Tells the user of a collision in its own sentence and has the list read again, or that the server is
// not answering; false (nothing shown) for any other error.
bool ReportCollision(const DbError& error);

// False, after telling the user and having the list read again, when another PC deleted the order
// meanwhile, or after telling that the server is not answering; true when it is stored (or the check
// itself failed: the action then tells its own error).
bool OrderStillStored(int orderID);
