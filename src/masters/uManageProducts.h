#pragma once

#include "masters/uMasterList.h"

// The product list: filter by the first letters of the category, add, edit and remove products.
class TfrmManageProducts : public TMasterListWindow
{
    Q_OBJECT
public:
    explicit TfrmManageProducts(const QString& currencySymbol, QWidget* parent = nullptr);

    QLineEdit* edProdTypeFilter;
    QTreeWidget* treeProducts;
    QPushButton* btnEdit;
    QPushButton* btnAddNewProduct;
    QPushButton* lblRemoveThisProduct;

protected:
    QVector<TListedRow> query(const QString& pattern) override;
    QString panelText(const TListedRow& row) const override;
    void editSelected(bool fromDoubleClick) override;

private:
    void addProduct();
    void removeProduct();

    QString m_currency;
};
