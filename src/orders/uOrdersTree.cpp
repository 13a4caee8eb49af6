#include "orders/uOrdersTree.h"

#include "core/Fonts.h"
#include "core/HtmlItemDelegate.h"
#include "core/ImageView.h"
#include "core/OrderHost.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"
#include "orders/uOrderImages.h"
#include "orders/uOrderSearch.h"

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
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Orders of the same date keep their key order, so that an order read again alone finds its place.
const char* const kSortClauses[] = {"order by Brevanta.OrderCreationDate Desc, Brevanta.OrderID",
                                    "order by Brevanta.OrderDueDate, Brevanta.OrderID"};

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

// Keeps a flag set for the lifetime of a scope, whatever way the scope ends.
struct FlagGuard
{
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

// A row of the orders tree reads its captions from the loaded orders when they are asked for instead
// of keeping copies, so a long order list costs a few numbers per row. Rows are rebuilt whenever the
// loaded orders change; a row whose order has gone reads as empty.
class TOrderTreeRow : public QTreeWidgetItem
{
public:
    TOrderTreeRow(const QList<TOrder*>& orders, int order, int item, int position)
        : QTreeWidgetItem(UserType), m_orders(orders), m_order(order), m_item(item), m_position(position)
    {}

    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return display(column);
        if (column == 0 && role == TOrdersTree::PositionRole)
            return m_position;
        if (column == 0 && role == TOrdersTree::ImageRole && m_image >= 0)
            return m_image;
        if (column == 0 && role == Qt::DecorationRole && m_image >= 0)
            return OrderImagePair(m_image);
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        if (column == 0 && role == TOrdersTree::ImageRole) {
            m_image = value.toInt();
            emitDataChanged();
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    QVariant display(int column) const
    {
        const TOrder* order = m_orders.value(m_order);
        if (column == 2)
            return QString::number(m_item < 0 ? m_order : m_item);
        if (!order)
            return QVariant();
        if (m_item < 0)
            return column == 0 ? TOrdersTree::OrderCaption(order) : TOrdersTree::OrderNumberCaption(order);
        const TOrderItem* item = order->Items.value(m_item);
        if (column != 0 || !item)
            return QVariant();
        return TOrdersTree::ItemCaption(item);
    }

    const QList<TOrder*>& m_orders;
    int m_order;
    int m_item; // -1 on an order row
    int m_position;
    int m_image = -1;
};

} // namespace

void TOrdersTree::Detach()
{
    treeBrevanta->viewport()->removeEventFilter(this);
    disconnect(treeBrevanta, nullptr, this, nullptr);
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
    treeBrevanta = new QTreeWidget(area);
    treeBrevanta->setObjectName(QStringLiteral("treeBrevanta"));
    treeBrevanta->setItemDelegate(new THtmlItemDelegate(treeBrevanta));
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
    popupmenuTreeSort = new QMenu(&main);
    popupmenuTreeSort->setObjectName(QStringLiteral("popupmenuTreeSort"));
    tbiMostRecentEntryAtTop = popupmenuTreeSort->addAction(QStringLiteral("Most Recent Entry at Top"));
    tbiMostRecentEntryAtTop->setObjectName(QStringLiteral("tbiMostRecentEntryAtTop"));
    tbiMostOverdueOrderAtTop = popupmenuTreeSort->addAction(QStringLiteral("Most Overdue Order at Top"));
    tbiMostOverdueOrderAtTop->setObjectName(QStringLiteral("tbiMostOverdueOrderAtTop"));
    for (QAction* a : {tbiMostRecentEntryAtTop, tbiMostOverdueOrderAtTop})
        a->setCheckable(true);
    tbiMostRecentEntryAtTop->setChecked(true);

    QTreeWidget* tree = treeBrevanta;
    tree->setColumnCount(3);
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Order"), QStringLiteral("OrderList")});
    tree->setColumnWidth(0, 200);
    tree->setColumnWidth(1, kNumberColumnMinimum);
    tree->setColumnHidden(2, true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tree->setIconSize(QSize(56, 24));
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setUniformRowHeights(true);
    tree->setExpandsOnDoubleClick(false);
    tree->setIndentation(18);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setFont(TahomaFont(8));
    if (auto* delegate = qobject_cast<THtmlItemDelegate*>(tree->itemDelegate()))
        delegate->setRowHeight(30);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &TOrdersTree::onSelectionChanged);
    // A click on empty space below the rows keeps the selection, as desktop lists do.
    tree->viewport()->installEventFilter(this);
    connect(tree, &QTreeWidget::itemCollapsed, this, &TOrdersTree::onItemCollapsed);
    // The expanded order rows are known without walking all rows.
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!item->parent())
            m_expandedRows.insert(item);
    });
    // Enter on a row shows it, should it not be selected.
    connect(tree, &QTreeWidget::itemActivated, this, [](QTreeWidgetItem* item) { item->setSelected(true); });
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = treeBrevanta->itemAt(pos))
            treeBrevanta->setCurrentItem(item);
        m.popupmenuCustomerTree->popup(treeBrevanta->viewport()->mapToGlobal(pos));
    });

    btnTreeSortOrder->setMenu(nullptr);
    connect(btnTreeSortOrder, &QToolButton::clicked, this, [this] {
        popupmenuTreeSort->popup(btnTreeSortOrder->mapToGlobal(QPoint(0, btnTreeSortOrder->height())));
    });
    connect(tbiMostRecentEntryAtTop, &QAction::triggered, this, [this] { ChooseSortOrder(0); });
    connect(tbiMostOverdueOrderAtTop, &QAction::triggered, this, [this] { ChooseSortOrder(1); });
    m_search = new TOrderSearch(area, tree, m.LoadedOrders);
    connect(m_search, &TOrderSearch::narrowed, this, [this] {
        DrawTotals();
        followSearch();
    });
}

void TOrdersTree::followSearch()
{
    // A rebuild settles the selection itself.
    if (m_loading)
        return;
    // An order the search hides is not selected: the right half must not go on showing it, and it
    // comes back when the search gives its row back selected.
    const QList<QTreeWidgetItem*> selected = treeBrevanta->selectedItems();
    if (selected.isEmpty()) {
        if (m.CurrentOrder) {
            LastSelectedTreeRow = -1;
            m.ClearCurrentOrder();
        }
        return;
    }
    if (!m.CurrentOrder)
        selectRow(selected.first());
}

QString TOrdersTree::OrderCaption(const TOrder* order)
{
    return QStringLiteral("<html>") + THtmlItemDelegate::Escaped(order->FullName) +
           QStringLiteral("<br><font color=clGray>") + THtmlItemDelegate::Escaped(order->CompanyName) +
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
    return QString::fromLatin1(kSortClauses[m_sortIndex]);
}

void TOrdersTree::ChooseSortOrder(int index)
{
    m_sortIndex = qBound(0, index, 1);
    tbiMostRecentEntryAtTop->setChecked(m_sortIndex == 0);
    tbiMostOverdueOrderAtTop->setChecked(m_sortIndex == 1);
    m.ReloadOrders();
}

void TOrdersTree::SetOrderRowImages(QTreeWidgetItem* row, int first)
{
    row->setData(0, ImageRole, first);
}

void TOrdersTree::SetOrderRowImages(QTreeWidgetItem* row, const TOrder* order)
{
    SetOrderRowImages(row, OrderImageIndex(order->OrderCompleted, order->OrderDueDate, Now()));
}

void TOrdersTree::RebuildTree()
{
    QTreeWidget* tree = treeBrevanta;
    {
        FlagGuard loading(m_loading);
        tree->hide();
        m_expandedRows.clear();
        m_search->Forget();
        tree->clear();
        const int total = int(m.LoadedOrders.size());
        lblOrderLoadingStatus->setText(QStringLiteral("Processing your Orders..."));
        prgOrderLoadingStatus->setRange(0, qMax(0, total - 1));
        prgOrderLoadingStatus->setValue(0);
        panDatabaseLoading->show();
        panDatabaseLoading->raise();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        tree->addTopLevelItems(buildRows([this](int done) {
            prgOrderLoadingStatus->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }));
        m_search->Apply(true);
        measureNumbers();
        tree->header()->setFixedHeight(0);
        panDatabaseLoading->hide();
        tree->show();
    }
    LastSelectedTreeRow = -1;
    DrawTotals();
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (selected.isEmpty()) {
        // The rows were rebuilt without a selection: the right half shows none either.
        m.ClearCurrentOrder();
        return;
    }
    selectRow(selected.first());
}

QList<QTreeWidgetItem*> TOrdersTree::buildRows(const std::function<void(int done)>& progress)
{
    // Rows are built outside the tree and handed over at once: one insertion instead of one per row.
    const int total = int(m.LoadedOrders.size());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(total);
    const int step = qMax(1, total / 100);
    int position = 0;
    try {
        for (int i = 0; i < total; ++i) {
            if (progress && i % step == 0)
                progress(i);
            const TOrder* order = m.LoadedOrders[i];
            auto* row = new TOrderTreeRow(m.LoadedOrders, i, -1, position++);
            SetOrderRowImages(row, order);
            for (int j = 0; j < order->Items.size(); ++j)
                row->addChild(new TOrderTreeRow(m.LoadedOrders, i, j, position++));
            rows.append(row);
        }
    } catch (...) {
        // The tree is shown with the rows built so far.
    }
    return rows;
}

QTreeWidgetItem* TOrdersTree::rowOfOrder(int orderID) const
{
    // Rows taken out by the search are not in the tree and not found.
    QTreeWidget* tree = treeBrevanta;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = tree->topLevelItem(i);
        const TOrder* order = m.LoadedOrders.value(row->text(2).toInt());
        if (order && order->OrderID == orderID)
            return row;
    }
    return nullptr;
}

void TOrdersTree::RefreshRows()
{
    QTreeWidget* tree = treeBrevanta;
    const int scrolled = tree->verticalScrollBar()->value();
    {
        FlagGuard loading(m_loading);
        m_expandedRows.clear();
        m_search->Forget();
        tree->clear();
        tree->addTopLevelItems(buildRows({}));
        m_search->Apply(true);
        measureNumbers();
        LastSelectedTreeRow = -1;
        if (m.CurrentOrder) {
            if (QTreeWidgetItem* row = rowOfOrder(m.CurrentOrder->OrderID)) {
                FlagGuard arranging(m_arranging);
                row->setExpanded(true);
                tree->setCurrentItem(row);
                LastSelectedTreeRow = row->data(0, PositionRole).toInt();
                m.CurrentOrder->TreeRow = LastSelectedTreeRow;
            }
        }
    }
    tree->verticalScrollBar()->setValue(scrolled);
    DrawTotals();
}

void TOrdersTree::RefreshOrderRows(const QList<const TOrder*>& orders)
{
    QTreeWidget* tree = treeBrevanta;
    for (const TOrder* order : orders)
        if (QTreeWidgetItem* row = rowOfOrder(order->OrderID))
            SetOrderRowImages(row, order);
    // The captions are read from the orders when drawn.
    measureNumbers();
    tree->viewport()->update();
    DrawTotals();
}

bool TOrdersTree::SelectOrder(int orderID)
{
    QTreeWidgetItem* row = rowOfOrder(orderID);
    if (row)
        treeBrevanta->setCurrentItem(row);
    return row != nullptr;
}

void TOrdersTree::selectRow(QTreeWidgetItem* row)
{
    row->setSelected(true);
    onSelectionChanged();
}

void TOrdersTree::onSelectionChanged()
{
    if (m_loading)
        return;
    const QList<QTreeWidgetItem*> selected = treeBrevanta->selectedItems();
    if (selected.isEmpty()) {
        m.ClearCurrentOrder();
        return;
    }
    QTreeWidgetItem* row = selected.first();
    try {
        const int position = row->data(0, PositionRole).toInt();
        QTreeWidgetItem* parent = row->parent();
        if (m.CurrentOrder && m.CurrentOrder->ChartLoaded) {
            if (position == LastSelectedTreeRow)
                return;
            if (parent && parent->data(0, PositionRole).toInt() == LastSelectedTreeRow)
                return;
        }
        QTreeWidgetItem* orderRow = parent ? parent : row;
        const int index = orderRow->text(2).toInt();
        if (index < 0 || index >= m.LoadedOrders.size())
            return;
        TOrder* order = m.LoadedOrders[index];
        m.CurrentOrder = order;
        order->TreeRow = position;
        {
            // Only the selected order shows its items.
            FlagGuard arranging(m_arranging);
            const QList<QTreeWidgetItem*> expanded(m_expandedRows.cbegin(), m_expandedRows.cend());
            for (QTreeWidgetItem* top : expanded)
                if (top != orderRow)
                    top->setExpanded(false);
            orderRow->setExpanded(true);
        }
        m.ShowOrderChart(order);
        m.RefreshDetails();
        m.LoadMemos(order->OrderID);
        LastSelectedTreeRow = position;
    } catch (...) {
        // The right half keeps what it showed.
    }
}

int TOrdersTree::NumberColumnWidth(int needed, int treeWidth)
{
    // The numbers get what they need, up to half of the tree; the names keep the rest.
    return qMax(kNumberColumnMinimum, qMin(needed, treeWidth / 2));
}

void TOrdersTree::fitNumberColumn()
{
    QTreeWidget* tree = treeBrevanta;
    const int width = NumberColumnWidth(m_numbersWidth, tree->viewport()->width());
    if (tree->header()->sectionSize(1) != width)
        tree->setColumnWidth(1, width);
}

void TOrdersTree::measureNumbers()
{
    const QFontMetrics metrics(treeBrevanta->font());
    int widest = 0;
    for (const TOrder* order : m.LoadedOrders)
        widest = qMax(widest, metrics.horizontalAdvance(order->CustomerOrderNo));
    // The cell's margins and a little air.
    m_numbersWidth = widest + 2 * treeBrevanta->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    fitNumberColumn();
}

bool TOrdersTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == treeBrevanta->viewport() && event->type() == QEvent::Resize)
        fitNumberColumn();
    if (watched == treeBrevanta->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!treeBrevanta->itemAt(mouse->position().toPoint()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void TOrdersTree::onItemCollapsed(QTreeWidgetItem* item)
{
    m_expandedRows.remove(item);
    if (m_arranging || m_loading)
        return;
    if (!OrderSelected())
        return;
    if (item->parent())
        return;
    FlagGuard arranging(m_arranging);
    try {
        treeBrevanta->setCurrentItem(item);
        item->setSelected(true);
    } catch (...) {
    }
}

bool TOrdersTree::OrderSelected()
{
    if (m.CurrentOrder && !treeBrevanta->selectedItems().isEmpty())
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
    for (const TOrder* order : m.LoadedOrders)
        sum += order->OrderValue;
    const QString text = FormatMoney(sum, m.Settings.CurrencySymbol);
    const QFontMetrics metrics(font, &total);
    const int width = metrics.horizontalAdvance(text);
    if (width <= LogicalSize(total).width()) {
        QPainter p(&total);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QColor::fromRgba(colour));
        p.drawText(LogicalSize(total).width() - 3 - width, metrics.ascent(), text);
    } else {
        DrawFittedText(total, font, 5, 0, 0, 0, text, 4, colour);
    }
    imgOrderCostTotal->update();

    QImage& title = imgBrevantaTitle->Bitmap();
    title.fill(Qt::white);
    DrawFittedText(title, font, 0, 0, 0, 0, m_search->Title(), 4, colour);
    imgBrevantaTitle->update();
}

void TOrdersTree::ShowBusy(const QString& caption, int maximum)
{
    lblOrderLoadingStatus->setText(caption);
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
