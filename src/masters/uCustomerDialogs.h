#pragma once

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class TOrder;

// What the new and edit customer dialogs share: the four main fields, the carrier of the further
// details and the extra details dialog. Finish writes and closes with Accepted; a database error
// leaves the dialog open with what was typed.
class TCustomerDialog : public QDialog
{
    Q_OBJECT
public:
    ~TCustomerDialog() override;
    TOrder& Carrier() { return *m_carrier; }

    QLineEdit* edFullname;
    QLineEdit* edCompany;
    QLineEdit* edSalutation;
    QLineEdit* edEmailAddress;
    QPushButton* btnCancel;
    QPushButton* btnExtraDetails;
    QPushButton* btnFinish;

protected:
    TCustomerDialog(const char* name, const QString& title, const QString& heading, QWidget* parent);
    // Writes the carrier (its four main fields taken from the edits). Throws DbError.
    virtual void store() = 0;
    // Shows the row as stored after another PC changed it; false when it is gone.
    virtual bool reloadStored() { return false; }

private:
    void onFinish();
    void onExtraDetails();
    void syncCarrier();

    std::unique_ptr<TOrder> m_carrier;
};

class TfrmAddACustomer : public TCustomerDialog
{
    Q_OBJECT
public:
    explicit TfrmAddACustomer(QWidget* parent = nullptr);
    int NewCustomerID = 0;

protected:
    void store() override;
};

class TfrmEditACustomer : public TCustomerDialog
{
    Q_OBJECT
public:
    explicit TfrmEditACustomer(QWidget* parent = nullptr);
    // Loads the customer; false (message shown) when it cannot be read.
    bool Load(int customerID);
    int LoadedCustomerID = 0;
    int LoadedVersion = 0; // the customer's RowVersion as loaded

protected:
    void showEvent(QShowEvent* event) override;
    void store() override;
    bool reloadStored() override { return Load(LoadedCustomerID); }
};
