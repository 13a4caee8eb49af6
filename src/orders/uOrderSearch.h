#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class QAction;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TOrder;

// The searched fields of an order (customer name, company, both order numbers, each item's category
// and model) in one case-folded text, so that a keystroke costs one search per order.
QString OrderSearchText(const TOrder& order);
// The title above the tree: "Customer Orders (n)", or "(shown of n)" while searching, thousands
// separated.
QString OrdersTitle(int shown, int total, bool searching);

// The search field above the orders tree: narrows the tree, as the user types, to the matching
// orders of those loaded (in memory, no query). Ctrl+F focuses it, Escape clears it, Down goes on to
// the results.
class TOrderSearch : public QObject
{
    Q_OBJECT
public:
    TOrderSearch(QWidget* parent, QTreeWidget* tree, const QList<TOrder*>& orders);
    ~TOrderSearch() override;

    QLineEdit* edit() const { return m_edit; }
    QAction* FindAction; // Ctrl+F: focuses the field
    bool Active() const { return !m_text.isEmpty(); }
    int Shown() const { return m_shown; }
    // Leaves only the matching rows in the tree, in their order; after a rebuild every row is checked
    // again. Rows taken out are kept here; the selected row stays selected while it is shown.
    void Apply(bool rebuilt = false);
    // Frees the rows taken out, before the tree is rebuilt.
    void Forget();
    // "Customer Orders (n)", or "(shown of n)" while searching, with thousands separated.
    QString Title() const;

signals:
    void narrowed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareTexts();

    QLineEdit* m_edit;
    QTreeWidget* m_tree;
    const QList<TOrder*>& m_orders;
    QString m_text;
    int m_shown = 0;
    QList<QTreeWidgetItem*> m_all;         // every order row of the tree, in tree order
    QList<QTreeWidgetItem*> m_out;         // the rows taken out of the tree, owned here
    QTreeWidgetItem* m_selected = nullptr; // the row last selected, while it is kept
    QVector<QString> m_texts;              // OrderSearchText of each of m_all
};
