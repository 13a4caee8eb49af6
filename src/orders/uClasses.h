#pragma once

#include "core/DateTimeUtils.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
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

// The customer's columns an order keeps. The orders of one customer loaded together share one; an
// order that is given its customer's columns anew gets its own (EditCustomer).
struct TOrderCustomer : QSharedData
{
    QString Salutation, FullName, CompanyName, EmailAddress;
    QString FaxNumber, MobilePhone, HomePhone, WorkExtension, WorkPhone;
    QString Country, Region, PostalCode, City, Address1, Address2, Address3;
    QString InvoiceCountry, InvoiceRegion, InvoicePostalCode, InvoiceCity, InvoiceAddress1, InvoiceAddress2,
        InvoiceAddress3;
    QString LastName, FirstName, Title;
    QString Notes, WebSite;
    TDateTime CreationDate = 0, EditDate = 0;
    int Valid = 0;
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
    QString OrderNotes;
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

    const TOrderCustomer& Customer() const;
    // The customer's columns to change: the order's own, no longer shared with other orders.
    TOrderCustomer& EditCustomer();
    // Takes the same customer's columns of another order, shared.
    void ShareCustomer(const TOrder& other) { m_customer = other.m_customer; }

    // Made when first asked for, like the items' charts.
    TGraphicalStateChart* Chart() const;
    TOrderItem* AddItem(); // appends a new item owned by the order
    void FreeItems();

private:
    QExplicitlySharedDataPointer<TOrderCustomer> m_customer; // null until given columns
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
QString& field(TOrderCustomer& customer, int index);
const QString& field(const TOrderCustomer& customer, int index);
} // namespace CustomerDetails

// "Category, Model" as the summaries write an item; the category alone when there is no model.
QString ProductName(const QString& category, const QString& model);
