/*
 * Shows the last page of the order wizard: a copy of step one's order preview with each item's
 * quantity, name and line total beneath it, the order's progress chart in a scroll area, and two
 * trees listing what storing will change. The page reads the order held by the step-one window
 * through m_step1 and, in edit mode, step two's item edit log. showEvent builds all of this once,
 * guarded by Shown. fillChanges fills the two change trees and, for a new order, keeps
 * BuildNewOrderSummary's result in Summary for onFinish. onFinish hands the order to
 * StoreEditedOrder or StoreNewOrder and turns each kind of failure into a message, a reread of the
 * customer, or the wizard closing.
 */
#include "entry/uCompleteOrder.h"

#include "charts/uStateCharts.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/HtmlItemDelegate.h"
#include "core/ImageView.h"
#include "core/Settings.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uAddASubItem.h"
#include "entry/uLookupList.h"
#include "entry/uMainAddAnOrder.h"
#include "orders/uClasses.h"
#include "orders/uOrderImages.h"
#include "orders/uSharedChanges.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

using namespace DialogKit;

namespace {
// The icons of the two lists: 0 existing customer, 1 existing product, 2 new customer, 3 new product.
QIcon summaryIcon(int index)
{
    // The cache is a function-local static, so each icon index is painted once per process and the
    // same icon is reused for every later tree row that asks for it.
    static QHash<int, QIcon> cache;
    if (cache.contains(index))
        return cache.value(index);
    QPixmap pixmap(28, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x31, 0x6A, 0xC5), green(0x2E, 0x9E, 0x5B);
    p.setPen(Qt::NoPen);
    // The brush chosen here only fills the person picture of indexes 0 and 2, blue for an existing
    // customer and green for a new one; the parcel branch sets its own brushes before drawing
    // anything.
    p.setBrush(index == 2 ? green : blue);
    if (index == 0 || index == 2) {
        p.drawEllipse(QRectF(8, 2, 9, 9));
        p.drawRoundedRect(QRectF(4, 12, 17, 10), 5, 5);
    } else {
        // A parcel: front, top and the tape.
        p.setBrush(QColor(0xC8, 0x9B, 0x5A));
        p.drawRect(QRectF(4, 9, 16, 13));
        p.setBrush(QColor(0xDE, 0xB8, 0x7E));
        p.drawPolygon(QPolygonF{QPointF(4, 9), QPointF(8, 4), QPointF(24, 4), QPointF(20, 9)});
        p.setBrush(QColor(0xA0, 0x74, 0x3C));
        p.drawPolygon(QPolygonF{QPointF(20, 9), QPointF(24, 4), QPointF(24, 17), QPointF(20, 22)});
    }
    // Indexes 2 and 3, the new customer and the new product, get a green disc with a white plus
    // drawn over the lower right of the base picture.
    if (index >= 2) {
        p.setBrush(green);
        p.drawEllipse(QRectF(16, 12, 11, 11));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(21.5, 14.5), QPointF(21.5, 20.5));
        p.drawLine(QPointF(18.5, 17.5), QPointF(24.5, 17.5));
    }
    p.end();
    // QHash::insert returns an iterator to the stored entry, so its value is the icon just cached,
    // which is also what this call returns.
    return cache.insert(index, QIcon(pixmap)).value();
}

// Builds each of the two change trees: one column with no header, room for the 28 by 24 summary
// icons, no focus and no selection, so the trees only display. Rows are 30 pixels high through the
// HTML delegate, which the marked-up captions built below are written for.
QTreeWidget* summaryTree(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* tree = place<QTreeWidget>(parent, name, geometry);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(28, 24));
    tree->setFont(TahomaFont(8));
    tree->setFocusPolicy(Qt::NoFocus);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    auto* delegate = new THtmlItemDelegate(tree);
    delegate->setRowHeight(30);
    tree->setItemDelegate(delegate);
    tree->setStyleSheet(QStringLiteral("QTreeWidget { border: 1px solid #94A6D4; border-radius: 4px; }"));
    return tree;
}
} // namespace

// Keeps references to the step-one window and the settings and a pointer to step two that may be
// null; none of them is copied, so all must live as long as this window does.
TfrmCompleteOrder::TfrmCompleteOrder(TfrmMainAddAnOrder& step1, const TfrmAddASubItem* step2,
                                     TSettings& settings, QWidget* parent)
    : QDialog(parent), m_step1(step1), m_step2(step2), m_settings(settings)
{
    setObjectName(QStringLiteral("frmCompleteOrder"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: New Order  Step 4 of 4"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(710, 594);
    setFont(TahomaFont(8));
    // The full-window label that takes the painted background is created first, so every control
    // created after it is stacked above it.
    auto* picture = place<QLabel>(this, "imgMain4", rect());
    picture->setObjectName(QStringLiteral("imgMain4"));

    treeCustomerOrder = MakeOrderPreviewTree(this, "treeCustomerOrder", QRect(24, 74, 428, 184));
    treeCustomerOrder->setRootIsDecorated(true);
    m_chartScroll = place<QScrollArea>(this, "imgChartScroll", QRect(482, 74, 208, 186));
    m_chartScroll->setFrameShape(QFrame::NoFrame);
    m_chartScroll->setStyleSheet(QStringLiteral("QScrollArea { background: #FFF3DA; } QScrollBar:vertical { "
                                                "width: 8px; } QScrollBar:horizontal { height: 8px; }"));
    // The chart view is made without a parent; setWidget reparents it into the scroll area, which
    // then owns it.
    imgChart = new TImage32View(nullptr, QStringLiteral("imgChart"));
    m_chartScroll->setWidget(imgChart);
    treeCustomer = summaryTree(this, "treeCustomer", QRect(24, 315, 321, 230));
    treeProducts = summaryTree(this, "treeProducts", QRect(360, 315, 330, 230));
    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), QRect(548, 556, 75, 25));
    btnFinish = place<QPushButton>(this, "btnFinish", QStringLiteral("Finish"), QRect(626, 556, 75, 25));
    btnCancel->setAutoDefault(false);
    // Nothing on this step takes typing: Enter finishes, as the last step of the other windows does.
    btnFinish->setDefault(true);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmCompleteOrder::onFinish);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCompleteOrder::reject);
}

// Replaces a tree's content with one top-level row per summary row, with its icon taken from the
// cache by index, and one plain child row per child text; expandAll shows every child without a
// click.
void TfrmCompleteOrder::fillTree(QTreeWidget* tree, const QVector<TSummaryRow>& rows)
{
    tree->clear();
    for (const TSummaryRow& r : rows) {
        auto* top = new QTreeWidgetItem(tree);
        top->setText(0, r.Caption);
        top->setIcon(0, summaryIcon(r.Icon));
        for (const QString& child : r.Children)
            (new QTreeWidgetItem(top))->setText(0, child);
    }
    tree->expandAll();
}

// Compares the order as now edited with the values step one noted when it loaded the stored order
// and returns a single row. It reads "No changes" unless at least one child was added. For
// example, if only the e-mail changed, there is one child, "E-mail" in red followed by the new
// address in grey, and the caption turns to "Changed". A different customer ID adds a child with
// no value.
QVector<TSummaryRow> TfrmCompleteOrder::EditBasicsRows(const TfrmMainAddAnOrder& step1)
{
    const TOrder* o = step1.Order();
    TSummaryRow top{0, QStringLiteral("<html>Order Basics: <font color=clGray>No changes</font>"), {}};
    // Each value is passed through Escaped before it goes between the font tags; the label is
    // inserted as it is.
    auto changed = [&](const QString& label, const QString& value) {
        top.Children << QStringLiteral("<html><font color=\"clRed\">") + label +
                            QStringLiteral(" </font><font color=\"clGray\">") +
                            THtmlItemDelegate::Escaped(value) + QStringLiteral("</font>");
    };
    if (step1.EditedOrderCustomer().CustomerID != step1.LoadedCustomerID)
        top.Children << QStringLiteral("<html><font color=\"clRed\">Different Customer selected</font>");
    if (o->Customer().CompanyName != step1.LoadedCompanyName)
        changed(QStringLiteral("Company"), o->Customer().CompanyName);
    if (o->Customer().FullName != step1.LoadedFullName)
        changed(QStringLiteral("Name"), o->Customer().FullName);
    if (o->Customer().Salutation != step1.LoadedSalutation)
        changed(QStringLiteral("Salutation"), o->Customer().Salutation);
    if (o->Customer().EmailAddress != step1.LoadedEmailAddress)
        changed(QStringLiteral("E-mail"), o->Customer().EmailAddress);
    if (o->CustomerOrderNo != step1.LoadedCustomerOrderNo)
        changed(QStringLiteral("Customer's Order No."), o->CustomerOrderNo);
    if (o->InternalOrderNo != step1.LoadedInternalOrderNo)
        changed(QStringLiteral("Internal Order No."), o->InternalOrderNo);
    // The due date is compared as a value but shown in the regional short date and long time
    // formats, joined by a space.
    if (o->OrderDueDate != step1.LoadedDueDate)
        changed(QStringLiteral("Dispatch date"),
                FormatDateTime(Regional::current().ShortDateFormat + ' ' + Regional::current().LongTimeFormat,
                               o->OrderDueDate));
    if (!top.Children.isEmpty())
        top.Caption = QStringLiteral("<html>Order Basics: <font color=clRed>Changed</font>");
    return {top};
}

// Counts the log lines by their opening letters: "Rem" counts as a deletion, "Add" as an addition,
// and anything else is ignored. A log with two "Add" lines and one "Rem" line gives the children
// "Deletions: 1" and "Additions: 2" and a "Changed" caption. An empty log leaves "No changes" with
// no children.
QVector<TSummaryRow> TfrmCompleteOrder::EditItemRows(const QStringList& itemEditLog)
{
    TSummaryRow top{0, QStringLiteral("<html>Order Items: <font color=clGray>No changes</font>"), {}};
    int removals = 0, additions = 0;
    for (const QString& line : itemEditLog) {
        if (line.startsWith(QLatin1String("Rem")))
            ++removals;
        else if (line.startsWith(QLatin1String("Add")))
            ++additions;
    }
    if (removals > 0)
        top.Children << QStringLiteral("<html>Deletions: <font color=\"clRed\">") +
                            QString::number(removals) + QStringLiteral("</font>");
    if (additions > 0)
        top.Children << QStringLiteral("<html>Additions: <font color=\"clRed\">") +
                            QString::number(additions) + QStringLiteral("</font>");
    if (removals + additions > 0)
        top.Caption = QStringLiteral("<html>Order Items: <font color=clRed>Changed</font>");
    return {top};
}

void TfrmCompleteOrder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Everything below runs on the first show only; a later show keeps what the first one built.
    if (Shown)
        return;
    TOrder* order = m_step1.Order();
    treeCustomerOrder->clear();
    // Step one's top-level rows are cloned together with their children, so item rows can be added
    // to the copy without touching step one's preview.
    for (int i = 0; i < m_step1.treeCustomerOrder->topLevelItemCount(); ++i)
        treeCustomerOrder->addTopLevelItem(m_step1.treeCustomerOrder->topLevelItem(i)->clone());
    // Under the order, its items with their line totals, as the last check before storing.
    if (QTreeWidgetItem* top = treeCustomerOrder->topLevelItem(0)) {
        for (const TOrderItem* item : order->Items) {
            auto* row = new QTreeWidgetItem(top);
            row->setText(
                0, QStringLiteral("<html><font color=\"clGray\">") + QString::number(item->Quantity) +
                       QStringLiteral(" x ") +
                       THtmlItemDelegate::Escaped(ProductName(item->ProductCategory, item->ProductModel)) +
                       QStringLiteral("</font>"));
            // Column 1 holds the line total, quantity times price, formatted with the settings'
            // currency: quantity 3 at price 12.5 gives 37.5 before formatting.
            row->setText(1, QStringLiteral("<html><font color=\"clNavy\">") +
                                FormatMoney(item->Quantity * item->Price, m_settings.currency()) +
                                QStringLiteral("</font>"));
        }
        top->setExpanded(true);
    }

    QImage image = Background(size(),
                              EditMode ? QStringLiteral("Edit an existing Order: Summary")
                                       : QStringLiteral("Add a new Order: Summary"),
                              QStringLiteral("4 of 4"));
    {
        QPainter p(&image);
        Panel(p, QRect(14, 50, 446, 218), InfoPanel, QStringLiteral("Order"));
        Panel(p, QRect(474, 50, 224, 218), PreviewPanel, QStringLiteral("Order Progress"));
        Label(p, 26, 290, QStringLiteral("Impending Changes"), true);
        p.setPen(QColor::fromRgba(RuleColour));
        p.drawLine(26, 306, width() - 26, 306);
    }
    // The label is found by the object name set in the constructor, so that name and this lookup
    // must stay the same.
    findChild<QLabel*>(QStringLiteral("imgMain4"))->setPixmap(QPixmap::fromImage(image));

    fillChanges();
    btnCancel->setText(QStringLiteral("Cancel"));
    SummaryChart = order->Chart();
    // The bitmap is 10 pixels smaller than the scroll area each way and filled with the colour of
    // the scroll area's style-sheet background. The chart is pointed at this bitmap and laid out
    // to the bitmap's size, and the view is then resized to the bitmap and repainted.
    imgChart->SetBitmapSize(m_chartScroll->width() - 10, m_chartScroll->height() - 10, 0xFFFFF3DA);
    SummaryChart->Surface = &imgChart->Bitmap();
    SummaryChart->Layout(imgChart->BitmapSize().width(), imgChart->BitmapSize().height());
    imgChart->resize(imgChart->BitmapSize());
    imgChart->update();
    Shown = true;
}

// In edit mode the trees show the differences in the basics and the counts from the item log; a
// null step two gives an empty log, so the items read "No changes". For a new order,
// BuildNewOrderSummary fills both row lists and returns the Summary that onFinish later passes to
// StoreNewOrder.
void TfrmCompleteOrder::fillChanges()
{
    if (EditMode) {
        fillTree(treeCustomer, EditBasicsRows(m_step1));
        fillTree(treeProducts, EditItemRows(m_step2 ? m_step2->ItemEditLog : QStringList()));
    } else {
        QVector<TSummaryRow> customerRows, productRows;
        Summary = BuildNewOrderSummary(*m_step1.Order(), m_settings.currency(), customerRows, productRows,
                                       &m_step1.CustomerRead);
        fillTree(treeCustomer, customerRows);
        fillTree(treeProducts, productRows);
    }
}

void TfrmCompleteOrder::onFinish()
{
    TOrder* order = m_step1.Order();
    // A generated number is handed out by the store, past any another PC took meanwhile.
    const bool generated = !m_step1.GeneratedInternalOrderNo.isEmpty() &&
                           m_step1.GeneratedInternalOrderNo == order->InternalOrderNo;
    // Taken starts at 0 and is read only after a successful store, to move the settings' floor.
    TOrderNumbering numbering{m_settings.InternalOrderPrefix, m_settings.NextInternalOrderNo, 0};
    try {
        if (EditMode)
            StoreEditedOrder(*order, m_step2 ? m_step2->ItemEditLog : QStringList(),
                             m_step1.LoadedMasterStatesID, m_step1.EditedOrderCustomer());
        else
            StoreNewOrder(*order, Summary, generated ? &numbering : nullptr);
    } catch (const TProductUnavailable& e) {
        ShowPlainMessage(e.UserMessage());
        return;
    } catch (const TCollision& e) {
        ReportCollision(e);
        // For a customer collision, the window rereads the customer, refills the change trees and
        // stays open, so a second Finish stores over the freshly read row. If the reread fails
        // too, the error is logged and the code falls through to closing the wizard.
        if (e.Kind == TCollision::TRowKind::Customer) {
            // The customer is shown as stored now with what was typed here; Finish stores it over that.
            try {
                m_step1.RereadCustomer();
                fillChanges();
                return;
            } catch (const DbError& again) {
                LogDbError(again);
            }
        }
        // The order is no longer what the wizard shows: it closes.
        QDialog::reject();
        return;
    } catch (const DbError& e) {
        // Nothing was written: the whole store is one transaction. The wizard stays as it is.
        LogDbError(e);
        ShowPlainMessage(
            QStringLiteral("The order could not be stored: the database did not accept it.\r\n\r\n"
                           "Nothing of it was saved and your entries are kept, so you can try "
                           "again."));
        return;
    }
    // The settings keep the floor past the number used, for when this PC stores on its own file.
    if (generated)
        m_settings.NextInternalOrderNo = qMax(m_settings.NextInternalOrderNo, numbering.Taken + 1);
    btnCancel->setText(QStringLiteral("Close"));
    btnFinish->setEnabled(true);
    done(mrYes);
}

// Always passes true to ConfirmCancelEntries, unlike step one, which passes its own HasEntries;
// the dialog closes only when that call returns true.
void TfrmCompleteOrder::reject()
{
    if (ConfirmCancelEntries(true))
        QDialog::reject();
}
