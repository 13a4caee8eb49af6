#include "orders/uOrderSearch.h"

#include "core/Fonts.h"
#include "orders/uClasses.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractItemView>


namespace {
QString grouped(qsizetype n)
{
    QString digits = QString::number(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}
// Whether the text case-folded holds the case-folded needle. Plain ASCII text (order numbers, most names)
// is folded as it is compared instead of being copied.
bool foldedContains(QStringView text, QStringView needle)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return text.toString().toCaseFolded().contains(needle);
    const qsizetype n = needle.size();
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i + n <= text.size(); ++i) {
        qsizetype j = 0;
        while (j < n && fold(text[i + j].unicode()) == needle[j].unicode())
            ++j;
        if (j == n)
            return true;
    }
    return false;
}
} // namespace

TOrderMatcher::TOrderMatcher(const QString& text) : m_needle(text.toCaseFolded()) {}

bool TOrderMatcher::matches(const TOrder& order)
{
    // The fields are looked at one by one: a needle holds no separator, so no match spans two of them.
    if (foldedContains(order.CustomerOrderNo, m_needle) || foldedContains(order.InternalOrderNo, m_needle))
        return true;
    // The orders of a customer loaded together share its columns: each customer is looked at once.
    const TOrderCustomer* customer = &order.Customer();
    auto known = m_customers.constFind(customer);
    if (known == m_customers.constEnd())
        known = m_customers.insert(customer, foldedContains(customer->FullName, m_needle) ||
                                                 foldedContains(customer->CompanyName, m_needle));
    if (*known)
        return true;
    for (const TOrderItem* item : order.Items) {
        // Every item of a product has the product's texts: each product is looked at once.
        auto product = m_products.constFind(item->ProductID);
        if (product == m_products.constEnd())
            product = m_products.insert(item->ProductID, foldedContains(item->ProductCategory, m_needle) ||
                                                             foldedContains(item->ProductModel, m_needle));
        if (*product)
            return true;
    }
    return false;
}

QString OrdersTitle(int shown, int total, bool searching)
{
    if (!searching)
        return QStringLiteral("Customer Orders (") + QString::number(total) + QLatin1Char(')');
    return QStringLiteral("Customer Orders (") + grouped(shown) + QStringLiteral(" of ") + grouped(total) +
           QLatin1Char(')');
}

TOrderSearch::TOrderSearch(QWidget* parent, QAbstractItemView* tree, const QList<TOrder*>& orders)
    : QObject(parent), m_tree(tree), m_orders(orders)
{
    m_edit = new QLineEdit(parent);
    m_edit->setObjectName(QStringLiteral("edFindOrder"));
    m_edit->setAccessibleName(QStringLiteral("Find an order"));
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
    connect(m_edit, &QLineEdit::textChanged, this, &TOrderSearch::onTextChanged);
}

bool TOrderSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            m_edit->clear();
            return true;
        }
        // Down goes on to the results, its first row selected (and so shown).
        const QModelIndex first = m_tree->model()->index(0, 0);
        if (key == Qt::Key_Down && first.isValid()) {
            m_tree->setFocus(Qt::TabFocusReason);
            m_tree->setCurrentIndex(first);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QVector<int> TOrderSearch::matching(const QString& text, const QVector<int>* candidates)
{
    TOrderMatcher matcher(text);
    QVector<int> found;
    if (candidates) {
        found.reserve(candidates->size());
        for (int row : *candidates)
            if (matcher.matches(*m_orders[row]))
                found.append(row);
    } else {
        const int total = int(m_orders.size());
        found.reserve(total);
        for (int row = 0; row < total; ++row)
            if (matcher.matches(*m_orders[row]))
                found.append(row);
    }
    return found;
}

void TOrderSearch::ListChanged()
{
    // The indexes of earlier matches point into the old list, and orders read again have new texts.
    m_found.clear();
    m_text = m_edit->text().trimmed();
    if (Active()) {
        m_rows = matching(m_text, nullptr);
        m_found.append({m_text, m_rows});
    } else {
        m_rows.clear();
    }
}

void TOrderSearch::onTextChanged()
{
    const QString text = m_edit->text().trimmed();
    if (text == m_text)
        return;
    if (text.isEmpty()) {
        m_rows.clear();
        m_found.clear();
    } else {
        // Every match of a longer text is a match of the text it holds: only those are looked at.
        const QVector<int>* candidates = nullptr;
        bool same = false;
        for (qsizetype i = m_found.size() - 1; i >= 0 && !candidates; --i) {
            if (text.contains(m_found[i].first, Qt::CaseInsensitive)) {
                candidates = &m_found[i].second;
                same = text.size() == m_found[i].first.size();
            }
        }
        m_rows = same ? *candidates : matching(text, candidates);
        if (!same) {
            if (m_found.size() >= 32)
                m_found.removeFirst();
            m_found.append({text, m_rows});
        }
    }
    m_text = text;
    emit changed();
}

QString TOrderSearch::Title() const
{
    return OrdersTitle(Shown(), int(m_orders.size()), Active());
}
