#include "orders/uOrderSearch.h"

#include "core/Fonts.h"
#include "orders/uClasses.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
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

bool OrderMatches(const TOrder& order, const QString& text)
{
    const auto has = [&text](const QString& field) { return field.contains(text, Qt::CaseInsensitive); };
    if (has(order.FullName) || has(order.CompanyName) || has(order.CustomerOrderNo) ||
        has(order.InternalOrderNo))
        return true;
    for (const TOrderItem* item : order.Items)
        if (has(item->ProductCategory) || has(item->ProductModel))
            return true;
    return false;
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
    auto* focus = new QShortcut(QKeySequence::Find, parent->window());
    focus->setObjectName(QStringLiteral("scFindOrder"));
    connect(focus, &QShortcut::activated, this, [this] {
        m_edit->setFocus(Qt::ShortcutFocusReason);
        m_edit->selectAll();
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { Apply(); });
}

bool TOrderSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_edit->clear();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TOrderSearch::Apply(bool rebuilt)
{
    const QString text = m_edit->text().trimmed();
    // A longer text can only narrow: rows already hidden stay hidden.
    const bool narrowing = !rebuilt && !m_text.isEmpty() && text.contains(m_text, Qt::CaseInsensitive);
    if (!rebuilt && text == m_text)
        return;
    m_text = text;
    int shown = 0;
    const int count = m_tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* row = m_tree->topLevelItem(i);
        if (narrowing && row->isHidden())
            continue;
        const TOrder* order = m_orders.value(row->text(2).toInt());
        const bool match = text.isEmpty() || (order && OrderMatches(*order, text));
        if (row->isHidden() == match)
            row->setHidden(!match);
        shown += match ? 1 : 0;
    }
    m_shown = shown;
    emit narrowed();
}

QString TOrderSearch::Title() const
{
    return OrdersTitle(m_shown, int(m_orders.size()), Active());
}
