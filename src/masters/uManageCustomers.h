#pragma once

#include "masters/uMasterList.h"

// The customer list: filter by the first letters of the company, add, edit and remove customers.
class TfrmManageCustomers : public TMasterListWindow
{
    Q_OBJECT
public:
    explicit TfrmManageCustomers(QWidget* parent = nullptr);

    QLineEdit* edCompanyFilter;
    QTreeWidget* treeCustomers;
    QPushButton* btnEditCustomer;
    QPushButton* lblRemoveThisCustomer;
    QPushButton* btnNewCustomer;

protected:
    QVector<TListedRow> query(const QString& pattern) override;
    QString panelText(const TListedRow& row) const override;
    void editSelected(bool fromDoubleClick) override;

private:
    void addCustomer();
    void removeCustomer();
};
