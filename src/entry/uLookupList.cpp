/*
 * Drives a list widget and its count label as the pick list beside an entry field. Fill runs a
 * one-column query with a single bound value and lists the non-empty results. Refresh decides
 * whether a changed field needs a new query. The move, show and hide helpers let the owning window
 * steer the list from the keyboard, and a click emits picked. MakeOrderPreviewTree builds the
 * three-column, header-less preview tree that the wizard windows share.
 */
#include "entry/uLookupList.h"

#include "core/Fonts.h"
#include "core/HtmlItemDelegate.h"
#include "core/uOrders.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

TLookupList::TLookupList(QListWidget* list, QLabel* count, QObject* parent)
    : QObject(parent), m_list(list), m_count(count)
{
    m_list->setFocusPolicy(Qt::NoFocus);
    // A click only emits the item's text; the owner decides whether it fills a company or a name.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit picked(item->text()); });
}

// 7 gives "07", 42 gives "42" and 150 gives ">99"; a negative count clamps to "00".
QString TLookupList::CountText(int count)
{
    if (count < 10)
        return QStringLiteral("0") + QString::number(qMax(0, count));
    if (count < 100)
        return QString::number(count);
    return QStringLiteral(">99");
}

void TLookupList::Fill(const QString& sql, const QString& parameter, const QString& value)
{
    m_list->clear();
    m_pattern = value;
    TCursor row(sql, {{parameter, value}});
    while (row.next()) {
        const QString text = row.text(0);
        if (!text.isEmpty())
            m_list->addItem(text);
    }
    // Tab reaches the list only when it has something to offer.
    m_list->setFocusPolicy(m_list->count() > 0 ? Qt::TabFocus : Qt::NoFocus);
    m_count->setText(CountText(m_list->count()));
}

void TLookupList::Refresh(const QString& sql, const QString& parameter, const QString& fieldText)
{
    if (fieldText.isEmpty()) {
        Fill(sql, parameter, QStringLiteral("%"));
        return;
    }
    // A field equal to the stored pattern less its trailing "%" is already listed. With pattern
    // "Acme%" and field "Acme", no query runs.
    if (!m_pattern.isEmpty() && fieldText == m_pattern.left(m_pattern.size() - 1))
        return;
    // Cutting to 254 characters keeps the bound pattern, "%" included, at 255 characters at most.
    Fill(sql, parameter, fieldText.left(254) + QLatin1Char('%'));
}

void TLookupList::MoveSelection(int step)
{
    if (m_list->count() == 0)
        return;
    // With no current row, Down starts at the first row and Up at the last; otherwise the step is
    // clamped to the ends, so Up on row 0 stays on row 0.
    const int row = m_list->currentRow() < 0 ? (step > 0 ? 0 : m_list->count() - 1)
                                             : qBound(0, m_list->currentRow() + step, m_list->count() - 1);
    m_list->setCurrentRow(row);
}

bool TLookupList::HasSelection() const
{
    // The list must be visible, so an item left current in a hidden list does not count as a
    // selection.
    return m_list->isVisible() && m_list->currentItem() && m_list->currentItem()->isSelected();
}

QString TLookupList::SelectedText() const
{
    return m_list->currentItem() ? m_list->currentItem()->text() : QString();
}

void TLookupList::ShowBeside(const QRect& geometry)
{
    m_list->setGeometry(geometry);
    m_list->show();
    m_count->show();
}

void TLookupList::Hide()
{
    m_list->hide();
    m_count->hide();
}

int TLookupList::Count() const
{
    return m_list->count();
}

QTreeWidget* MakeOrderPreviewTree(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setGeometry(geometry);
    tree->setColumnCount(3);
    tree->setHeaderHidden(true);
    tree->setColumnHidden(2, true);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->setColumnWidth(1, 110);
    tree->setRootIsDecorated(false);
    tree->setFocusPolicy(Qt::NoFocus);
    tree->setFont(TahomaFont(8));
    auto* delegate = new THtmlItemDelegate(tree);
    delegate->setRowHeight(30);
    tree->setItemDelegate(delegate);
    tree->setStyleSheet(QStringLiteral("QTreeWidget { border: 1px solid #94A6D4; border-radius: 4px; "
                                       "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #D8E4F8, "
                                       "stop:1 #9DB9EB); }"));
    return tree;
}
