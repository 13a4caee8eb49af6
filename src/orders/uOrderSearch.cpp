#include "orders/uOrderSearch.h"

#include "core/Fonts.h"
#include "orders/uClasses.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

namespace {
QString grouped(qsizetype n)
{
    QString digits = QString::number(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}
} // namespace

QString OrderSearchText(const TOrder& order)
{
    QString text = order.FullName + QChar(0x1F) + order.CompanyName + QChar(0x1F) + order.CustomerOrderNo +
                   QChar(0x1F) + order.InternalOrderNo;
    for (const TOrderItem* item : order.Items)
        text += QChar(0x1F) + item->ProductCategory + QChar(0x1F) + item->ProductModel;
    return text.toCaseFolded();
}

QString OrdersTitle(int shown, int total, bool searching)
{
    if (!searching)
        return QStringLiteral("Customer Orders (") + QString::number(total) + QLatin1Char(')');
    return QStringLiteral("Customer Orders (") + grouped(shown) + QStringLiteral(" of ") + grouped(total) +
           QLatin1Char(')');
}

TOrderSearch::TOrderSearch(QWidget* parent, QTreeWidget* tree, const QList<TOrder*>& orders)
    : QObject(parent), m_tree(tree), m_orders(orders)
{
    m_edit = new QLineEdit(parent);
    m_edit->setObjectName(QStringLiteral("edFindOrder"));
    m_edit->setPlaceholderText(
        QStringLiteral("Find an order: name, company, order number or item  (Ctrl+F)"));
    m_edit->setClearButtonEnabled(true);
    m_edit->setFont(TahomaFont(8));
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #94A6D4; border-radius: 4px; "
                                         "padding: 1px 4px; background: white; }"));
    m_edit->installEventFilter(this);
    // An action, so that a menu can show its key.
    FindAction = new QAction(QStringLiteral("Find an Order"), parent->window());
    FindAction->setObjectName(QStringLiteral("tbiFindOrder"));
    FindAction->setShortcut(QKeySequence::Find);
    parent->window()->addAction(FindAction);
    connect(FindAction, &QAction::triggered, this, [this] {
        m_edit->setFocus(Qt::ShortcutFocusReason);
        m_edit->selectAll();
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { Apply(); });
}

bool TOrderSearch::eventFilter(QObject* watched, QEvent* event)
{
    // The search texts are made when the user comes to the field, so that the first keystroke does not
    // wait for them, while a start that never searches neither waits nor keeps them.
    if (watched == m_edit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, &TOrderSearch::prepareTexts);
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            m_edit->clear();
            return true;
        }
        // Down goes on to the results, its first row selected (and so shown).
        if (key == Qt::Key_Down && m_tree->topLevelItemCount() > 0) {
            m_tree->setFocus(Qt::TabFocusReason);
            m_tree->setCurrentItem(m_tree->topLevelItem(0));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TOrderSearch::~TOrderSearch()
{
    Forget();
}

void TOrderSearch::Forget()
{
    qDeleteAll(m_out);
    m_out.clear();
    m_all.clear();
    m_texts.clear();
    m_selected = nullptr;
}

void TOrderSearch::prepareTexts()
{
    if (m_texts.size() == m_all.size())
        return;
    m_texts.clear();
    m_texts.reserve(m_all.size());
    for (QTreeWidgetItem* row : m_all) {
        const TOrder* order = m_orders.value(row->text(2).toInt());
        m_texts.append(order ? OrderSearchText(*order) : QString());
    }
}

void TOrderSearch::Apply(bool rebuilt)
{
    const QString text = m_edit->text().trimmed();
    if (rebuilt) {
        m_all.clear();
        m_texts.clear();
        m_selected = nullptr;
        const int count = m_tree->topLevelItemCount();
        m_all.reserve(count);
        for (int i = 0; i < count; ++i)
            m_all.append(m_tree->topLevelItem(i));
        m_shown = count;
        m_text.clear();
        if (text.isEmpty()) {
            emit narrowed();
            return;
        }
    } else if (text == m_text) {
        return;
    }
    // Hiding rows one by one costs a persistent index each; taking them out and handing the matches
    // back at once stays fast with tens of thousands of orders.
    prepareTexts();
    const QString needle = text.toCaseFolded();
    QList<QTreeWidgetItem*> matches;
    matches.reserve(m_all.size());
    m_out.clear();
    for (int i = 0; i < m_all.size(); ++i)
        (needle.isEmpty() || m_texts[i].contains(needle) ? matches : m_out).append(m_all[i]);
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (!selected.isEmpty())
        m_selected = selected.first()->parent() ? selected.first()->parent() : selected.first();
    QTreeWidgetItem* current = selected.isEmpty() ? m_selected : selected.first();
    {
        // The orders tree must not take the rows leaving and coming back for a change of selection.
        const QSignalBlocker blocker(m_tree);
        m_tree->invisibleRootItem()->takeChildren();
        m_tree->addTopLevelItems(matches);
        if (current && m_selected && m_selected->treeWidget()) {
            m_selected->setExpanded(true);
            m_tree->setCurrentItem(current);
        }
    }
    m_tree->viewport()->update();
    m_text = text;
    m_shown = int(matches.size());
    emit narrowed();
}

QString TOrderSearch::Title() const
{
    return OrdersTitle(m_shown, int(m_orders.size()), Active());
}
