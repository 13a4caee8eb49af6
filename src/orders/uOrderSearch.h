#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

class QAction;
class QLineEdit;
class QTimer;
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
    // again. Rows taken out are kept here; the selected row stays selected while it is shown. Only the
    // rows that leave or come back are moved, where that is cheaper than handing over all of them.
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
    // The rows (indexes into m_all) whose orders match the text, found among the candidates.
    QVector<int> matching(const QString& text, const QVector<int>* candidates);
    // Makes the search texts of the first rows, up to that many.
    void prepareTexts(int upTo);
    void show(const QVector<int>& rows);

    QLineEdit* m_edit;
    QTreeWidget* m_tree;
    const QList<TOrder*>& m_orders;
    QString m_text;
    int m_shown = 0;
    QList<QTreeWidgetItem*> m_all;         // every order row of the tree, in tree order
    QVector<QString> m_texts;              // OrderSearchText of the first rows of m_all, made once per build
    QTimer* m_preparing;                   // makes the texts while the window is idle
    QVector<int> m_inTree;                 // the rows of m_all in the tree, while searching
    QSet<QTreeWidgetItem*> m_out;          // the rows taken out of the tree, owned here
    QTreeWidgetItem* m_selected = nullptr; // the row last selected, while it is kept
    // The matches of the texts typed since the rows were built, newest last: a longer text is looked for
    // only among the matches of a text it holds, and going back needs no search at all.
    QVector<QPair<QString, QVector<int>>> m_found;
};
