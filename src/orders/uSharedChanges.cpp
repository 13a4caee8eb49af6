/*
 * Turns the server's change notices into fresh reads of just the orders they affect.
 * TChangeListener::onNotice parses each payload into the pending TChangeNotices and starts a short
 * single-shot timer. flush then waits until no modal window, load or busy panel is in the way, and
 * hands the gathered batch to apply. apply either reloads the whole list or calls
 * ReadOrdersIntoWindow, whose RefreshLoadedOrders re-reads the named orders in place, inserts new
 * ones in sort order and drops deleted ones. A redraw of the selected order's chart, details and
 * memos is flagged and run last; it is put off while a memo is being typed.
 */
#include "orders/uSharedChanges.h"

#include "core/OrderHost.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"
#include "orders/uMemos.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrderSearch.h"
#include "orders/uOrdersTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Notices of one burst are read together; a store of another PC sends several, which the server
// delivers together at its commit, so a short wait gathers them.
constexpr int kGatherMs = 100;
// More changed orders than this are read with the whole list.
constexpr int kManyOrders = 50;

// True when a sorts before b in the tree's order (its sort clause).
bool sortsBefore(const TOrder& a, const TOrder& b, int sortIndex)
{
    // Sort index 1 puts the earlier due date first, and any other index puts the later creation
    // date first. Ties fall back to the smaller OrderID, so two distinct orders never compare
    // equal and SortedPosition's answer is deterministic.
    if (sortIndex == 1) {
        if (a.OrderDueDate != b.OrderDueDate)
            return a.OrderDueDate < b.OrderDueDate;
    } else if (a.OrderCreationDate != b.OrderCreationDate) {
        return a.OrderCreationDate > b.OrderCreationDate;
    }
    return a.OrderID < b.OrderID;
}

// Linear scan; -1 when the ID is not in the list.
int indexOfOrder(const QList<TOrder*>& orders, int orderID)
{
    for (int i = 0; i < orders.size(); ++i)
        if (orders.at(i)->OrderID == orderID)
            return i;
    return -1;
}

} // namespace

// The payload is "<table> <key>". customers, products and all set Everything whatever follows
// them. The other tables need a numeric key, and a payload without one, or from an unlisted table,
// is dropped. For example "orderitems 12" adds 12 to Orders and "states 40" adds 40 to Charts.
void TChangeNotices::add(const QString& payload)
{
    const QString table = payload.section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const int key = payload.section(QLatin1Char(' '), 1, 1).toInt(&ok);
    if (table == QLatin1String("customers") || table == QLatin1String("products") ||
        table == QLatin1String("all")) {
        Everything = true;
        return;
    }
    if (!ok)
        return;
    if (table == QLatin1String("brevanta") || table == QLatin1String("orderitems"))
        Orders.insert(key);
    else if (table == QLatin1String("tasks"))
        Memos.insert(key);
    else if (table == QLatin1String("states"))
        Charts.insert(key);
}

namespace {

// The first column of `select ... where <column> in (ids)`.
QSet<int> keysWhereIn(const QString& selectWhere, const QSet<int>& ids)
{
    QSet<int> keys;
    // An empty set returns without a query, so no "in ()" statement is ever built.
    if (ids.isEmpty())
        return keys;
    QStringList names;
    TParams params;
    // Each ID gets its own bound parameter named by the running count, so for ids {5, 9} the
    // statement ends "in (:k0,:k1)". Set iteration order decides which ID gets which name, which
    // an in list does not care about.
    for (const int id : ids) {
        const QString n = QString::number(params.size());
        names << ":k" + n;
        params.append({"k" + n, id});
    }
    TCursor row(selectWhere + " in (" + names.join(',') + ')', params);
    while (row.next())
        keys.insert(row.integer(0));
    return keys;
}

} // namespace

// Two queries, each skipped when stateIDs is empty: orders whose own chart row is listed, united
// with orders that have an item whose chart row is listed.
QSet<int> OrdersOfCharts(const QSet<int>& stateIDs)
{
    return keysWhereIn(QStringLiteral("select OrderID from Brevanta where MasterStatesID"), stateIDs) +
           keysWhereIn(QStringLiteral("select BrevantaID from OrderItems where StatesID"), stateIDs);
}

QSet<int> OrdersOfCustomers(const QSet<int>& customerIDs)
{
    return keysWhereIn(QStringLiteral("select OrderID from Brevanta where CustomerID"), customerIDs);
}

QSet<int> OrdersOfProducts(const QSet<int>& productIDs)
{
    return keysWhereIn(QStringLiteral("select distinct BrevantaID from OrderItems where ProductID"), productIDs);
}

// Returns the index of the first element the order sorts before, or the size to append. For sort 0
// with creation dates 30 and 20 (newest first), an order dated 25 gets position 1. The list must
// already be sorted by the same index for the insert to keep it sorted.
int SortedPosition(const QList<TOrder*>& orders, const TOrder& order, int sortIndex)
{
    for (int i = 0; i < orders.size(); ++i)
        if (sortsBefore(order, *orders.at(i), sortIndex))
            return i;
    return int(orders.size());
}

TListRefresh RefreshLoadedOrders(QList<TOrder*>& orders, const QSet<int>& orderIDs, int sortIndex,
                                 const std::function<void(TOrder*)>& beforeRemoving)
{
    TListRefresh result;
    // All read at once: two statements whatever their number.
    QHash<int, TOrder*> reading;
    // New orders live in unique_ptrs until inserted. Any that the read does not find, or all of
    // them if ReadOrdersByIDs throws, are freed when the function leaves.
    std::vector<std::pair<int, std::unique_ptr<TOrder>>> fresh;
    // Item counts before the read, to notice orders whose child rows change.
    QHash<int, qsizetype> itemsBefore;
    for (const int id : orderIDs) {
        const int at = indexOfOrder(orders, id);
        if (at < 0) {
            fresh.emplace_back(id, std::make_unique<TOrder>());
            reading.insert(id, fresh.back().second.get());
        } else {
            reading.insert(id, orders.at(at));
            itemsBefore.insert(id, orders.at(at)->Items.size());
        }
    }
    // Fills each object in reading and returns the IDs found stored; orders already loaded are
    // overwritten in place.
    const QSet<int> stored = ReadOrdersByIDs(reading);
    for (auto& [id, made] : fresh) {
        if (!stored.contains(id))
            continue;
        // Inserted one at a time into the list as it now stands, so several new orders also end up
        // in order among themselves.
        const int position = SortedPosition(orders, *made, sortIndex);
        orders.insert(position, made.release());
        result.RowsChanged = true;
    }
    for (auto it = itemsBefore.cbegin(); it != itemsBefore.cend(); ++it) {
        const int id = it.key();
        // Looked up again because the inserts above and the removals in this loop shift indexes.
        // The ID was found earlier and only its own iteration removes it, so at is valid.
        const int at = indexOfOrder(orders, id);
        TOrder* order = orders.at(at);
        const qsizetype items = it.value();
        if (!stored.contains(id)) {
            // Called before the delete, so the callback can still compare the pointer with the
            // current order.
            if (beforeRemoving)
                beforeRemoving(order);
            delete orders.takeAt(at);
            result.RowsChanged = true;
            continue;
        }
        result.Refreshed << order;
        // A different item count changes the tree's child rows, which RefreshOrderRows alone would
        // not redraw.
        result.RowsChanged = result.RowsChanged || order->Items.size() != items;
        // A changed date may move it among its neighbours.
        const bool inOrder = (at == 0 || !sortsBefore(*order, *orders.at(at - 1), sortIndex)) &&
                             (at + 1 == orders.size() || !sortsBefore(*orders.at(at + 1), *order, sortIndex));
        // Only the two neighbours are checked, which is enough while the rest of the list is
        // sorted. A misplaced order is taken out and put back at SortedPosition over the remaining
        // list.
        if (!inOrder) {
            orders.removeAt(at);
            orders.insert(SortedPosition(orders, *order, sortIndex), order);
            result.RowsChanged = true;
        }
    }
    return result;
}

bool ReadOrdersIntoWindow(TOrderHost& m, const QSet<int>& orderIDs)
{
    // Taken before the refresh, since beforeRemoving may clear CurrentOrder.
    const int selected = m.CurrentOrder ? m.CurrentOrder->OrderID : -1;
    const TListRefresh refresh =
        RefreshLoadedOrders(m.LoadedOrders, orderIDs, m.OrdersTree()->SortIndex(), [&m](TOrder* order) {
            if (order == m.CurrentOrder)
                m.ClearCurrentOrder();
        });
    // The search matched the texts as they were.
    if (refresh.RowsChanged || (m.OrdersTree()->Search()->Active() && !refresh.Refreshed.isEmpty()))
        m.OrdersTree()->RefreshRows();
    else if (!refresh.Refreshed.isEmpty())
        m.OrdersTree()->RefreshOrderRows(refresh.Refreshed);
    // True only when the selection survived and its ID was among those read again.
    return m.CurrentOrder && orderIDs.contains(selected);
}

namespace {

// orderIDs is taken by value so the found orders can be added to the caller's set. When the lookup
// fails, the affected orders are unknown, so the whole list is reloaded instead.
void refreshFound(TOrderHost& m, const std::function<QSet<int>()>& find, QSet<int> orderIDs)
{
    try {
        orderIDs += find();
    } catch (const DbError& e) {
        LogDbError(e);
        m.ReloadOrders();
        return;
    }
    m.RefreshOrders(orderIDs);
}

} // namespace

void RefreshOrdersOfCustomers(TOrderHost& m, const QSet<int>& customerIDs, const QSet<int>& orderIDs)
{
    refreshFound(m, [&] { return OrdersOfCustomers(customerIDs); }, orderIDs);
}

void RefreshOrdersOfProducts(TOrderHost& m, const QSet<int>& productIDs)
{
    refreshFound(m, [&] { return OrdersOfProducts(productIDs); }, {});
}

namespace {
// Set by each constructor and cleared only by the destructor of the listener it points to, so
// destroying an older listener leaves a newer one registered.
TChangeListener* g_running = nullptr;
}

TChangeListener* TChangeListener::Running()
{
    return g_running;
}

TChangeListener::TChangeListener(TOrderHost& main, const TMemoPanel& memos)
    : QObject(&main), m(main), m_memos(memos)
{
    g_running = this;
    m_timer.setSingleShot(true);
    m_timer.setInterval(kGatherMs);
    connect(&m_timer, &QTimer::timeout, this, &TChangeListener::flush);
}

TChangeListener::~TChangeListener()
{
    if (g_running == this)
        g_running = nullptr;
}

void TChangeListener::Start()
{
    // Connects only when the data module differs from the one already connected, so repeated Start
    // calls add no duplicate connections. The QPointer goes null if the module is destroyed, so a
    // later module gets connected.
    if (dmOrders && m_module != dmOrders) {
        m_module = dmOrders;
        connect(dmOrders, &TdmOrders::notice, this, &TChangeListener::onNotice);
        connect(dmOrders, &TdmOrders::opened, this, &TChangeListener::subscribe);
        // What others changed while the server was away is known only by reading everything again.
        connect(dmOrders, &TdmOrders::serverBack, this, [this] {
            subscribe();
            ReloadSoon();
        });
    }
    subscribe();
}

void TChangeListener::subscribe()
{
    if (!m_module || !m_module->Connected() || !m_module->Target().server())
        return;
    // The data module listens from its opening, and again after it was opened again; only when that
    // failed does it start here.
    if (!m_module->Listen())
        LogDbError(DbError(QStringLiteral("no change notices from the server")));
}

bool TChangeListener::Listening() const
{
    return m_module && m_module->Listening();
}

void TChangeListener::onNotice(const QString& payload, bool own)
{
    // This PC's own stores redraw what they change themselves.
    if (own)
        return;
    m_pending.add(payload);
    // A running timer is not restarted, so a steady stream of notices is still flushed 100 ms
    // after the first one.
    if (!m_timer.isActive())
        m_timer.start();
}

void TChangeListener::ReloadSoon()
{
    m_pending.Everything = true;
    if (!m_timer.isActive())
        m_timer.start();
}

bool TChangeListener::modalOpen() const
{
    return QApplication::activeModalWidget() || ModalFormOpen();
}

bool TChangeListener::typingMemo() const
{
    return m_memos.Typing();
}

void TChangeListener::flush()
{
    // A flush reached while another is running returns at once. The rollback below clears the flag
    // on every exit, throws included.
    if (m_flushing)
        return;
    // Windows hold the orders they act on, and a load in progress owns the list.
    if (modalOpen() || m.OrdersTree()->Loading() || m.OrdersTree()->BusyShown()) {
        // Retries in another 100 ms with the pending notices kept, so nothing is lost while the
        // user is busy.
        m_timer.start();
        return;
    }
    QScopedValueRollback<bool> flushing(m_flushing, true);
    // The batch is taken out before applying, so notices arriving meanwhile form the next batch. A
    // batch whose apply throws is not retried.
    const TChangeNotices notices = std::exchange(m_pending, TChangeNotices());
    if (!notices.isEmpty()) {
        try {
            apply(notices);
        } catch (const DbError& e) {
            LogDbError(e);
            // The rows are made to match the list as far as it was read.
            m.OrdersTree()->RefreshRows();
        }
    }
    // The flag may come from an earlier flush that was held up by typing, so the redraw is checked
    // even when this batch was empty.
    if (!m_redrawSelected)
        return;
    // While a memo is typed the redraw is rechecked every 100 ms, and the flag stays set.
    if (typingMemo()) {
        m_timer.start();
        return;
    }
    m_redrawSelected = false;
    redrawSelected();
}

void TChangeListener::apply(const TChangeNotices& notices)
{
    QSet<int> ids = notices.Orders;
    // With Everything set, the chart lookup is skipped because the whole list is read anyway.
    if (!notices.Everything)
        ids += OrdersOfCharts(notices.Charts);
    const int selected = m.CurrentOrder ? m.CurrentOrder->OrderID : -1;
    const auto forgetSelected = [this](TOrder* order) {
        if (order == m.CurrentOrder)
            m.ClearCurrentOrder();
    };
    // For example, 60 changed orders exceed kManyOrders (50) and reload the whole list.
    if (notices.Everything || ids.size() > kManyOrders) {
        // The selected order keeps its object, which the chart on screen belongs to.
        QList<TOrder*> fresh;
        ::LoadAllOrders(fresh, m.CurrentSortClause());
        if (TOrder* current = m.CurrentOrder) {
            const int at = indexOfOrder(fresh, selected);
            bool kept = false;
            // The current order's object is read again in place and replaces the freshly loaded
            // copy at its position. When the order is missing from the new list or the read
            // returns false, it is unselected instead.
            try {
                kept = at >= 0 && ReadOrderByID(selected, current);
            } catch (const DbError&) {
                // The new list is freed before rethrowing; the window's list is still untouched at
                // this point.
                FreeAllItems(fresh);
                throw;
            }
            if (kept) {
                delete fresh.at(at);
                fresh[at] = current;
                // Taken out of the old list so FreeAllItems below does not delete the object fresh
                // now holds.
                m.LoadedOrders.removeOne(current);
                m_redrawSelected = true;
            } else {
                forgetSelected(current);
            }
        }
        FreeAllItems(m.LoadedOrders);
        m.LoadedOrders.swap(fresh);
        m.OrdersTree()->RefreshRows();
        return;
    }
    // Memo notices change no list; they only ask for a redraw when they name the selected order.
    if (ReadOrdersIntoWindow(m, ids) || (m.CurrentOrder && notices.Memos.contains(selected)))
        m_redrawSelected = true;
}

void TChangeListener::redrawSelected()
{
    TOrder* order = m.CurrentOrder;
    if (!order)
        return;
    m.ShowOrderChart(order);
    m.RefreshDetails();
    m.LoadMemos(order->OrderID);
}

bool ReportCollision(const DbError& error)
{
    // Server-away errors get their fixed sentence but no reload.
    if (dynamic_cast<const TServerAway*>(&error)) {
        ShowPlainMessage(TServerAway::Sentence());
        return true;
    }
    const auto* collision = dynamic_cast<const TCollision*>(&error);
    if (!collision)
        return false;
    ShowPlainMessage(collision->UserMessage());
    // After a collision the whole list is queued for reading again, when a listener exists.
    if (TChangeListener::Running())
        TChangeListener::Running()->ReloadSoon();
    return true;
}

bool OrderStillStored(int orderID)
{
    try {
        if (Db::count(QStringLiteral("select count(*) from Brevanta where OrderID = :p_oid"),
                      {{"p_oid", orderID}}) > 0)
            return true;
    } catch (const TServerAway&) {
        ShowPlainMessage(TServerAway::Sentence());
        return false;
    } catch (const DbError& e) {
        LogDbError(e);
        return true;
    }
    // Reached when the count is zero. The deleted-order collision is reported with a message and a
    // reload, ReportCollision returns true, and so this returns false.
    return !ReportCollision(TCollision::OrderDeleted());
}
