#pragma once

#include "core/DateTimeUtils.h"

#include <QList>
#include <QString>
#include <memory>

class TGraphicalStateChart;
class TOrder;

// One ordered item joined with its product, with its own process chart.
class TOrderItem
{
public:
    explicit TOrderItem(TOrder* order);
    ~TOrderItem();
    TOrderItem(const TOrderItem&) = delete;
    TOrderItem& operator=(const TOrderItem&) = delete;

    int OrderItemsID = -1; // 0 for an item added in the wizard and not stored yet
    int ProductID = 0;
    int Quantity = 0;
    int StatesID = 0;
    double Price = 0;
    double LineValue = 0;
    QString ProductCategory;
    QString ProductModel;
    // Made when first asked for: most items of a long list never show theirs.
    TGraphicalStateChart* Chart() const;
    bool ChartLoaded = false;
    TOrder* Order() const { return m_order; }

private:
    TOrder* m_order;
    mutable std::unique_ptr<TGraphicalStateChart> m_chart;
};

// One order joined with its customer, its items and its process chart.
class TOrder
{
public:
    TOrder();
    ~TOrder();
    TOrder(const TOrder&) = delete;
    TOrder& operator=(const TOrder&) = delete;

    int TreeRow = -1;
    int OrderID = -1;
    int CustomerID = 0;
    QString InternalOrderNo, CustomerOrderNo;
    QString Salutation, FullName, CompanyName, EmailAddress;
    QString FaxNumber, MobilePhone, HomePhone, WorkExtension, WorkPhone;
    QString Country, Region, PostalCode, City, Address1, Address2, Address3;
    QString InvoiceCountry, InvoiceRegion, InvoicePostalCode, InvoiceCity, InvoiceAddress1, InvoiceAddress2,
        InvoiceAddress3;
    QString LastName, FirstName, Title;
    QString OrderNotes;
    int Valid = 0;
    QString Notes;
    TDateTime CreationDate = 0, EditDate = 0;
    QString WebSite;
    bool OrderCompleted = false;
    TDateTime OrderCreationDate = 0, OrderCompletionDate = 0;
    bool OrderInvoiced = false, OrderPaid = false;
    TDateTime OrderInvoicedDate = 0, OrderPaidDate = 0, OrderDueDate = 0;
    float PackingAndCarriage = 0;
    double OrderValue = 0;
    QString DeliveryCourier, TrackingNumber;
    int MasterStatesID = 0;
    int RowVersion = 0; // of the order's row as read, for Db::ClaimOrder
    bool ChartLoaded = false;
    QList<TOrderItem*> Items; // owned
    // The order search's text of it, made when first needed; emptied whenever the order is read again.
    QString SearchText;

    // Made when first asked for, like the items' charts.
    TGraphicalStateChart* Chart() const;
    TOrderItem* AddItem(); // appends a new item owned by the order
    void FreeItems();

private:
    mutable std::unique_ptr<TGraphicalStateChart> m_chart;
};

// The order wizard's holder: one new, empty order.
class TAddOrder
{
public:
    TAddOrder();
    ~TAddOrder();
    QList<TOrder*> Orders; // owned; exactly one at creation
    TOrder* Order() const { return Orders.value(0); }
};

// Frees every object of the list, then empties it.
void FreeAllItems(QList<TOrder*>& list);

// The 24 customer detail fields beyond names, salutation and e-mail, in their fixed order.
namespace CustomerDetails {
int count();
const char* column(int index);
QString& field(TOrder& order, int index);
const QString& field(const TOrder& order, int index);
} // namespace CustomerDetails

// "Category, Model" as the summaries write an item; the category alone when there is no model.
QString ProductName(const QString& category, const QString& model);
