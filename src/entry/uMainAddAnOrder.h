#pragma once

#include "core/DateTimeUtils.h"
#include "entry/uOrderStoring.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TAddOrder;
class TLookupList;
class TOrder;
struct TSettings;

// Step 1 of the new order wizard: the customer, the two order numbers and the due date. It owns the
// order under construction (the holder) for the whole wizard; nothing is written here.
class TfrmMainAddAnOrder : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMainAddAnOrder(TSettings& settings, QWidget* parent = nullptr);
    ~TfrmMainAddAnOrder() override;

    TOrder* Order() const;
    TAddOrder* Holder() const { return m_holder.get(); }

    bool EditMode = false;
    bool Prepared = false;
    QString GeneratedInternalOrderNo;
    QString LoadedInternalOrderNo, LoadedCustomerOrderNo, LoadedCompanyName, LoadedFullName, LoadedSalutation,
        LoadedEmailAddress;
    TDateTime LoadedDueDate = 0;
    int LoadedMasterStatesID = 0;
    int LoadedCustomerID = 0;
    bool PrefillActive = false;
    int PrefillCustomerID = 0;
    QString PrefillFullName, PrefillSalutation, PrefillCompanyName, PrefillEmailAddress;

    void ResetForNewOrder();
    void SyncOrderFromFields();
    void LoadExistingOrder(const TOrder& order);
    void PrepareOrderBasicsEdit(const TOrder& order);
    void PrepareSelectCustomerEdit(const TOrder& order);
    // The stored customer's 24 details into the holder, and the customer as read into CustomerRead;
    // false when it is not stored.
    bool LoadCustomerDetailsByID(int customerID);
    // The order's own customer as LoadExistingOrder read it, and the stored customer whose details the
    // holder carries (its key 0 while the names typed are not a stored customer's). A store writes on
    // it what was changed here since it was read, and only if no other PC stored it meanwhile.
    TCustomerAsRead LoadedCustomer, CustomerRead;
    // The customer the edited order is to be stored with: the one of its names, else its own, renamed.
    const TCustomerAsRead& EditedOrderCustomer() const;
    // After another PC stored the customer read: it is read again, and whatever was not changed here
    // takes the value stored now; what was changed here stays, to be stored by the next Finish.
    void RereadCustomer();
    // The required-fields check of Next: the message lines of what is missing, empty when complete.
    QString MissingFields() const;
    // Something was typed or picked since the window was shown (Cancel and Escape then ask first).
    bool HasEntries() const;
    // Makes the holder's 24 customer details belong to the customer named in the fields: a stored
    // customer's own, the copy of a customer of the same company for a new contact there, none for a new
    // customer elsewhere; details typed in the details dialog are kept as typed.
    void SettleCustomerDetails();
    // Cancel and Escape: asks before entries are dropped.
    void reject() override;

    QLineEdit* edCompany;
    QListWidget* lbCompaniesOrNames;
    QLabel* lblCount;
    QLineEdit* edFullName;
    QLineEdit* edSalutation;
    QLineEdit* edEmailAddress;
    QLineEdit* edCustomersOrderNumber;
    QLineEdit* edInternalOrderNumber;
    QDateTimeEdit* dtpEstimatedCompletionDate;
    QLabel* lblDueDays;
    QTreeWidget* treeCustomerOrder;
    QPushButton* btnOtherDetails;
    QPushButton* btnCancel;
    QPushButton* btnNext;

    bool InCompanyLookup = false;
    bool InNameLookup = false;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawBackground(const QString& heading, const QString& step);
    void enterCompany();
    void enterFullName();
    void leaveLookups();
    void pickCompany(const QString& company);
    void pickFullName(const QString& fullName);
    void onNext();
    void onOtherDetails();
    void updateOtherDetailsButton();
    void fillFromOrder(const TOrder& order);
    void setDetailsOwner(const QString& company, const QString& fullName);
    QStringList entries() const;

    TSettings& m_settings;
    std::unique_ptr<TAddOrder> m_holder;
    TLookupList* m_lookup;
    QLabel* m_picture;
    bool m_filling = false;
    // The customer whose details the holder carries, and whether the details dialog was closed with
    // Close since.
    QString m_detailsCompany, m_detailsFullName;
    bool m_detailsTyped = false;
    QStringList m_shownEntries;
};
