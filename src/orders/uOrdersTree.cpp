/*
 * Builds and runs the orders pane: the tree view over a TOrdersModel, the search field, the title
 * and totals images, the sort menu and the loading panel. The TOrderHost holds the loaded list and
 * the current order; RebuildTree remakes the rows with no selection, RefreshRows remakes them
 * keeping the current order and scroll position, and RefreshOrderRows only repaints given orders.
 * Selecting a row makes its order the host's current order, expands only that order and loads its
 * chart, details and memos. The flags m_loading and m_arranging mark selection and collapse
 * signals the code causes itself, so the handlers ignore them instead of treating them as user
 * actions.
 */
#include "orders/uOrdersTree.h"

#include "core/Fonts.h"
#include "core/HtmlItemDelegate.h"
#include "core/ImageView.h"
#include "core/OrderHost.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"
#include "orders/uOrderImages.h"
#include "orders/uOrderSearch.h"
#include "orders/uOrdersModel.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Orders of the same date keep their key order, so that an order read again alone finds its place.
const char* const kSortClauses[] = {"order by Brevanta.OrderCreationDate Desc, Brevanta.OrderID",
                                    "order by Brevanta.OrderDueDate, Brevanta.OrderID"};

// Three lines shrinking from 10 to 4 pixels beside a downward arrow, drawn on a transparent 20x16
// pixmap to match the button's icon size.
QIcon sortGlyph()
{
    QPixmap pix(20, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x31, 0x6A, 0xC5), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(2, 3.5 + i * 4.5), QPointF(12 - i * 3, 3.5 + i * 4.5));
    QPainterPath arrow;
    arrow.moveTo(16, 2);
    arrow.lineTo(16, 14);
    arrow.moveTo(13, 11);
    arrow.lineTo(16, 14);
    arrow.lineTo(19, 11);
    p.drawPath(arrow);
    return QIcon(pix);
}

} // namespace

// Removes the viewport's click filter and every connection from the tree and its selection model
// to this object, so later signals from the tree no longer reach it.
void TOrdersTree::Detach()
{
    treeBrevanta->viewport()->removeEventFilter(this);
    disconnect(treeBrevanta, nullptr, this, nullptr);
    disconnect(treeBrevanta->selectionModel(), nullptr, this, nullptr);
}

TOrdersTree::TOrdersTree(TOrderHost& main, QWidget* titleBar, QWidget* area, QWidget* totalsBar)
    : QObject(&main), m(main)
{
    imgBrevantaTitle = new TImage32View(titleBar, QStringLiteral("imgBrevantaTitle"));
    btnTreeSortOrder = new QToolButton(titleBar);
    btnTreeSortOrder->setObjectName(QStringLiteral("btnTreeSortOrder"));
    btnTreeSortOrder->setToolTip(QStringLiteral("Sort Customer Orders"));
    btnTreeSortOrder->setIcon(sortGlyph());
    btnTreeSortOrder->setIconSize(QSize(20, 16));
    btnTreeSortOrder->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnTreeSortOrder->setAccessibleName(QStringLiteral("Sort Customer Orders"));
    imgBrevantaTitle->setAccessibleName(QStringLiteral("Orders shown"));
    treeBrevanta = new QTreeView(area);
    treeBrevanta->setObjectName(QStringLiteral("treeBrevanta"));
    treeBrevanta->setAccessibleName(QStringLiteral("Customer orders"));
    treeBrevanta->header()->setAccessibleName(QStringLiteral("Customer orders columns"));
    // The model reads the host's list by reference and has no rows until showRows calls Show.
    m_model = new TOrdersModel(m.LoadedOrders, this);
    treeBrevanta->setModel(m_model);
    treeBrevanta->setItemDelegate(new THtmlItemDelegate(treeBrevanta));
    // Hidden until RebuildTree has made the rows.
    treeBrevanta->hide();
    panDatabaseLoading = new QWidget(area);
    panDatabaseLoading->setObjectName(QStringLiteral("panDatabaseLoading"));
    {
        auto* l = new QVBoxLayout(panDatabaseLoading);
        lblOrderLoadingStatus = new QLabel(panDatabaseLoading);
        lblOrderLoadingStatus->setObjectName(QStringLiteral("lblOrderLoadingStatus"));
        lblOrderLoadingStatus->setFont(TahomaFont(9, true));
        lblOrderLoadingStatus->setStyleSheet(QStringLiteral("color: #1F3B73;"));
        prgOrderLoadingStatus = new QProgressBar(panDatabaseLoading);
        prgOrderLoadingStatus->setObjectName(QStringLiteral("prgOrderLoadingStatus"));
        prgOrderLoadingStatus->setTextVisible(false);
        l->addWidget(lblOrderLoadingStatus);
        l->addWidget(prgOrderLoadingStatus);
    }
    panDatabaseLoading->hide();
    imgOrderCostTotal = new TImage32View(totalsBar, QStringLiteral("imgOrderCostTotal"));
    imgOrderCostTotal->setAccessibleName(QStringLiteral("Total of the orders"));
    popupmenuTreeSort = new QMenu(&main);
    popupmenuTreeSort->setObjectName(QStringLiteral("popupmenuTreeSort"));
    tbiMostRecentEntryAtTop = popupmenuTreeSort->addAction(QStringLiteral("Most Recent Entry at Top"));
    tbiMostRecentEntryAtTop->setObjectName(QStringLiteral("tbiMostRecentEntryAtTop"));
    tbiMostOverdueOrderAtTop = popupmenuTreeSort->addAction(QStringLiteral("Most Overdue Order at Top"));
    tbiMostOverdueOrderAtTop->setObjectName(QStringLiteral("tbiMostOverdueOrderAtTop"));
    for (QAction* a : {tbiMostRecentEntryAtTop, tbiMostOverdueOrderAtTop})
        a->setCheckable(true);
    // Matches what ChooseSortOrder(0) would check, without reloading.
    tbiMostRecentEntryAtTop->setChecked(true);

    QTreeView* tree = treeBrevanta;
    tree->setColumnWidth(0, 200);
    tree->setColumnWidth(1, kNumberColumnMinimum);
    // Column 2 holds only index numbers and stays hidden; column 0 stretches with the tree and
    // column 1 is sized by fitNumberColumn.
    tree->setColumnHidden(2, true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tree->setIconSize(QSize(56, 24));
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setUniformRowHeights(true);
    tree->setExpandsOnDoubleClick(false);
    tree->setIndentation(18);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setFont(TahomaFont(8));
    if (auto* delegate = qobject_cast<THtmlItemDelegate*>(tree->itemDelegate()))
        delegate->setRowHeight(30);
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TOrdersTree::onSelectionChanged);
    // A click on empty space below the rows keeps the selection, as desktop lists do.
    tree->viewport()->installEventFilter(this);
    connect(tree, &QTreeView::collapsed, this, &TOrdersTree::onItemCollapsed);
    // The expanded order rows are known without walking all rows.
    connect(tree, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // Only order rows are recorded; onItemCollapsed removes rows as they collapse.
        if (!index.parent().isValid())
            m_expandedRows.append(index);
    });
    // Enter on a row shows it, should it not be selected.
    connect(tree, &QTreeView::activated, this, [this](const QModelIndex& index) {
        treeBrevanta->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    });
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = treeBrevanta->indexAt(pos);
        if (index.isValid())
            treeBrevanta->setCurrentIndex(index);
        // The host's menu opens even over empty space; a row under the pointer becomes current
        // first.
        m.popupmenuCustomerTree->popup(treeBrevanta->viewport()->mapToGlobal(pos));
    });

    // No attached menu: the click opens the sort menu right below the button instead.
    btnTreeSortOrder->setMenu(nullptr);
    connect(btnTreeSortOrder, &QToolButton::clicked, this, [this] {
        popupmenuTreeSort->popup(btnTreeSortOrder->mapToGlobal(QPoint(0, btnTreeSortOrder->height())));
    });
    connect(tbiMostRecentEntryAtTop, &QAction::triggered, this, [this] { ChooseSortOrder(0); });
    connect(tbiMostOverdueOrderAtTop, &QAction::triggered, this, [this] { ChooseSortOrder(1); });
    m_search = new TOrderSearch(area, tree, m.LoadedOrders);
    // The rows are rebuilt first, keeping the selected order, then the title is redrawn with the
    // new count, then the host is brought in line with what is now selected.
    connect(m_search, &TOrderSearch::changed, this, [this] {
        applySearch();
        DrawTotals();
        followSearch();
    });
}

void TOrdersTree::showRows()
{
    // A reset invalidates the persistent indexes of the old rows, so the list of expanded rows
    // starts over.
    m_expandedRows.clear();
    m_model->Show(m_search->Rows());
}

QModelIndex TOrdersTree::selectedRow() const
{
    const QItemSelection selected = treeBrevanta->selectionModel()->selection();
    // Column 0 of the first selected range's top row; the tree allows one selected row.
    return selected.isEmpty() ? QModelIndex() : QModelIndex(selected.first().topLeft()).siblingAtColumn(0);
}

void TOrdersTree::applySearch()
{
    const QModelIndex selected = selectedRow();
    if (selected.isValid()) {
        const TOrder* order = m.LoadedOrders.value(m_model->ListIndex(selected));
        m_keptOrderID = order ? order->OrderID : -1;
        m_keptItem = TOrdersModel::ItemIndex(selected);
    }
    {
        // Selection signals during the reset must not change the host's current order; the
        // rollback restores the previous flag when the block ends.
        const QScopedValueRollback<bool> loading(m_loading, true);
        showRows();
        restoreSelection();
    }
    treeBrevanta->viewport()->update();
}

QModelIndex TOrdersTree::restoreSelection()
{
    // The kept order is found by OrderID, since its list index and row can change; when it is
    // hidden or gone nothing is selected.
    const QModelIndex row = RowOfOrder(m_keptOrderID);
    if (!row.isValid())
        return row;
    // Marks the expand and selection as the code's own, so onItemCollapsed leaves them alone.
    const QScopedValueRollback<bool> arranging(m_arranging, true);
    treeBrevanta->expand(row);
    const QModelIndex item = m_keptItem >= 0 ? m_model->index(m_keptItem, 0, row) : QModelIndex();
    // The kept item when the order still has it, otherwise the order row.
    treeBrevanta->setCurrentIndex(item.isValid() ? item : row);
    return row;
}

void TOrdersTree::followSearch()
{
    // A rebuild settles the selection itself.
    if (m_loading)
        return;
    // An order the search hides is not selected: the right half must not go on showing it, and it
    // comes back when the search gives its row back selected.
    const QModelIndex selected = selectedRow();
    if (!selected.isValid()) {
        if (m.CurrentOrder) {
            LastSelectedTreeRow = -1;
            // A hidden order leaves the host with no current order.
            m.ClearCurrentOrder();
        }
        return;
    }
    // A row selected while the host shows nothing, as when a search gives back the kept order, is
    // passed on to the host.
    if (!m.CurrentOrder)
        selectRow(selected);
}

QString TOrdersTree::OrderCaption(const TOrder* order)
{
    return QStringLiteral("<html>") + THtmlItemDelegate::Escaped(order->Customer().FullName) +
           QStringLiteral("<br><font color=clGray>") + THtmlItemDelegate::Escaped(order->Customer().CompanyName) +
           QStringLiteral("</font>");
}

QString TOrdersTree::ItemCaption(const TOrderItem* item)
{
    return QStringLiteral("<html><font color=\"clGray\">") + QString::number(item->Quantity) +
           QStringLiteral(" x ") + THtmlItemDelegate::Escaped(item->ProductModel) + QStringLiteral("</font>");
}

QString TOrdersTree::OrderNumberCaption(const TOrder* order)
{
    return QStringLiteral("<html><font color=\"clNavy\">") +
           THtmlItemDelegate::Escaped(order->CustomerOrderNo) + QStringLiteral("</font>");
}

QString TOrdersTree::SortClause() const
{
    return SortClauseOf(m_sortIndex);
}

QString TOrdersTree::SortClauseOf(int index)
{
    // Any index is clamped onto the two clauses: 5 gives the due-date clause, -1 the creation-date
    // one.
    return QString::fromLatin1(kSortClauses[qBound(0, index, 1)]);
}

void TOrdersTree::ChooseSortOrder(int index)
{
    m_sortIndex = qBound(0, index, 1);
    tbiMostRecentEntryAtTop->setChecked(m_sortIndex == 0);
    tbiMostOverdueOrderAtTop->setChecked(m_sortIndex == 1);
    // The order lives in the query's order-by clause, so the host reads the orders again.
    m.ReloadOrders();
}

void TOrdersTree::RebuildTree()
{
    QTreeView* tree = treeBrevanta;
    {
        const QScopedValueRollback<bool> loading(m_loading, true);
        tree->hide();
        m_expandedRows.clear();
        // Nothing is kept: the new rows start without a selection.
        m_keptOrderID = m_keptItem = -1;
        // The search runs again over the new list before Show reads its Rows().
        m_search->ListChanged();
        showRows();
        measureNumbers();
        // A zero height hides the column header.
        tree->header()->setFixedHeight(0);
        panDatabaseLoading->hide();
        tree->show();
    }
    LastSelectedTreeRow = -1;
    DrawTotals();
    // The rows were made anew without a selection: the right half shows none either.
    m.ClearCurrentOrder();
}

QModelIndex TOrdersTree::RowOfOrder(int orderID) const
{
    // Linear scan by OrderID; the first order with that key wins, and an invalid index comes back
    // when none has it or its row is hidden.
    for (int i = 0; i < m.LoadedOrders.size(); ++i)
        if (m.LoadedOrders[i]->OrderID == orderID)
            return m_model->RowOfOrder(i);
    return {};
}

void TOrdersTree::RefreshRows()
{
    QTreeView* tree = treeBrevanta;
    // The model reset loses the scroll position, so it is taken before and set back after.
    const int scrolled = tree->verticalScrollBar()->value();
    {
        const QScopedValueRollback<bool> loading(m_loading, true);
        m_search->ListChanged();
        showRows();
        measureNumbers();
        LastSelectedTreeRow = -1;
        // The order shown on the right stays selected; without one, an order the search hid comes
        // back selected when shown again.
        if (m.CurrentOrder) {
            // Keeping the current order's ID makes restoreSelection reselect it in its new row.
            m_keptOrderID = m.CurrentOrder->OrderID;
            m_keptItem = -1;
        }
        const QModelIndex row = restoreSelection();
        if (m.CurrentOrder && row.isValid()) {
            // The restored row's position is recorded, so onSelectionChanged treats a later click
            // on it as no change.
            LastSelectedTreeRow = row.data(PositionRole).toInt();
            m.CurrentOrder->TreeRow = LastSelectedTreeRow;
        }
    }
    tree->verticalScrollBar()->setValue(scrolled);
    DrawTotals();
    // Runs after m_loading is released, so it acts on the selection now in the tree.
    followSearch();
}

void TOrdersTree::RefreshOrderRows(const QList<const TOrder*>& orders)
{
    // The captions and pictures are read from the orders when drawn.
    m_model->OrdersChanged(orders);
    // Changed order numbers can need a wider number column.
    measureNumbers();
    treeBrevanta->viewport()->update();
    DrawTotals();
}

bool TOrdersTree::SelectOrder(int orderID)
{
    const QModelIndex row = RowOfOrder(orderID);
    if (row.isValid())
        treeBrevanta->setCurrentIndex(row);
    return row.isValid();
}

void TOrdersTree::selectRow(const QModelIndex& row)
{
    {
        // The select's own signal is ignored while m_loading is set; onSelectionChanged then runs
        // once, directly, after the flag is back.
        const QScopedValueRollback<bool> loading(m_loading, true);
        treeBrevanta->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    }
    onSelectionChanged();
}

void TOrdersTree::onSelectionChanged()
{
    // Changes made by rebuilds, searches and selectRow's select are not user choices.
    if (m_loading)
        return;
    const QModelIndex row = selectedRow();
    if (!row.isValid()) {
        m.ClearCurrentOrder();
        return;
    }
    try {
        const int position = row.data(PositionRole).toInt();
        const QModelIndex parent = row.parent();
        // With a chart loaded, selecting the same row again, or an item of the order row last
        // selected, loads nothing: with the order row at position 3 last selected, a click on its
        // item at 4 finds its parent at 3 and returns.
        if (m.CurrentOrder && m.CurrentOrder->ChartLoaded) {
            if (position == LastSelectedTreeRow)
                return;
            if (parent.isValid() && parent.data(PositionRole).toInt() == LastSelectedTreeRow)
                return;
        }
        const QModelIndex orderRow = parent.isValid() ? parent : row;
        const int index = m_model->ListIndex(orderRow);
        if (index < 0 || index >= m.LoadedOrders.size())
            return;
        TOrder* order = m.LoadedOrders[index];
        m.CurrentOrder = order;
        // Kept so that later rebuilds and searches select this row again.
        m_keptOrderID = order->OrderID;
        m_keptItem = TOrdersModel::ItemIndex(row);
        order->TreeRow = position;
        {
            // Only the selected order shows its items.
            const QScopedValueRollback<bool> arranging(m_arranging, true);
            // A copy: each collapse signal removes its row from m_expandedRows while the loop
            // runs.
            const QList<QPersistentModelIndex> expanded = m_expandedRows;
            for (const QPersistentModelIndex& top : expanded)
                if (top.isValid() && top != orderRow)
                    treeBrevanta->collapse(top);
            treeBrevanta->expand(orderRow);
        }
        // LastSelectedTreeRow is set only after the chart, details and memos have all loaded.
        m.ShowOrderChart(order);
        m.RefreshDetails();
        m.LoadMemos(order->OrderID);
        LastSelectedTreeRow = position;
    } catch (...) {
        // The right half keeps what it showed.
    }
}

// A needed width of 150 in a 240-wide tree gives 120, or the minimum when that is larger.
int TOrdersTree::NumberColumnWidth(int needed, int treeWidth)
{
    // The numbers get what they need, up to half of the tree; the names keep the rest.
    return qMax(kNumberColumnMinimum, qMin(needed, treeWidth / 2));
}

void TOrdersTree::fitNumberColumn()
{
    QTreeView* tree = treeBrevanta;
    const int width = NumberColumnWidth(m_numbersWidth, tree->viewport()->width());
    // Only a different width is set, so resizes that keep it change nothing.
    if (tree->header()->sectionSize(1) != width)
        tree->setColumnWidth(1, width);
}

void TOrdersTree::measureNumbers()
{
    // Laid out one by one, 50,000 numbers cost a noticeable part of a start: the widths of their
    // characters are added up instead (no kerning; the air below covers it).
    const QFontMetrics metrics(treeBrevanta->font());
    // Advance of each ASCII character met so far, -1 until measured.
    int ascii[128];
    std::fill(std::begin(ascii), std::end(ascii), -1);
    int widest = 0;
    for (const TOrder* order : m.LoadedOrders) {
        int width = 0;
        for (const QChar c : order->CustomerOrderNo) {
            // A number with any non-ASCII character is measured whole, which also covers surrogate
            // pairs.
            if (c.unicode() >= 128 || c.isSurrogate()) {
                width = metrics.horizontalAdvance(order->CustomerOrderNo);
                break;
            }
            int& known = ascii[c.unicode()];
            if (known < 0)
                known = metrics.horizontalAdvance(c);
            width += known;
        }
        widest = qMax(widest, width);
    }
    // The cell's margins and a little air.
    m_numbersWidth = widest + 2 * treeBrevanta->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    fitNumberColumn();
}

bool TOrdersTree::eventFilter(QObject* watched, QEvent* event)
{
    // The cap of half the tree follows the viewport's width.
    if (watched == treeBrevanta->viewport() && event->type() == QEvent::Resize)
        fitNumberColumn();
    if (watched == treeBrevanta->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Returning true swallows presses, double clicks and releases away from any row, so they
        // cannot clear or change the selection.
        if (!treeBrevanta->indexAt(mouse->position().toPoint()).isValid())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void TOrdersTree::onItemCollapsed(const QModelIndex& index)
{
    // Removed even for the code's own collapses, so the list holds only rows still expanded.
    m_expandedRows.removeAll(QPersistentModelIndex(index));
    if (m_arranging || m_loading)
        return;
    // Tells the user to select an order when none is current.
    if (!OrderSelected())
        return;
    // Only order rows react; collapsing one makes it the current row.
    if (index.parent().isValid())
        return;
    const QScopedValueRollback<bool> arranging(m_arranging, true);
    try {
        treeBrevanta->setCurrentIndex(index);
    } catch (...) {
    }
}

// Shows a message when it returns false.
bool TOrdersTree::OrderSelected()
{
    if (m.CurrentOrder && selectedRow().isValid())
        return true;
    ShowPlainMessage(QStringLiteral("Please select an Order first."));
    return false;
}

void TOrdersTree::DrawTotals()
{
    const QFont font = TahomaFont(12, true);
    const QRgb colour = 0xFFB9B9AF;
    QImage& total = imgOrderCostTotal->Bitmap();
    total.fill(Qt::white);
    double sum = 0;
    // Sums every loaded order, whether the search shows it or not.
    for (const TOrder* order : m.LoadedOrders)
        sum += order->OrderValue;
    const QString text = FormatMoney(sum, m.Settings.currency());
    const QFontMetrics metrics(font, &total);
    const int width = metrics.horizontalAdvance(text);
    // Right-aligned 3 pixels from the edge when the text fits, otherwise drawn fitted.
    if (width <= LogicalSize(total).width()) {
        QPainter p(&total);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QColor::fromRgba(colour));
        p.drawText(LogicalSize(total).width() - 3 - width, metrics.ascent(), text);
    } else {
        DrawFittedText(total, font, 5, 0, 0, 0, text, 4, colour);
    }
    imgOrderCostTotal->setAccessibleDescription(text);
    imgOrderCostTotal->update();

    QImage& title = imgBrevantaTitle->Bitmap();
    title.fill(Qt::white);
    // The title's count comes from the search, so it changes with every search.
    DrawFittedText(title, font, 0, 0, 0, 0, m_search->Title(), 4, colour);
    imgBrevantaTitle->setAccessibleDescription(m_search->Title());
    imgBrevantaTitle->update();
}

void TOrdersTree::ShowBusy(const QString& caption, int maximum)
{
    lblOrderLoadingStatus->setText(caption);
    // The bar starts empty for each new busy caption.
    prgOrderLoadingStatus->setRange(0, maximum);
    prgOrderLoadingStatus->setValue(0);
    panDatabaseLoading->show();
    panDatabaseLoading->raise();
}

void TOrdersTree::SetBusyProgress(int value, int maximum)
{
    prgOrderLoadingStatus->setRange(0, maximum);
    prgOrderLoadingStatus->setValue(value);
}

void TOrdersTree::HideBusy()
{
    panDatabaseLoading->hide();
}

bool TOrdersTree::BusyShown() const
{
    return panDatabaseLoading->isVisible();
}
