/*
 * Provides the product list window on top of TMasterListWindow. It supplies the Products query
 * filtered by a category prefix, the captions and panel with prices shown in the given currency
 * symbol, and the add, edit and remove actions. Add and edit open the product dialogs, to which
 * the symbol is passed on. After a successful add or edit it sets Changed and reloads under the
 * current filter, and an edit also records the id in Edited. Removal goes through the shared
 * removeSelected with DeleteProductNotInUse.
 */
#include "masters/uManageProducts.h"

#include "core/DateTimeUtils.h"
#include "core/HtmlItemDelegate.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "masters/uProductDialogs.h"
#include "masters/uProductRecords.h"

#include <QPushButton>
#include <QTreeWidget>

TfrmManageProducts::TfrmManageProducts(const QString& currencySymbol, QWidget* parent)
    : TMasterListWindow({"frmManageProducts", "Pellomar Brevanta Lite: Manage Products", "Manage Products",
                         "Lookup Category", "Product", "edProdTypeFilter", "treeProducts"},
                        parent),
      m_currency(currencySymbol)
{
    edProdTypeFilter = filterEdit;
    treeProducts = tree;
    btnEdit = link("btnEdit", QStringLiteral("Edit this Product"), 0);
    btnAddNewProduct = link("btnAddNewProduct", QStringLiteral("Add a New Product"), 1);
    lblRemoveThisProduct = link("lblRemoveThisProduct", QStringLiteral("Remove this Product"), 2);
    connect(btnEdit, &QPushButton::clicked, this, [this] { editSelected(false); });
    connect(btnAddNewProduct, &QPushButton::clicked, this, &TfrmManageProducts::addProduct);
    connect(lblRemoveThisProduct, &QPushButton::clicked, this, &TfrmManageProducts::removeProduct);
}

QVector<TListedRow> TfrmManageProducts::query(const QString& pattern)
{
    QVector<TListedRow> rows;
    // The pattern carries the "%" that LoadList appends, so the list shows the categories
    // beginning with what was typed, sorted by category and then model.
    TCursor row(QStringLiteral("Select * from Products where ProductCategory like :p_filter order by "
                               "ProductCategory,ProductModel"),
                {{"p_filter", pattern}});
    const int id = row.column(QStringLiteral("ProductID")),
              category = row.column(QStringLiteral("ProductCategory")),
              model = row.column(QStringLiteral("ProductModel")), price = row.column(QStringLiteral("Price")),
              defaultState = row.column(QStringLiteral("DefaultStateID"));
    while (row.next()) {
        TListedRow r;
        r.ID = row.integer(id);
        // The order of Values is category, model, price text, id, default state id. The price uses
        // the pattern #,##0.00, so 1234.5 shows as 1,234.50.
        r.Values = {row.text(category), row.text(model),
                    FormatFloat(QStringLiteral("#,##0.00"), row.number(price)), QString::number(r.ID),
                    QString::number(row.integer(defaultState))};
        r.Caption = QStringLiteral("<html>") + THtmlItemDelegate::Escaped(r.Values[0]) +
                    QStringLiteral("<br><font color=clGray>") + THtmlItemDelegate::Escaped(r.Values[1]) +
                    QStringLiteral("</font>");
        // The empty grey font leaves the first line blank, so the price sits on the second line,
        // level with the model.
        r.SecondCaption = QStringLiteral("<html><font color=\"clGray\"></font><br>") +
                          THtmlItemDelegate::Escaped(m_currency + r.Values[2]);
        rows.append(r);
    }
    return rows;
}

QString TfrmManageProducts::panelText(const TListedRow& row) const
{
    // Only category, model and price appear in the panel; the id and default state values are not
    // used here.
    return QStringLiteral("<b>") + row.Values[0].toHtmlEscaped() + QStringLiteral("</b><br>") +
           row.Values[1].toHtmlEscaped() + QStringLiteral("<br><br><font color=#316AC5>") +
           (m_currency + row.Values[2]).toHtmlEscaped() + QStringLiteral("</font>");
}

void TfrmManageProducts::addProduct()
{
    TfrmAddAProduct* frmAddAProduct = nullptr;
    // The currency symbol is passed on to the dialog along with the parent.
    CreateFormChecked(frmAddAProduct, m_currency, this);
    if (ShowCreatedFormModal(frmAddAProduct) == QDialog::Accepted) {
        Changed = true;
        LoadList(CurrentFilter());
    }
}

void TfrmManageProducts::editSelected(bool fromDoubleClick)
{
    const int id = SelectedID();
    // An id of 0 means nothing is selected. A double-click on empty space stays silent, while the
    // Edit link explains what to do.
    if (id == 0) {
        if (!fromDoubleClick)
            ShowPlainMessage(QStringLiteral("Please select a Product first."));
        return;
    }
    TfrmEditAProduct* frmEditAProduct = nullptr;
    CreateFormChecked(frmEditAProduct, m_currency, this);
    if (!frmEditAProduct)
        return;
    frmEditAProduct->Load(id);
    if (ShowCreatedFormModal(frmEditAProduct) == QDialog::Accepted) {
        Changed = true;
        // Edited collects the ids of products changed through this window, separately from
        // Changed.
        Edited.insert(id);
        LoadList(CurrentFilter());
    }
}

void TfrmManageProducts::removeProduct()
{
    // removeSelected confirms, deletes and reloads. This text is shown only when the product is
    // still used in an order.
    removeSelected(QStringLiteral("Product"), DeleteProductNotInUse,
                   QStringLiteral("This Product is being used in one or more Order(s) and it cannot be "
                                  "deleted.\r\n\r\nTo delete this Product, please remove it from any Orders "
                                  "that it is being used in first."));
}
