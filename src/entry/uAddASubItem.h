#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TLookupList;
class TOrder;

// Step 2 of the new order wizard: the ordered items of the holder's order. Nothing is written here.
class TfrmAddASubItem : public QDialog
{
    Q_OBJECT
public:
    TfrmAddASubItem(TOrder* order, const QString& currencySymbol, QWidget* parent = nullptr);

    bool EditMode = false;
    bool Prepared = false;
    QStringList ItemEditLog;
    // The order holds the entries of an earlier step of this run; false when this window is shown alone.
    bool FollowsEarlierSteps = true;
    // Something would be lost by cancelling: earlier steps' entries, or items or typing of this one.
    bool HasEntries() const;

    // The picture behind the controls with its heading and step text.
    void DrawBackground(const QString& heading, const QString& step);

    // The problems of an entry as typed, as the add check lists them, each line ending in a line break.
    static QString CheckNewEntry(const QString& category, const QString& price, const QString& quantity);

    QLineEdit* edProductName;
    QLineEdit* edProductModel;
    QLabel* lblCurrencySymbol;
    QLineEdit* edProductPrice;
    QLabel* ElLabel1;
    QLineEdit* edProductQuantity;
    QListWidget* lbProducts;
    QLabel* lblCount;
    QPushButton* elbtnAddNewSubitem;
    QPushButton* elbtnUpdateSubitem;
    QPushButton* btnRemoveItem;
    QTreeWidget* treeBrevanta;
    QPushButton* btnCancel;
    QPushButton* btnNext;

    bool InCategoryLookup = false;
    bool InModelLookup = false;
    bool PendingEntry = false;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildList();
    void clearEntry();
    void enterCategory();
    void enterModel();
    void leaveLookups();
    void pickCategory(const QString& category);
    void pickModel(const QString& model);
    bool appendEntry(); // checks quantity and price; false after telling the user
    bool readPrice(double* price); // the typed price, cleaned in its field; false after telling the user
    void onAdd();
    void onUpdate();
    void onRemove();
    void onNext();
    void onSelectionChanged();
    void afterListChange();

    QLabel* m_picture;
    TOrder* m_order;
    QString m_currency;
    TLookupList* m_lookup;
    bool m_rebuilding = false;
    bool m_filling = false;
    bool m_itemsChanged = false;
    int m_lastSelectedRow = -1;
};
