#pragma once

#include "orders/uOrdersModel.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QModelIndex;
class QTreeView;
class TImage32View;
class TOrderHost;
class TOrder;
class TOrderItem;
class TOrderSearch;

// The orders tree of the main window: rows built from the loaded orders, selection, sort orders and
// the count and total above it. Its widgets go into the main window's title bar, middle and the right
// half's title bar.
class TOrdersTree : public QObject
{
    Q_OBJECT
public:
    TOrdersTree(TOrderHost& main, QWidget* titleBar, QWidget* area, QWidget* totalsBar);
    // Stops watching the main window's widgets, which is being torn down.
    void Detach();

    static constexpr int PositionRole = TOrdersModel::PositionRole;
    static constexpr int ImageRole = TOrdersModel::ImageRole;

    void RebuildTree();
    // Rebuilds the rows from the loaded orders as they are now, quietly: the selected order (CurrentOrder)
    // stays selected with its items shown, the search and the scroll position stay; the right half is
    // not redrawn.
    void RefreshRows();
    // Redraws the rows of these orders, whose texts or state changed (not their number of items).
    void RefreshOrderRows(const QList<const TOrder*>& orders);
    // Selects the row of that order as a click would; false when it is not listed.
    bool SelectOrder(int orderID);
    int SortIndex() const { return m_sortIndex; }
    bool OrderSelected();
    void DrawTotals();
    QString SortClause() const;
    // The "order by" line of a sort order (0 the one a start begins with).
    static QString SortClauseOf(int index);
    void ChooseSortOrder(int index); // 0 most recent at top, 1 most overdue at top
    // The row of that order, invalid when it is not shown.
    QModelIndex RowOfOrder(int orderID) const;
    TOrdersModel* Model() const { return m_model; }
    bool Loading() const { return m_loading; }
    TOrderSearch* Search() const { return m_search; }
    int LastSelectedTreeRow = -1;

    // The busy panel over the tree (loading, copying): a caption and a bar from 0 to maximum.
    void ShowBusy(const QString& caption, int maximum);
    void SetBusyProgress(int value, int maximum);
    void HideBusy();
    bool BusyShown() const;

    TImage32View* imgBrevantaTitle;
    QToolButton* btnTreeSortOrder;
    QMenu* popupmenuTreeSort;
    QAction* tbiMostRecentEntryAtTop;
    QAction* tbiMostOverdueOrderAtTop;
    QTreeView* treeBrevanta;
    QWidget* panDatabaseLoading;
    QLabel* lblOrderLoadingStatus;
    QProgressBar* prgOrderLoadingStatus;
    TImage32View* imgOrderCostTotal;

    // The order number column's width for the widest number and the tree's width.
    static int NumberColumnWidth(int needed, int treeWidth);
    static constexpr int kNumberColumnMinimum = 80;

    static QString OrderCaption(const TOrder* order);
    static QString OrderNumberCaption(const TOrder* order);
    static QString ItemCaption(const TOrderItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSelectionChanged();
    void onItemCollapsed(const QModelIndex& index);
    // Shows the rows the search leaves; the selected row stays selected while it is shown and is
    // selected again when it comes back.
    void applySearch();
    // Keeps the right half in step with a selection the search took away or gave back.
    void followSearch();
    // The rows the search leaves, made anew (none of them expanded).
    void showRows();
    // Selects and expands the kept row when it is shown, quietly; its order row, invalid when hidden.
    QModelIndex restoreSelection();
    QModelIndex selectedRow() const;
    // The widest order number measured, the number column fitted to it.
    void measureNumbers();
    void fitNumberColumn();
    void selectRow(const QModelIndex& row);

    TOrderHost& m;
    bool m_loading = false;
    bool m_arranging = false; // collapses made by the tree itself are not the user's
    int m_sortIndex = 0;
    int m_numbersWidth = 0; // what the widest order number needs
    QList<QPersistentModelIndex> m_expandedRows; // order rows now expanded
    TOrdersModel* m_model = nullptr;
    TOrderSearch* m_search = nullptr;
    // The order (and item, or -1) last selected, while the search hides it: selected again when shown.
    int m_keptOrderID = -1;
    int m_keptItem = -1;
};
