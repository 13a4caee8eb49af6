/*
 * Provides the shared base for the master list windows and the save helper for master dialogs.
 * TMasterListWindow lays out a filter edit, a two-column HTML tree, counters, an info panel and
 * link buttons; subclasses supply query, panelText and editSelected. Typing restarts a 650 ms
 * timer, and when it fires LoadList queries with the filter plus "%", rebuilds the tree and
 * selects the first row. The selection then fills the panel. m_rows is kept index-aligned with the
 * tree's top-level items, and SelectedID and onSelectionChanged both rely on that.
 */
#include "masters/uMasterList.h"

#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/HtmlItemDelegate.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace DialogKit;

namespace {
// The rectangle is drawn into the background image; lblPanel sits inset inside it.
const QRect kPanel(392, 52, 180, 150);
}

// Only a successful store accepts the dialog. After a collision, the dialog either shows the
// stored row and stays open, or is rejected when there is nothing to reload. After any other
// database error, the dialog stays open with the entries kept.
void FinishMasterDialog(QDialog& dialog, const QString& noun, const std::function<void()>& store,
                        const std::function<bool()>& reloadStored)
{
    try {
        store();
    } catch (const TCollision& collision) {
        ShowPlainMessage(collision.UserMessage());
        // An empty reloadStored, or a reload that finds the row gone, rejects the dialog.
        if (!reloadStored || !reloadStored())
            dialog.reject();
        return;
    } catch (const DbError& e) {
        LogDbError(e);
        ShowPlainMessage(QStringLiteral("The %1 could not be saved: the database did not accept it.\r\n\r\n"
                                        "Nothing was saved and your entries are kept, so you can try again.")
                             .arg(noun));
        return;
    }
    dialog.accept();
}

void TMasterListWindow::removeSelected(const QString& noun, TDeleteOutcome (*remove)(int),
                                       const QString& inUseText)
{
    const int id = SelectedID();
    if (id == 0) {
        ShowPlainMessage(QStringLiteral("Please select a %1 first.").arg(noun));
        return;
    }
    if (ShowMessageBox(QStringLiteral("Do you wish to delete the currently selected %1?").arg(noun),
                       mtConfirmation, mbYesNo) != mrYes)
        return;
    // A failed delete still sets Changed and reloads, so the list reflects the table as it now
    // stands. A failed check changes nothing.
    switch (remove(id)) {
    case TDeleteOutcome::Deleted:
        Changed = true;
        LoadList(CurrentFilter());
        ShowPlainMessage(QStringLiteral("The currently selected %1 has been deleted.").arg(noun));
        break;
    case TDeleteOutcome::InUse:
        ShowMessageBox(inUseText, mtWarning, mbOK);
        break;
    case TDeleteOutcome::DeleteFailed:
        Changed = true;
        LoadList(CurrentFilter());
        break;
    case TDeleteOutcome::CheckFailed:
        break;
    }
}

void StyleAsLink(QPushButton* button)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Turning off auto-default stops Enter in the dialog from triggering a link.
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background: transparent; color: #316AC5; text-align: left; }"
        "QPushButton:hover { text-decoration: underline; color: #1F3B73; }"));
}

TMasterListWindow::TMasterListWindow(const Names& names, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(names.window));
    setWindowTitle(QString::fromLatin1(names.title));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(597, 446);
    setFont(TahomaFont(8));

    filterEdit = place<QLineEdit>(this, names.filter, QRect(40, 70, 200, 18));
    // 254 leaves room for the "%" that LoadList appends, keeping the pattern at 255 or fewer
    // characters.
    filterEdit->setMaxLength(254);
    filterEdit->setFrame(false);
    filterEdit->setFont(TahomaFont(9));
    tree = place<QTreeWidget>(this, names.tree, QRect(34, 102, 342, 296));
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setUniformRowHeights(true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tree->setColumnWidth(1, 150);
    // The delegate renders the captions that begin with <html>; a height of 30 fits their two
    // lines.
    auto* delegate = new THtmlItemDelegate(tree);
    delegate->setRowHeight(30);
    tree->setItemDelegate(delegate);
    tree->setStyleSheet(QStringLiteral("QTreeWidget { border: 1px solid #94A6D4; border-radius: 4px; }"));

    lblTotal = place<QLabel>(this, "lblTotal", QRect(392, 14, 86, 16));
    lblVisible = place<QLabel>(this, "lblVisible", QRect(480, 14, 90, 16));
    for (QLabel* l : {lblTotal, lblVisible}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("color: #1F3B73;"));
    }
    lblPanel = place<QLabel>(this, "lblPanel", kPanel.adjusted(12, 26, -10, -8));
    lblPanel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblPanel->setWordWrap(true);
    lblPanel->setTextFormat(Qt::RichText);
    btnClose = place<QPushButton>(this, "btnClose", QStringLiteral("Close"), QRect(497, 408, 75, 25));
    btnClose->setAutoDefault(false);

    // Labels, frame, note and both panels are painted once into one background image. The picture
    // is then lowered beneath the widgets created before it.
    QImage image = Background(size(), QString::fromLatin1(names.heading));
    {
        QPainter p(&image);
        Label(p, 38, 54, QString::fromLatin1(names.lookupLabel), true);
        FieldFrame(p, filterEdit->geometry());
        Note(p, QRect(250, 66, 130, 30), QStringLiteral("Type the first letters to narrow the list."));
        Panel(p, kPanel, InfoPanel, QString::fromLatin1(names.panelTitle));
        // This second panel lies behind the link buttons: rows 0 to 2 start at 220, 246 and 272,
        // within 212 to 304.
        Panel(p, QRect(392, 212, 180, 92), 0xFFF4F7FD);
    }
    auto* picture = place<QLabel>(this, "imgMain", rect());
    picture->setPixmap(QPixmap::fromImage(image));
    picture->lower();

    tmrCompleteLookup = new QTimer(this);
    tmrCompleteLookup->setObjectName(QStringLiteral("tmrCompleteLookup"));
    tmrCompleteLookup->setInterval(650);
    // The timer repeats, but onTimer stops it first, so each pause in typing gives one tick; each
    // keystroke restarts the 650 ms.
    tmrCompleteLookup->setSingleShot(false);
    connect(filterEdit, &QLineEdit::textChanged, this, [this] { tmrCompleteLookup->start(); });
    connect(tmrCompleteLookup, &QTimer::timeout, this, &TMasterListWindow::onTimer);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &TMasterListWindow::onSelectionChanged);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { editSelected(true); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    showCounters();
}

QPushButton* TMasterListWindow::link(const char* name, const QString& caption, int row)
{
    auto* button = place<QPushButton>(this, name, caption, QRect(404, 220 + row * 26, 160, 22));
    StyleAsLink(button);
    return button;
}

void TMasterListWindow::LoadList(const QString& filter)
{
    // The filter is recorded before querying, so onTimer can skip a reload when the text has not
    // changed.
    m_filter = filter;
    tree->clear();
    m_rows.clear();
    m_lastSelectedRow = -1;
    lblPanel->clear();
    ++m_queries;
    try {
        // After a DbError, m_rows stays empty, so the tree shows no rows and Visible shows 0.
        m_rows = query(filter.left(254) + QLatin1Char('%'));
    } catch (const DbError& e) {
        LogDbError(e);
        ShowPlainMessage(QStringLiteral("The list could not be read from the database."));
    }
    // Total changes only on an unfiltered load. For example, with 40 customers and the filter "A"
    // matching 5, the counters read Total 40 and Visible 5.
    if (filter.isEmpty())
        m_total = int(m_rows.size());
    QList<QTreeWidgetItem*> items;
    for (const TListedRow& r : m_rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, r.Caption);
        item->setText(1, r.SecondCaption);
        items.append(item);
    }
    tree->addTopLevelItems(items);
    // Selecting the first item triggers onSelectionChanged. Because m_lastSelectedRow was reset to
    // -1, row 0 is not skipped and the panel fills.
    if (!items.isEmpty())
        tree->setCurrentItem(items.first());
    showCounters();
}

int TMasterListWindow::SelectedID() const
{
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (selected.isEmpty())
        return 0;
    const int row = tree->indexOfTopLevelItem(selected.first());
    // The tree position indexes m_rows directly; any position outside it gives 0, the same as no
    // selection.
    return row >= 0 && row < m_rows.size() ? m_rows[row].ID : 0;
}

void TMasterListWindow::onTimer()
{
    tmrCompleteLookup->stop();
    // Typing a letter and deleting it within one pause leaves the text equal to the loaded filter,
    // so no query runs.
    if (filterEdit->text() == m_filter)
        return;
    LoadList(filterEdit->text());
}

void TMasterListWindow::onSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (selected.isEmpty()) {
        m_lastSelectedRow = -1;
        lblPanel->clear();
        return;
    }
    const int row = tree->indexOfTopLevelItem(selected.first());
    // Reselecting the row already shown does not rebuild the panel text.
    if (row == m_lastSelectedRow || row < 0 || row >= m_rows.size())
        return;
    m_lastSelectedRow = row;
    lblPanel->setText(panelText(m_rows[row]));
}

void TMasterListWindow::showCounters()
{
    lblTotal->setText(QStringLiteral("Total: <b>%1</b>").arg(m_total));
    // Visible counts the rows of the last load, filtered or not.
    lblVisible->setText(QStringLiteral("Visible: <b>%1</b>").arg(m_rows.size()));
}
