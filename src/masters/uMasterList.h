#pragma once

#include "core/uRecords.h"

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

// One listed row of a master list window: its two captions, its key, and the values kept for it.
struct TListedRow
{
    QString Caption, SecondCaption;
    int ID = 0;
    QStringList Values;
};

// What the customer and product list windows share: a prefix filter that runs 650 ms after the last
// keystroke, the Total and Visible counters, a two-column list with HTML captions and a panel that
// shows the selected row. Subclasses give the query and what the panel shows.
class TMasterListWindow : public QDialog
{
    Q_OBJECT
public:
    // Runs the query for a filter text and fills the list; Total is set only by an empty filter.
    void LoadList(const QString& filter);
    // The row's key, or 0 with no selection.
    int SelectedID() const;
    const QVector<TListedRow>& Rows() const { return m_rows; }
    QString CurrentFilter() const { return m_filter; }
    int Total() const { return m_total; }
    int Visible() const { return int(m_rows.size()); }
    int QueriesRun() const { return m_queries; }
    bool Changed = false; // a row was added, edited or deleted

    QLineEdit* filterEdit;
    QTimer* tmrCompleteLookup;
    QTreeWidget* tree;
    QLabel* lblTotal;
    QLabel* lblVisible;
    QLabel* lblPanel;
    QPushButton* btnClose;

protected:
    struct Names
    {
        const char *window, *title, *heading, *lookupLabel, *panelTitle, *filter, *tree;
    };
    explicit TMasterListWindow(const Names& names, QWidget* parent);
    // A link-styled button on the panel's side.
    QPushButton* link(const char* name, const QString& caption, int row);
    // The rows of the filter pattern (already ending in "%"). Throws DbError.
    virtual QVector<TListedRow> query(const QString& pattern) = 0;
    // The panel's rich text for a row.
    virtual QString panelText(const TListedRow& row) const = 0;
    // A double click on a row.
    virtual void editSelected(bool fromDoubleClick) = 0;
    // Asks, deletes the selected row through remove and tells the outcome; noun is "Customer" or
    // "Product", inUseText what a row still used by orders answers.
    void removeSelected(const QString& noun, TDeleteOutcome (*remove)(int), const QString& inUseText);

private:
    void onTimer();
    void onSelectionChanged();
    void showCounters();

    QVector<TListedRow> m_rows;
    QString m_filter;
    int m_total = 0;
    int m_lastSelectedRow = -1;
    int m_queries = 0;
};

// Runs a customer or product window's store and closes the window as the outcome says: OK when stored,
// Cancel when the row was deleted on another computer; a refused store keeps the window and its entries.
// A row another computer changed meanwhile is told, and reloadStored (when given) shows the row as stored
// in the window, which stays open; it returns false when the row is gone, and the window then closes.
void FinishMasterDialog(QDialog& dialog, const QString& noun, const std::function<void()>& store,
                        const std::function<bool()>& reloadStored = {});

// The look of a link label: blue, underlined on hover, no frame.
void StyleAsLink(QPushButton* button);
