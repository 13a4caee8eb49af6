/*
 * Presents the loaded orders as a two-level tree model without copying them: each shown order is a
 * top row and its items are its child rows, with captions, pictures and positions read from the
 * orders whenever the view asks. Show picks which list indexes appear and rebuilds three index
 * tables in one reset; until it is first called the model has no rows. An index's internal id
 * tells the two levels apart, and for item rows it carries the list index, so parent() can find
 * the order's current row through m_rowOf. OrdersChanged only repaints existing rows, so any
 * change of item counts or list order needs Show again.
 */
#include "orders/uOrdersModel.h"

#include "core/HtmlItemDelegate.h"
#include "orders/uClasses.h"
#include "orders/uOrderImages.h"
#include "orders/uOrdersTree.h"

#include <numeric>

// Top rows carry 0 as their internal id, item rows their order's list index plus one.

TOrdersModel::TOrdersModel(const QList<TOrder*>& orders, QObject* parent)
    : QAbstractItemModel(parent), m_orders(orders)
{}

void TOrdersModel::Show(const QVector<int>* shown)
{
    beginResetModel();
    const int total = int(m_orders.size());
    if (shown) {
        m_shown = *shown;
    } else {
        m_shown.resize(total);
        std::iota(m_shown.begin(), m_shown.end(), 0);
    }
    // fill resizes to the list's size and marks every order hidden; the loop then gives each shown
    // list index its top row, so m_shown and m_rowOf stay each other's inverse.
    m_rowOf.fill(-1, total);
    for (int row = 0; row < m_shown.size(); ++row)
        m_rowOf[m_shown[row]] = row;
    // Positions count every row of the whole list, shown or not: orders with 2, 0 and 3 items
    // start at 0, 3 and 4.
    m_positions.resize(total);
    int position = 0;
    for (int i = 0; i < total; ++i) {
        m_positions[i] = position;
        position += 1 + int(m_orders[i]->Items.size());
    }
    endResetModel();
}

void TOrdersModel::OrdersChanged(const QList<const TOrder*>& orders)
{
    // Orders are few here; finding each costs one pass over the list.
    for (const TOrder* order : orders) {
        // indexOf gives -1 for an order no longer in the list, and RowOfOrder turns that, like a
        // hidden order, into an invalid index that is skipped.
        const int at = int(m_orders.indexOf(const_cast<TOrder*>(order)));
        const QModelIndex row = RowOfOrder(at);
        if (!row.isValid())
            continue;
        emit dataChanged(row, row.siblingAtColumn(2));
        // Item rows are repainted only when the order has any, since index(items - 1, ...) needs
        // at least one item.
        if (const int items = rowCount(row))
            emit dataChanged(index(0, 0, row), index(items - 1, 2, row));
    }
}

QModelIndex TOrdersModel::RowOfOrder(int listIndex) const
{
    if (listIndex < 0 || listIndex >= m_rowOf.size() || m_rowOf[listIndex] < 0)
        return {};
    return createIndex(m_rowOf[listIndex], 0, quintptr(0));
}

int TOrdersModel::ListIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // Item rows carry their order's list index plus one; top rows look theirs up in m_shown, where
    // value() gives -1 past the end.
    if (index.internalId() != 0)
        return int(index.internalId()) - 1;
    return m_shown.value(index.row(), -1);
}

int TOrdersModel::ItemIndex(const QModelIndex& index)
{
    return index.isValid() && index.internalId() != 0 ? index.row() : -1;
}

const TOrder* TOrdersModel::orderOf(const QModelIndex& index) const
{
    const int at = ListIndex(index);
    return at >= 0 && at < m_orders.size() ? m_orders[at] : nullptr;
}

QModelIndex TOrdersModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column > 2)
        return {};
    if (!parent.isValid())
        return row < m_shown.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0)
        return {};
    const TOrder* order = orderOf(parent);
    if (!order || row >= order->Items.size())
        return {};
    // Adding one keeps 0 free for top rows: the items of the order at list index 0 get id 1.
    return createIndex(row, column, quintptr(m_shown[parent.row()]) + 1);
}

QModelIndex TOrdersModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Invalid when the item's order is hidden.
    return RowOfOrder(int(child.internalId()) - 1);
}

int TOrdersModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_shown.size());
    // Only column 0 of an order row has children; item rows have none.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const TOrder* order = orderOf(parent);
    return order ? int(order->Items.size()) : 0;
}

int TOrdersModel::columnCount(const QModelIndex&) const
{
    return 3;
}

bool TOrdersModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant TOrdersModel::data(const QModelIndex& index, int role) const
{
    const TOrder* order = orderOf(index);
    if (!order)
        return {};
    const int item = ItemIndex(index);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 2)
            return QString::number(item < 0 ? ListIndex(index) : item);
        if (item < 0)
            return column == 0 ? TOrdersTree::OrderCaption(order) : TOrdersTree::OrderNumberCaption(order);
        if (column == 0)
            if (const TOrderItem* it = order->Items.value(item))
                return TOrdersTree::ItemCaption(it);
        return {};
    case Qt::AccessibleTextRole:
        // A reader gets the words, not the markup; the two lines of a name read as one.
        return THtmlItemDelegate::PlainText(data(index, Qt::DisplayRole).toString())
            .replace(QLatin1Char('\n'), QStringLiteral(", "));
    case PositionRole:
        // Order rows have item -1, so they get their order's position and item k the one k + 1
        // after it: with positions 0, 3 and 4, the second order's row is 3 and the first order's
        // item 1 is 2.
        return column == 0 ? QVariant(m_positions.value(ListIndex(index)) + 1 + item) : QVariant();
    case ImageRole:
    case Qt::DecorationRole:
        if (column != 0 || item >= 0)
            return {};
        {
            // Only order rows in column 0 get a picture, chosen from the order's completion, its
            // due date and the current time; ImageRole gives the index, DecorationRole the picture
            // pair built from it.
            const int first = OrderImageIndex(order->OrderCompleted, order->OrderDueDate, Now());
            return role == ImageRole ? QVariant(first) : QVariant(OrderImagePair(first));
        }
    default:
        return {};
    }
}

Qt::ItemFlags TOrdersModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TOrdersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const captions[] = {"Name", "Order", "OrderList"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
        return QString::fromLatin1(captions[section]);
    return {};
}
