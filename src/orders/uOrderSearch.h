#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QLineEdit;
class QTreeWidget;
class TOrder;

// Whether the order's customer name, company, either order number or an item's category or model
// contains the text, ignoring case.
bool OrderMatches(const TOrder& order, const QString& text);
// The title above the tree: "Customer Orders (n)", or "(shown of n)" while searching, thousands
// separated.
QString OrdersTitle(int shown, int total, bool searching);

// The search field above the orders tree: narrows the tree, as the user types, to the matching
// orders of those loaded (in memory, no query). Ctrl+F focuses it, Escape clears it.
class TOrderSearch : public QObject
{
    Q_OBJECT
public:
    TOrderSearch(QWidget* parent, QTreeWidget* tree, const QList<TOrder*>& orders);

    QLineEdit* edit() const { return m_edit; }
    bool Active() const { return !m_text.isEmpty(); }
    int Shown() const { return m_shown; }
    // Hides the rows of the tree that do not match; after a rebuild every row is checked again.
    void Apply(bool rebuilt = false);
    // "Customer Orders (n)", or "(shown of n)" while searching, with thousands separated.
    QString Title() const;

signals:
    void narrowed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    QTreeWidget* m_tree;
    const QList<TOrder*>& m_orders;
    QString m_text;
    int m_shown = 0;
};
