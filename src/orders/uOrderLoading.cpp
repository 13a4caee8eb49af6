#include "orders/uOrderLoading.h"

#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"

#include <QHash>

namespace {

// The columns of the orders query that TOrder keeps, by kind. Customer columns are the same for every
// order of a customer: a bulk load reads them once per customer and shares the texts.
struct TextField
{
    const char* column;
    QString TOrder::*field;
    bool customer;
};
struct DateField
{
    const char* column;
    TDateTime TOrder::*field;
    bool customer;
};
struct FlagField
{
    const char* column;
    bool TOrder::*field;
};

const TextField kTextFields[] = {
    {"InternalOrderNo", &TOrder::InternalOrderNo, false},
    {"CustomerOrderNo", &TOrder::CustomerOrderNo, false},
    {"OrderNotes", &TOrder::OrderNotes, false},
    {"DeliveryCourier", &TOrder::DeliveryCourier, false},
    {"TrackingNumber", &TOrder::TrackingNumber, false},
    {"Salutation", &TOrder::Salutation, true},
    {"FullName", &TOrder::FullName, true},
    {"CompanyName", &TOrder::CompanyName, true},
    {"EmailAddress", &TOrder::EmailAddress, true},
    {"FaxNumber", &TOrder::FaxNumber, true},
    {"MobilePhone", &TOrder::MobilePhone, true},
    {"HomePhone", &TOrder::HomePhone, true},
    {"WorkExtension", &TOrder::WorkExtension, true},
    {"WorkPhone", &TOrder::WorkPhone, true},
    {"Country", &TOrder::Country, true},
    {"Region", &TOrder::Region, true},
    {"PostalCode", &TOrder::PostalCode, true},
    {"City", &TOrder::City, true},
    {"Address1", &TOrder::Address1, true},
    {"Address2", &TOrder::Address2, true},
    {"Address3", &TOrder::Address3, true},
    {"InvoiceCountry", &TOrder::InvoiceCountry, true},
    {"InvoiceRegion", &TOrder::InvoiceRegion, true},
    {"InvoicePostalCode", &TOrder::InvoicePostalCode, true},
    {"InvoiceCity", &TOrder::InvoiceCity, true},
    {"InvoiceAddress1", &TOrder::InvoiceAddress1, true},
    {"InvoiceAddress2", &TOrder::InvoiceAddress2, true},
    {"InvoiceAddress3", &TOrder::InvoiceAddress3, true},
    {"LastName", &TOrder::LastName, true},
    {"FirstName", &TOrder::FirstName, true},
    {"Title", &TOrder::Title, true},
    {"Notes", &TOrder::Notes, true},
    {"WebSite", &TOrder::WebSite, true},
};
const DateField kDateFields[] = {
    {"OrderCreationDate", &TOrder::OrderCreationDate, false},
    {"OrderCompletionDate", &TOrder::OrderCompletionDate, false},
    {"OrderInvoicedDate", &TOrder::OrderInvoicedDate, false},
    {"OrderPaidDate", &TOrder::OrderPaidDate, false},
    {"OrderDueDate", &TOrder::OrderDueDate, false},
    {"CreationDate", &TOrder::CreationDate, true},
    {"EditDate", &TOrder::EditDate, true},
};
const FlagField kFlagFields[] = {
    {"OrderCompleted", &TOrder::OrderCompleted},
    {"OrderInvoiced", &TOrder::OrderInvoiced},
    {"OrderPaid", &TOrder::OrderPaid},
};

constexpr int kTextCount = int(sizeof kTextFields / sizeof kTextFields[0]);
constexpr int kDateCount = int(sizeof kDateFields / sizeof kDateFields[0]);
constexpr int kFlagCount = int(sizeof kFlagFields / sizeof kFlagFields[0]);

// Column positions of the orders query, found once per statement.
struct OrderColumns
{
    explicit OrderColumns(const TCursor& row)
    {
        for (int i = 0; i < kTextCount; ++i)
            text[i] = row.column(QString::fromLatin1(kTextFields[i].column));
        for (int i = 0; i < kDateCount; ++i)
            date[i] = row.column(QString::fromLatin1(kDateFields[i].column));
        for (int i = 0; i < kFlagCount; ++i)
            flag[i] = row.column(QString::fromLatin1(kFlagFields[i].column));
        orderID = row.column(QStringLiteral("OrderID"));
        customerID = row.column(QStringLiteral("CustomerID"));
        valid = row.column(QStringLiteral("Valid"));
        packing = row.column(QStringLiteral("PackingAndCarriage"));
        masterStatesID = row.column(QStringLiteral("MasterStatesID"));
        // The order's comes before the customer's.
        rowVersion = row.column(QStringLiteral("RowVersion"));
    }
    int text[kTextCount];
    int date[kDateCount];
    int flag[kFlagCount];
    int orderID, customerID, valid, packing, masterStatesID, rowVersion;
};

// Copies the columns of the current row; the customer's from `sameCustomer` when given.
void readOrder(TOrder* order, const TCursor& row, const OrderColumns& c, const TOrder* sameCustomer)
{
    order->OrderID = row.integer(c.orderID);
    // Both joined tables have CustomerID; the order's comes first in the row, so it is the one read.
    order->CustomerID = row.integer(c.customerID);
    for (int i = 0; i < kTextCount; ++i) {
        const TextField& f = kTextFields[i];
        order->*f.field = f.customer && sameCustomer ? sameCustomer->*f.field : row.text(c.text[i]);
    }
    for (int i = 0; i < kDateCount; ++i) {
        const DateField& f = kDateFields[i];
        order->*f.field = f.customer && sameCustomer ? sameCustomer->*f.field : row.number(c.date[i]);
    }
    for (int i = 0; i < kFlagCount; ++i)
        order->*kFlagFields[i].field = row.boolean(c.flag[i]);
    order->Valid = sameCustomer ? sameCustomer->Valid : row.integer(c.valid);
    order->PackingAndCarriage = float(row.number(c.packing));
    order->MasterStatesID = row.integer(c.masterStatesID);
    order->RowVersion = row.integer(c.rowVersion);
    order->ChartLoaded = false;
    order->FreeItems();
    order->OrderValue = 0;
}

// Column positions of the items query.
struct ItemColumns
{
    explicit ItemColumns(const TCursor& row)
        : orderItemsID(row.column(QStringLiteral("OrderItemsID"))),
          brevantaID(row.column(QStringLiteral("BrevantaID"))),
          productID(row.column(QStringLiteral("ProductID"))),
          quantity(row.column(QStringLiteral("Quantity"))),
          // The item's own price comes first in the joined row, ahead of the product's list price.
          price(row.column(QStringLiteral("Price"))), statesID(row.column(QStringLiteral("StatesID"))),
          category(row.column(QStringLiteral("ProductCategory"))),
          model(row.column(QStringLiteral("ProductModel")))
    {}
    int orderItemsID, brevantaID, productID, quantity, price, statesID, category, model;
};

// Appends the current row's item to the order; the product's texts from `sameProduct` when given.
void readItem(TOrder* order, const TCursor& row, const ItemColumns& c, const TOrderItem* sameProduct)
{
    TOrderItem* item = order->AddItem();
    item->OrderItemsID = row.integer(c.orderItemsID);
    item->ProductID = row.integer(c.productID);
    item->Quantity = row.integer(c.quantity);
    item->Price = row.number(c.price);
    item->StatesID = row.integer(c.statesID);
    item->ProductCategory = sameProduct ? sameProduct->ProductCategory : row.text(c.category);
    item->ProductModel = sameProduct ? sameProduct->ProductModel : row.text(c.model);
    item->LineValue = item->Quantity * item->Price;
    item->ChartLoaded = false;
    order->OrderValue += item->LineValue;
}

void showItemsError()
{
    ShowPlainMessage(
        QStringLiteral("An Error occurred while Pellomar was loading the Order Item Information."));
}

// The items of one order, for a single order read on its own.
void loadItems(TOrder* order)
{
    try {
        TCursor row(Queries::qryOrderItems, {{"P_BrevantaID", order->OrderID}});
        const ItemColumns columns(row);
        while (row.next())
            readItem(order, row, columns, nullptr);
    } catch (const DbError&) {
        order->OrderValue = 0;
        showItemsError();
    }
}

// The items of every loaded order from one statement, handed to their orders by OrderID. Items of
// orders that were not loaded are skipped; each order's items keep their key order.
void loadAllItems(const QHash<int, TOrder*>& byID)
{
    QHash<int, const TOrderItem*> products;
    TOrder* current = nullptr;
    try {
        TCursor row(Queries::qryAllOrderItems);
        const ItemColumns columns(row);
        while (row.next()) {
            TOrder* order = byID.value(row.integer(columns.brevantaID));
            if (!order)
                continue;
            current = order;
            const int productID = row.integer(columns.productID);
            const TOrderItem* sameProduct = products.value(productID);
            readItem(order, row, columns, sameProduct);
            if (!sameProduct)
                products.insert(productID, order->Items.last());
        }
    } catch (const DbError&) {
        // The order being filled keeps the items read so far with no value; the rest stay as read.
        if (current)
            current->OrderValue = 0;
        showItemsError();
    }
}

} // namespace

void FillOrderFromRow(TOrder* order, const TCursor& row)
{
    readOrder(order, row, OrderColumns(row), nullptr);
    loadItems(order);
}

void LoadAllOrders(QList<TOrder*>& loadedOrders, const QString& orderLine,
                   const std::function<void(int done, int total)>& progress)
{
    FreeAllItems(loadedOrders);
    QHash<int, TOrder*> byID;
    QHash<int, const TOrder*> customers;
    try {
        const int total = progress ? Db::count(Queries::qryOrderCount) : 0;
        const int step = qMax(1, total / 100);
        TCursor row(Queries::qryOrderDetails(orderLine));
        const OrderColumns columns(row);
        byID.reserve(total);
        while (row.next()) {
            auto* order = new TOrder();
            const int customerID = row.integer(columns.customerID);
            const TOrder* sameCustomer = customers.value(customerID);
            readOrder(order, row, columns, sameCustomer);
            if (!sameCustomer)
                customers.insert(customerID, order);
            loadedOrders.append(order);
            byID.insert(order->OrderID, order);
            const int done = int(loadedOrders.size());
            if (progress && (done % step == 0 || done == total))
                progress(done, qMax(total, done));
        }
    } catch (const DbError&) {
        ShowPlainMessage(
            QStringLiteral("An Error occurred while Pellomar was loading the Order Information."));
    }
    if (!byID.isEmpty())
        loadAllItems(byID);
}

void LoadOrderByID(int orderID, TOrder* order)
{
    if (!order)
        return;
    try {
        ReadOrderByID(orderID, order);
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("Error while obtaining Order Information by Order ID"));
    }
}

bool ReadOrderByID(int orderID, TOrder* order)
{
    TCursor row(Queries::qryOrderDetailsByOrderID(), {{"P_OrderID", orderID}});
    if (!row.next())
        return false;
    FillOrderFromRow(order, row);
    return true;
}

void StoreOrderInformation(const TOrder& order, TOrderFlags flags)
{
    TParams values;
    if (flags == TOrderFlags::All)
        values.append({"OrderCreationDate", order.OrderCreationDate});
    if (flags != TOrderFlags::Invoicing)
        values += TParams{{"OrderCompletionDate", order.OrderCompletionDate},
                          {"OrderCompleted", order.OrderCompleted}};
    if (flags != TOrderFlags::Completion)
        values += TParams{{"OrderInvoiced", order.OrderInvoiced},
                          {"OrderPaid", order.OrderPaid},
                          {"OrderInvoicedDate", order.OrderInvoicedDate},
                          {"OrderPaidDate", order.OrderPaidDate}};
    Db::update(QStringLiteral("Brevanta"), QStringLiteral("OrderID"), order.OrderID, values);
}

void UpdateOrderInformation(TOrder* order)
{
    if (!order)
        return;
    try {
        StoreOrderInformation(*order);
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("Error updating Order Information"));
    }
}
