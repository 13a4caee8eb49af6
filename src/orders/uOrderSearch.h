#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class QAction;
class QLineEdit;
class QAbstractItemView;
class TOrder;
struct TOrderCustomer;

// Whether orders hold a text in a searched field (customer name, company, either order number, an item's
// category or model), case-folded. Each customer and each product is looked at once per text.
class TOrderMatcher
{
public:
    explicit TOrderMatcher(const QString& text);
    bool matches(const TOrder& order);

private:
    QString m_needle;
    QHash<const TOrderCustomer*, bool> m_customers; // whether the name or company holds the text
    QHash<int, bool> m_products; // by product key: whether its category or model holds the text
};
// The title above the tree: "Customer Orders (n)", or "(shown of n)" while searching, thousands
// separated.
QString OrdersTitle(int shown, int total, bool searching);

// The search field above the orders tree: narrows the tree, as the user types, to the matching
// orders of those loaded (in memory, no query). Ctrl+F focuses it, Escape clears it, Down goes on to
// the results. The tree shows what Rows() says whenever changed() is told.
class TOrderSearch : public QObject
{
    Q_OBJECT
public:
    TOrderSearch(QWidget* parent, QAbstractItemView* tree, const QList<TOrder*>& orders);

    QLineEdit* edit() const { return m_edit; }
    QAction* FindAction; // Ctrl+F: focuses the field
    bool Active() const { return !m_text.isEmpty(); }
    int Shown() const { return Active() ? int(m_rows.size()) : int(m_orders.size()); }
    // The indexes into the loaded orders that match, in list order; null when every order is shown.
    const QVector<int>* Rows() const { return Active() ? &m_rows : nullptr; }
    // The loaded orders changed: the matches are found again among them.
    void ListChanged();
    // "Customer Orders (n)", or "(shown of n)" while searching, with thousands separated.
    QString Title() const;

signals:
    // The text changed what is shown.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged();
    // The orders (indexes into the list) that match the text, found among the candidates or all.
    QVector<int> matching(const QString& text, const QVector<int>* candidates);

    QLineEdit* m_edit;
    QAbstractItemView* m_tree;
    const QList<TOrder*>& m_orders;
    QString m_text; // the text the rows were found for; m_rows holds its matches
    QVector<int> m_rows;
    // The matches of the texts typed since the list last changed, newest last: a longer text is looked
    // for only among the matches of a text it holds, and going back needs no search at all.
    QVector<QPair<QString, QVector<int>>> m_found;
};
