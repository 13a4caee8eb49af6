#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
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

    static constexpr int PositionRole = Qt::UserRole + 1; // the row's position in the tree
    static constexpr int ImageRole = Qt::UserRole + 2;    // first picture of an order row's pair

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
    void ChooseSortOrder(int index); // 0 most recent at top, 1 most overdue at top
    // Sets the picture pair of an order row from the order's state.
    void SetOrderRowImages(QTreeWidgetItem* row, const TOrder* order);
    void SetOrderRowImages(QTreeWidgetItem* row, int first);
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
    QTreeWidget* treeBrevanta;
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
    void onItemCollapsed(QTreeWidgetItem* item);
    // Keeps the right half in step with a selection the search took away or gave back.
    void followSearch();
    // The widest order number measured, the number column fitted to it.
    void measureNumbers();
    void fitNumberColumn();
    void selectRow(QTreeWidgetItem* row);
    // One row per loaded order with its item rows; progress is told every so many orders.
    QList<QTreeWidgetItem*> buildRows(const std::function<void(int done)>& progress);
    QTreeWidgetItem* rowOfOrder(int orderID) const;

    TOrderHost& m;
    bool m_loading = false;
    bool m_arranging = false; // collapses made by the tree itself are not the user's
    int m_sortIndex = 0;
    int m_numbersWidth = 0;                // what the widest order number needs
    QSet<QTreeWidgetItem*> m_expandedRows; // top-level rows now expanded
    TOrderSearch* m_search = nullptr;
};
