#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QVector>

class TOrder;

// The rows of the orders tree: one per shown order with its items as child rows, read from the loaded
// orders when the view asks. Nothing is copied, so a long list costs a few numbers per order and
// showing it again (after a change or a search key) costs one pass over those numbers.
class TOrdersModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int PositionRole = Qt::UserRole + 1; // the row's place among all rows of the list
    static constexpr int ImageRole = Qt::UserRole + 2;    // first picture of an order row's pair

    explicit TOrdersModel(const QList<TOrder*>& orders, QObject* parent = nullptr);

    // The loaded orders changed (read again, added, removed, moved) or the search did: the rows are made
    // anew for these indexes into the list, in list order, or for every order when null. The view's
    // selection and expanded rows go with the old rows.
    void Show(const QVector<int>* shown);
    // These orders' texts or state changed (not their number of items or their place in the list).
    void OrdersChanged(const QList<const TOrder*>& orders);

    int ShownCount() const { return int(m_shown.size()); }
    // The row of the loaded order at that index of the list; invalid when it is not shown.
    QModelIndex RowOfOrder(int listIndex) const;
    // The index into the list of the order of a row or of its item row; -1 for none.
    int ListIndex(const QModelIndex& index) const;
    // The item's index within its order for an item row; -1 for an order row.
    static int ItemIndex(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TOrder* orderOf(const QModelIndex& index) const;

    const QList<TOrder*>& m_orders;
    QVector<int> m_shown;     // indexes into the list, one per top row
    QVector<int> m_rowOf;     // per list index: its top row, or -1 while hidden
    QVector<int> m_positions; // per list index: the place of its row among all rows of the list
};
