/*
 * Provides the customer list window on top of TMasterListWindow. It supplies the Customers query
 * filtered by a company-name prefix, the two HTML captions per row and the side panel text, plus
 * the add, edit and remove actions. Add and edit open the customer dialogs; remove deletes through
 * DeleteCustomerNotInUse via the shared removeSelected. After a successful add or edit it sets
 * Changed and reloads the list under the current filter, and an edit also records the id in
 * Edited.
 */
#include "masters/uManageCustomers.h"

#include "core/HtmlItemDelegate.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "masters/uCustomerDialogs.h"
#include "masters/uCustomerRecords.h"

#include <QPushButton>
#include <QTreeWidget>

TfrmManageCustomers::TfrmManageCustomers(QWidget* parent)
    : TMasterListWindow({"frmManageCustomers", "Pellomar Brevanta Lite: Manage Customers", "Manage Customers",
                         "Lookup Company", "Customer", "edCompanyFilter", "treeCustomers"},
                        parent)
{
    // The base class creates the filter edit and tree; these members only give them this window's
    // names.
    edCompanyFilter = filterEdit;
    treeCustomers = tree;
    // Link rows 0 to 2 stack 26 pixels apart from y=220 in the lower panel.
    btnEditCustomer = link("btnEditCustomer", QStringLiteral("Edit this Customer's Details"), 0);
    btnNewCustomer = link("btnNewCustomer", QStringLiteral("Add a Customer"), 1);
    lblRemoveThisCustomer = link("lblRemoveThisCustomer", QStringLiteral("Remove this Customer"), 2);
    connect(btnEditCustomer, &QPushButton::clicked, this, [this] { editSelected(false); });
    connect(btnNewCustomer, &QPushButton::clicked, this, &TfrmManageCustomers::addCustomer);
    connect(lblRemoveThisCustomer, &QPushButton::clicked, this, &TfrmManageCustomers::removeCustomer);
}

QVector<TListedRow> TfrmManageCustomers::query(const QString& pattern)
{
    QVector<TListedRow> rows;
    // The pattern arrives from LoadList with "%" appended, so typing "Ac" lists the companies
    // whose names begin with "Ac".
    TCursor row(QStringLiteral("Select * from Customers where CompanyName like :p_filter order by "
                               "CompanyName,FullName"),
                {{"p_filter", pattern}});
    // Column positions are looked up once, before the loop, and reused for every row.
    const int id = row.column(QStringLiteral("CustomerID")), name = row.column(QStringLiteral("FullName")),
              company = row.column(QStringLiteral("CompanyName")),
              email = row.column(QStringLiteral("EmailAddress")),
              salutation = row.column(QStringLiteral("Salutation"));
    while (row.next()) {
        TListedRow r;
        r.ID = row.integer(id);
        // The order of Values is name, company, e-mail, salutation. The captions and panelText
        // index into it by position, so that order must stay.
        r.Values = {row.text(name), row.text(company), row.text(email), row.text(salutation)};
        r.Caption = QStringLiteral("<html>") + THtmlItemDelegate::Escaped(r.Values[0]) +
                    QStringLiteral("<br><font color=clGray>") + THtmlItemDelegate::Escaped(r.Values[1]) +
                    QStringLiteral("</font>");
        // The second column shows a grey "Dear" with the salutation, and the e-mail on the next
        // line.
        r.SecondCaption = QStringLiteral("<html><font color=\"clGray\">Dear </font>") +
                          THtmlItemDelegate::Escaped(r.Values[3]) + QStringLiteral("<br>") +
                          THtmlItemDelegate::Escaped(r.Values[2]);
        rows.append(r);
    }
    return rows;
}

QString TfrmManageCustomers::panelText(const TListedRow& row) const
{
    return QStringLiteral("<b>") + row.Values[0].toHtmlEscaped() + QStringLiteral("</b><br>") +
           row.Values[1].toHtmlEscaped() + QStringLiteral("<br><br><font color=#606060>Dear ") +
           row.Values[3].toHtmlEscaped() + QStringLiteral("</font><br><font color=#316AC5>") +
           row.Values[2].toHtmlEscaped().replace(QLatin1Char('@'), QStringLiteral("@&#8203;")) +
           QStringLiteral("</font>");
}

void TfrmManageCustomers::addCustomer()
{
    TfrmAddACustomer* frmAddACustomer = nullptr;
    CreateFormChecked(frmAddACustomer, this);
    if (ShowCreatedFormModal(frmAddACustomer) == QDialog::Accepted) {
        Changed = true;
        LoadList(CurrentFilter());
    }
}

void TfrmManageCustomers::editSelected(bool fromDoubleClick)
{
    const int id = SelectedID();
    // An id of 0 means nothing is selected. A double-click on empty space stays silent, while the
    // button explains what to do.
    if (id == 0) {
        if (!fromDoubleClick)
            ShowPlainMessage(QStringLiteral("Please select a Customer first."));
        return;
    }
    TfrmEditACustomer* frmEditACustomer = nullptr;
    CreateFormChecked(frmEditACustomer, this);
    if (!frmEditACustomer)
        return;
    frmEditACustomer->Load(id);
    if (ShowCreatedFormModal(frmEditACustomer) == QDialog::Accepted) {
        Changed = true;
        // Edited collects the ids of customers changed through this window, separately from the
        // general Changed flag.
        Edited.insert(id);
        LoadList(CurrentFilter());
    }
}

void TfrmManageCustomers::removeCustomer()
{
    // The shared removeSelected asks for confirmation, runs the delete and reloads. The text given
    // here is shown only when the customer is in use.
    removeSelected(QStringLiteral("Customer"), DeleteCustomerNotInUse,
                   QStringLiteral("This Customer is being used for one or more Order(s) and cannot be "
                                  "deleted.\r\n\r\nTo delete this Customer, please remove any Orders to "
                                  "which the Customer is allocated first."));
}
