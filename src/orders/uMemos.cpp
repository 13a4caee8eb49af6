/*
 * Shows the selected order's memos from the Tasks table as a list with tick boxes, plus a link
 * that turns into a line edit for typing a new memo. All these widgets are children of one panel
 * view and stay hidden until ShowMemoPanel lays them out. LoadMemos fills the list. Ticking a row
 * stores its Completed flag through onItemChanged, and Enter or leaving the edit stores a new memo
 * through CommitMemo. m_filling keeps the code's own item changes from being written back, and
 * m_committing stops a second commit while one runs.
 */
#include "orders/uMemos.h"

#include "charts/uStateCharts.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/OrderHost.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"
#include "orders/uSharedChanges.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>

namespace {
const QColor kPanelColour(0xDA, 0xE2, 0xF4);

// A tree measures its rows without their column's width, so a wrapped text would keep one line's
// height: the row is measured here at the width its text gets.
class TWrappedRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class wraps the text to the width of opt.rect, so that rect is given the column's
    // width less the tick box. For example, a 300 px column with a 13 px indicator and a 1 px
    // focus margin leaves 300 - (13 + 2 * 2) = 283 px.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        // Without a tree view there is no header to read a column width from, so the default
        // measure is used.
        if (!view)
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QStyle* style = view->style();
        int width = view->header()->sectionSize(index.column());
        // The tick box sits left of the text, and its room plus a margin on each side is not
        // available to the text.
        if (opt.features & QStyleOptionViewItem::HasCheckIndicator)
            width -= style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, view) +
                     2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, view) + 1);
        // qMax keeps the width at least 1 when a narrow column minus the indicator would reach
        // zero or below; the height of 1 plays no part in the measure.
        opt.rect = QRect(0, 0, qMax(1, width), 1);
        return QStyledItemDelegate::sizeHint(opt, index);
    }
};
} // namespace

// Undoes the constructor's installEventFilter calls, so eventFilter no longer receives these three
// widgets' events.
void TMemoPanel::Detach()
{
    lblTasks->removeEventFilter(this);
    treeTasklist->removeEventFilter(this);
    edTasks->removeEventFilter(this);
}

// Every widget is created hidden under imgTasks, and the panel is parented to the host, so it is
// deleted with the host.
TMemoPanel::TMemoPanel(TOrderHost& main, QWidget* parent) : QObject(&main), m(main)
{
    imgTasks = new TImage32View(parent, QStringLiteral("imgTasks"));
    imgTasks->setAccessibleName(QStringLiteral("Order memos panel"));
    imgTasks->hide();
    treeTasklist = new QTreeWidget(imgTasks);
    treeTasklist->setObjectName(QStringLiteral("treeTasklist"));
    treeTasklist->hide();
    lblTasks = new QLabel(QStringLiteral("Click for new Memo"), imgTasks);
    lblTasks->setObjectName(QStringLiteral("lblTasks"));
    lblTasks->hide();
    edTasks = new QLineEdit(imgTasks);
    edTasks->setObjectName(QStringLiteral("edTasks"));
    // Longer memos cannot be typed; CommitMemo still passes the text through Db::cut255 before
    // storing it.
    edTasks->setMaxLength(99);
    edTasks->hide();

    QTreeWidget* list = treeTasklist;
    list->setColumnCount(2);
    // The hidden column 1 holds the memo's TaskID as text, which onItemChanged reads back with
    // toInt to pick the row to update.
    list->setColumnHidden(1, true);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setIndentation(0);
    // A long memo wraps onto more lines of its row; the panel never scrolls sideways.
    list->setUniformRowHeights(false);
    list->setWordWrap(true);
    list->setItemDelegate(new TWrappedRowDelegate(list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only column 0 stretches to the viewport, so the width the delegate measures is the width the
    // text actually gets.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->setFont(TahomaFont(8));
    // Rows are never selected; only the tick state and the current row matter.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // Space ticks the memo the keys are on.
    list->setFocusPolicy(Qt::StrongFocus);
    list->setAccessibleName(QStringLiteral("Order memos"));
    // With selection off, the focus border is the only mark of the row the keys are on.
    list->setStyleSheet(QStringLiteral("QTreeWidget { background: #DAE2F4; border: none; }"
                                       "QTreeView::item { min-height: 17px; padding: 1px 0px; }"
                                       "QTreeView::item:focus { border: 1px solid palette(highlight); }"));
    lblTasks->setStyleSheet(QStringLiteral(
        "QLabel { color: #808080; text-decoration: underline; background: #DAE2F4; "
        "border: 1px solid transparent; } QLabel:focus { border: 1px solid palette(highlight); }"));
    lblTasks->setFont(TahomaFont(8));
    lblTasks->setCursor(Qt::PointingHandCursor);
    // Reached with Tab as well; Enter or Space starts a memo as a click does.
    lblTasks->setFocusPolicy(Qt::StrongFocus);
    lblTasks->setAccessibleName(QStringLiteral("New memo"));
    lblTasks->setAccessibleDescription(QStringLiteral("Press Enter to type a new memo for this order"));
    edTasks->setAccessibleName(QStringLiteral("New memo text"));
    // The label is a link only through this filter: eventFilter turns its mouse release and Enter
    // or Space into StartNewMemo.
    lblTasks->installEventFilter(this);
    edTasks->setMaxLength(99);
    edTasks->setFont(TahomaFont(8));
    edTasks->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    edTasks->installEventFilter(this);
    // itemChanged also fires for the code's own setText, setCheckState and setFont calls, which is
    // why those run with m_filling set.
    connect(list, &QTreeWidget::itemChanged, this, &TMemoPanel::onItemChanged);
    // The rows are measured for the column's width: a wider or narrower panel wraps them anew.
    connect(list->header(), &QHeaderView::sectionResized, list, [list] { list->doItemsLayout(); });
    // The memo the keys are on shows its whole text as the one under the pointer does.
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { showWholeText(); });
    // Filtered so that focus reaching the list shows the current memo's whole text at once.
    list->installEventFilter(this);
}

// The frame chart draws straight into imgTasks' bitmap. ShowMemoPanel points Surface at it again
// after resizing that bitmap.
void TMemoPanel::CreateFrameChart()
{
    MemoFrameChart = std::make_unique<TGraphicalStateChart>(nullptr, nullptr, false);
    MemoFrameChart->Surface = &imgTasks->Bitmap();
    // The same #DAE2F4 as the stylesheets, with an opaque alpha byte.
    MemoFrameChart->Background = 0xFFDAE2F4;
    MemoFrameChart->ShowFrame = true;
    MemoFrameChart->Title = QStringLiteral("Order Memos:");
    const QString panel = QStringLiteral("background: #DAE2F4;");
    // Appended to the earlier sheet, so its item and focus rules stay in force.
    treeTasklist->setStyleSheet(treeTasklist->styleSheet() + panel);
}

bool TMemoPanel::Typing() const
{
    return edTasks->isVisible();
}

// The pixel width of the link's text in its own font.
int TMemoPanel::LinkWidth() const
{
    return lblTasks->fontMetrics().horizontalAdvance(lblTasks->text());
}

// Example: a 1000x600 frame gives a 615x600 panel at x 380. The list then gets (5,44) at 605x551,
// and the edit (8,26) at 605x18, with the label laid over the edit's place. The panel always comes
// back showing the link, not the edit.
void TMemoPanel::ShowMemoPanel()
{
    QWidget* tasks = imgTasks;
    const QWidget* frame = tasks->parentWidget();
    tasks->setGeometry(380, 0, frame->width() - 385, frame->height());
    // The bitmap is sized before the chart lays out, since the chart draws into it.
    imgTasks->SizeBitmapToControl();
    tasks->show();
    if (MemoFrameChart) {
        MemoFrameChart->Surface = &imgTasks->Bitmap();
        MemoFrameChart->Layout(tasks->width(), tasks->height());
    }
    imgTasks->update();
    treeTasklist->setGeometry(5, 44, tasks->width() - 10, tasks->height() - 49);
    treeTasklist->show();
    edTasks->setGeometry(8, 26, treeTasklist->width(), 18);
    lblTasks->setGeometry(edTasks->x(), 25, treeTasklist->width(), 20);
    lblTasks->show();
    edTasks->hide();
    // CommitMemo reads this to decide whether the link comes back after a commit.
    m_shown = true;
}

void TMemoPanel::HideMemoPanel()
{
    treeTasklist->hide();
    edTasks->hide();
    lblTasks->hide();
    imgTasks->hide();
    m_shown = false;
}

// Runs only while the list has focus, so moving the current row during a load or clear does not
// pop up a tip. The row's rect is passed so the tip closes once the pointer leaves that row.
void TMemoPanel::showWholeText()
{
    QTreeWidgetItem* item = treeTasklist->currentItem();
    if (!item || !treeTasklist->hasFocus())
        return;
    const QRect row = treeTasklist->visualItemRect(item);
    QToolTip::showText(treeTasklist->viewport()->mapToGlobal(row.bottomLeft()), item->toolTip(0),
                       treeTasklist->viewport(), row);
}

// Done memos are struck out and grey, open ones black. Both calls emit itemChanged, so callers
// hold m_filling.
void TMemoPanel::markDone(QTreeWidgetItem* item, bool done)
{
    QFont font = item->font(0);
    font.setStrikeOut(done);
    item->setFont(0, font);
    item->setForeground(0, done ? QColor(0x80, 0x80, 0x80) : QColor(0, 0, 0));
}

// Appends at the end of the list. Setting the check state emits itemChanged, so callers set
// m_filling around this.
QTreeWidgetItem* TMemoPanel::addRow(const QString& text, int taskId, bool completed)
{
    auto* item = new QTreeWidgetItem(treeTasklist);
    item->setText(0, text);
    item->setText(1, QString::number(taskId));
    item->setToolTip(0, text);
    item->setData(0, Qt::AccessibleTextRole, text);
    item->setData(0, Qt::AccessibleDescriptionRole, text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(0, completed ? Qt::Checked : Qt::Unchecked);
    markDone(item, completed);
    return item;
}

void TMemoPanel::ClearMemos()
{
    m_filling = true;
    treeTasklist->clear();
    m_filling = false;
}

// No order by is given, so rows are listed in whatever order the database returns them.
TStatement TMemoPanel::MemosRead(int orderId)
{
    return {QStringLiteral("select * from Tasks where OrderID =:p_oid"), {{"p_oid", orderId}}};
}

// Filling runs under m_filling so loaded ticks are not stored again. If the read fails, the list
// keeps the rows read so far and no message is shown.
void TMemoPanel::LoadMemos(int orderId)
{
    m_filling = true;
    treeTasklist->clear();
    try {
        TCursor row(MemosRead(orderId));
        // Column positions are looked up once, before the row loop.
        const int taskShort = row.column(QStringLiteral("TaskShort"));
        const int taskID = row.column(QStringLiteral("TaskID"));
        const int completed = row.column(QStringLiteral("Completed"));
        while (row.next())
            addRow(row.text(taskShort), row.integer(taskID), row.boolean(completed));
    } catch (const DbError&) {
        // The list stays with the memos read so far.
    }
    m_filling = false;
    if (treeTasklist->isVisible()) {
        lblTasks->show();
        edTasks->hide();
    }
}

// Nothing happens without a selected order; otherwise the link gives way to the focused edit.
void TMemoPanel::StartNewMemo()
{
    if (!m.OrdersTree()->OrderSelected())
        return;
    lblTasks->hide();
    edTasks->show();
    edTasks->setFocus();
}

void TMemoPanel::CommitMemo()
{
    // Enter hides the edit, which takes the focus away as well: one commit for both.
    if (m_committing)
        return;
    // Set before hiding the edit, because the hide moves focus away and FocusOut calls CommitMemo
    // again.
    m_committing = true;
    edTasks->hide();
    if (m_shown)
        lblTasks->show();
    const QString text = edTasks->text();
    // Empty text or no current order stores and lists nothing; the edit stays hidden with its
    // text.
    if (!text.isEmpty() && m.CurrentOrder) {
        const TDateTime created = Now();
        // The id the insert returns becomes the new row's hidden column 1.
        int taskId = 0;
        try {
            // A memo of an order deleted elsewhere would belong to nothing.
            Db::Transaction transaction;
            // The order row is locked inside the transaction, so the insert and the lock commit
            // together.
            Db::LockOrder(m.CurrentOrder->OrderID);
            taskId = Db::insert(QStringLiteral("Tasks"), {{"OrderID", m.CurrentOrder->OrderID},
                                                          {"TaskShort", Db::cut255(text)},
                                                          {"TaskLong", QString("")},
                                                          {"Completed", false},
                                                          {"CreatedDate", created}});
            transaction.commit();
        } catch (const DbError& e) {
            // Losing the server is told in its own words; any other error may be a collision that
            // ReportCollision handles.
            const bool away = dynamic_cast<const TServerAway*>(&e) != nullptr;
            // When ReportCollision handles the error, the typed text is dropped and nothing is
            // listed.
            if (!away && ReportCollision(e)) {
                edTasks->clear();
                m_committing = false;
                return;
            }
            // Not listed as if stored: the text stays in the edit to try again or copy.
            LogDbError(e);
            ShowPlainMessage(away ? TServerAway::Sentence() +
                                        QStringLiteral("\r\n\r\nYour text is kept in the memo field.")
                                  : QStringLiteral("The new memo could not be saved to the database.\r\n\r\n"
                                                   "Your text is kept in the memo field."));
            // The edit comes back with its text only while the panel is shown.
            if (m_shown) {
                lblTasks->hide();
                edTasks->show();
            }
            m_committing = false;
            return;
        }
        // The row is listed only after the commit succeeded, so the list shows only stored memos.
        m_filling = true;
        addRow(text, taskId, false);
        m_filling = false;
        edTasks->clear();
    }
    m_committing = false;
}

// Only column 0 carries the tick. CompletedDate is set to now whether the memo is ticked or
// unticked, and the order is locked only when there is a current order.
void TMemoPanel::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_filling || column != 0)
        return;
    const bool ticked = item->checkState(0) == Qt::Checked;
    try {
        Db::Transaction transaction;
        if (m.CurrentOrder)
            Db::LockOrder(m.CurrentOrder->OrderID);
        Db::exec(QStringLiteral("update Tasks set Completed =:p_c, CompletedDate =:p_d where TaskID =:p_tid"),
                 {{"p_c", ticked}, {"p_d", Now()}, {"p_tid", item->text(1).toInt()}});
        transaction.commit();
    } catch (const DbError& e) {
        // The tick goes back, so the list keeps showing what is stored.
        m_filling = true;
        // The box is reverted under m_filling so the revert itself is not stored.
        item->setCheckState(0, ticked ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
        if (ReportCollision(e))
            return;
        LogDbError(e);
        ShowPlainMessage(QStringLiteral("The memo could not be marked as ") +
                         (ticked ? QStringLiteral("done") : QStringLiteral("not done")) +
                         QStringLiteral(": the database did not accept the change."));
        return;
    }
    // The strike-out follows only a successful store.
    m_filling = true;
    markDone(item, ticked);
    m_filling = false;
}

// Focus reaching the list passes on after showing the tip. A mouse release or Enter or Space on
// the link is consumed to start a memo. In the edit, Enter commits and is consumed, and losing
// focus while visible commits.
bool TMemoPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == treeTasklist && event->type() == QEvent::FocusIn)
        showWholeText();
    if (watched == lblTasks && event->type() == QEvent::MouseButtonRelease) {
        StartNewMemo();
        return true;
    }
    if (watched == lblTasks && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            StartNewMemo();
            return true;
        }
    }
    if (watched == edTasks) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // If the commit failed, the link stays hidden and the edit keeps its text, so
                // focus is not moved.
                CommitMemo();
                // The keys go back to the link, ready for the next memo.
                if (lblTasks->isVisible())
                    lblTasks->setFocus(Qt::TabFocusReason);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && edTasks->isVisible()) {
            CommitMemo();
        }
    }
    return QObject::eventFilter(watched, event);
}
