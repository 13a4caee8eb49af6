#include "orders/uOrderSearch.h"

#include "core/Fonts.h"
#include "orders/uClasses.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include <numeric>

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
    // The texts are made a slice at a time while the window has nothing else to do.
    m_preparing = new QTimer(this);
    m_preparing->setInterval(0);
    connect(m_preparing, &QTimer::timeout, this, [this] {
        prepareTexts(int(m_texts.size()) + 2000);
        if (m_texts.size() == m_all.size())
            m_preparing->stop();
    });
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
    // The rows in the tree are the tree's; those taken out are deleted here.
    for (QTreeWidgetItem* row : std::as_const(m_out))
        delete row;
    m_out.clear();
    m_all.clear();
    m_texts.clear();
    m_inTree.clear();
    m_found.clear();
    m_selected = nullptr;
    m_preparing->stop();
}

void TOrderSearch::prepareTexts(int upTo)
{
    upTo = qMin(upTo, int(m_all.size()));
    m_texts.reserve(m_all.size());
    while (m_texts.size() < upTo) {
        const TOrder* order = m_orders.value(m_all[m_texts.size()]->text(2).toInt());
        m_texts.append(order ? OrderSearchText(*order) : QString());
    }
}

QVector<int> TOrderSearch::matching(const QString& text, const QVector<int>* candidates)
{
    prepareTexts(int(m_all.size()));
    const QString needle = text.toCaseFolded();
    QVector<int> found;
    if (candidates) {
        found.reserve(candidates->size());
        for (int row : *candidates)
            if (m_texts[row].contains(needle))
                found.append(row);
    } else {
        found.reserve(m_all.size());
        for (int row = 0; row < m_all.size(); ++row)
            if (m_texts[row].contains(needle))
                found.append(row);
    }
    return found;
}

void TOrderSearch::Apply(bool rebuilt)
{
    const QString text = m_edit->text().trimmed();
    if (rebuilt) {
        m_all.clear();
        m_texts.clear();
        m_found.clear();
        m_selected = nullptr;
        const int count = m_tree->topLevelItemCount();
        m_all.reserve(count);
        for (int i = 0; i < count; ++i)
            m_all.append(m_tree->topLevelItem(i));
        m_inTree.resize(count);
        std::iota(m_inTree.begin(), m_inTree.end(), 0);
        m_shown = count;
        m_text.clear();
        m_preparing->start();
        if (text.isEmpty()) {
            emit narrowed();
            return;
        }
    } else if (text == m_text) {
        return;
    }
    QVector<int> rows;
    if (text.isEmpty()) {
        rows.resize(m_all.size());
        std::iota(rows.begin(), rows.end(), 0);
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
        rows = same ? *candidates : matching(text, candidates);
        if (!same) {
            if (m_found.size() >= 32)
                m_found.removeFirst();
            m_found.append({text, rows});
        }
    }
    show(rows);
    m_text = text;
    m_shown = int(rows.size());
    emit narrowed();
}

void TOrderSearch::show(const QVector<int>& rows)
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (!selected.isEmpty())
        m_selected = selected.first()->parent() ? selected.first()->parent() : selected.first();
    QTreeWidgetItem* current = selected.isEmpty() ? m_selected : selected.first();
    // The rows that leave the tree and those that come back, both in tree order.
    QVector<int> leaving, coming;
    for (qsizetype i = 0, j = 0; i < m_inTree.size() || j < rows.size();) {
        if (j == rows.size() || (i < m_inTree.size() && m_inTree[i] < rows[j]))
            leaving.append(m_inTree[i++]);
        else if (i == m_inTree.size() || rows[j] < m_inTree[i])
            coming.append(rows[j++]);
        else
            ++i, ++j;
    }
    if (leaving.isEmpty() && coming.isEmpty())
        return;
    {
        // The orders tree must not take the rows leaving and coming back for a change of selection.
        const QSignalBlocker blocker(m_tree);
        // A row moved on its own shifts the rows after it; handing over all rows costs each row once.
        // The cheaper way is taken: a few rows on their own, else all at once.
        const double alone =
            double(leaving.size() + coming.size()) * (20.0 + double(m_inTree.size()) / 1000.0);
        const double all = double(m_inTree.size() + rows.size());
        if (alone < all) {
            for (qsizetype k = leaving.size() - 1, position = m_inTree.size() - 1; k >= 0; --position) {
                if (m_inTree[position] != leaving[k])
                    continue;
                m_out.insert(m_tree->takeTopLevelItem(int(position)));
                --k;
            }
            for (qsizetype j = 0, k = 0; k < coming.size(); ++j) {
                if (rows[j] != coming[k])
                    continue;
                QTreeWidgetItem* row = m_all[coming[k]];
                m_out.remove(row);
                m_tree->insertTopLevelItem(int(j), row);
                ++k;
            }
        } else {
            m_tree->invisibleRootItem()->takeChildren();
            for (int row : std::as_const(leaving))
                m_out.insert(m_all[row]);
            for (int row : std::as_const(coming))
                m_out.remove(m_all[row]);
            QList<QTreeWidgetItem*> items;
            items.reserve(rows.size());
            for (int row : rows)
                items.append(m_all[row]);
            m_tree->addTopLevelItems(items);
        }
        if (current && m_selected && m_selected->treeWidget()) {
            m_selected->setExpanded(true);
            m_tree->setCurrentItem(current);
        }
    }
    m_inTree = rows;
    m_tree->viewport()->update();
}

QString TOrderSearch::Title() const
{
    return OrdersTitle(m_shown, int(m_orders.size()), Active());
}
