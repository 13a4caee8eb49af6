#pragma once

#include "core/uOrders.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TGraphicalStateChart;
class TOrder;
class TOrderItem;

// A stored customer as a window read it: its key, its RowVersion then and its columns as
// CustomerColumns gives them. A store writes on it only the columns changed since, and only while the
// row is still at that version.
struct TCustomerAsRead
{
    int CustomerID = 0; // 0: no stored customer was read (the names are new)
    int RowVersion = 0;
    TParams Columns;
    // The value read of a column; empty when the column is not among them.
    QString value(const QString& column) const;
};

// What the completion step found out about the order it is about to store.
struct TCompletionSummary
{
    TCustomerAsRead Customer; // the stored customer compared with; its key 0 for a new customer
    bool NewCustomer = false;
    bool ExistingCustomer = false;
    bool SalutationChanged = false;
    bool EmailChanged = false;
    bool OtherDetailsChanged = false;
    QVector<int> ChangedDetails;                                     // indexes of CustomerDetails
    QStringList NewProductNames, NewProductModels, NewProductPrices; // prices as shown ("#,##0.00")
};

// A line of the completion step's lists: an icon (0 existing customer, 1 existing product, 2 new
// customer, 3 new product) and a caption, with its child captions.
struct TSummaryRow
{
    int Icon = 0;
    QString Caption;
    QStringList Children;
};

// Works out the customer and product summary of a new order; rows for the two lists. The customer is
// compared with `read` when the wizard read a stored customer for it, else with the stored customer of
// its names, if any.
TCompletionSummary BuildNewOrderSummary(const TOrder& order, const QString& currencySymbol,
                                        QVector<TSummaryRow>& customerRows, QVector<TSummaryRow>& productRows,
                                        const TCustomerAsRead* read = nullptr);

// An internal order number to be handed out when the order is stored: the prefix and the floor the
// settings give; Taken is the number the store took.
struct TOrderNumbering
{
    QString Prefix;
    int Floor = 1;
    int Taken = 0;
};
// The internal order number of that number: the prefix and at least five digits ("W00042").
QString FormatInternalOrderNo(const QString& prefix, int number);
// The next internal order number: at least the floor, past every number handed out before on this
// database and none an order already has. With take (inside the store's transaction) it is counted as
// handed out, and another PC taking one waits until this store ends. Throws DbError.
int NextInternalOrderNo(const QString& prefix, int floor, bool take);

// Stores a new order with its customer, new products, charts and items in one transaction: all or
// nothing. The customer read (summary.Customer) gets the columns changed since it was read, under the
// version read (TCollision, nothing written, when another PC stored it meanwhile). With numbering the
// order takes the next internal order number in the same transaction. Sets the order's OrderID and
// MasterStatesID and each item's StatesID and ProductID. Throws DbError (nothing written) on failure.
void StoreNewOrder(TOrder& order, const TCompletionSummary& summary, TOrderNumbering* numbering = nullptr);

// Stores the full edit of an order in one transaction (its customer, basics, removed, kept and new
// items, stage definitions). itemEditLog holds the step 2 lines; customer is the stored customer the
// order is to have as the wizard read it (the order's own when the names are new: it is renamed).
// Throws DbError (nothing written), TCollision when the order or that customer changed since read.
void StoreEditedOrder(TOrder& order, const QStringList& itemEditLog, int loadedMasterStatesID,
                      const TCustomerAsRead& customer);

// Inserts a States row with the chart's captions, e-mail texts and prompts; its new key.
int InsertChartRow(const TGraphicalStateChart& chart, const QString& customerOrderNo);
// The product of the item's category and model (an empty model finds an empty or missing one); -1.
int FindProductID(const TOrderItem& item);

// A product that could neither be found nor created: the item is refused, nothing is stored.
class TProductUnavailable : public DbError
{
public:
    TProductUnavailable(const QString& category, const QString& model);
    QString Category, Model;
    // The sentence shown to the user.
    QString UserMessage() const;
};

// The item's product, created when missing (with the default chart of a product of the same category
// when inheritDefaultChart is set, else none). Throws TProductUnavailable or DbError.
int ResolveProduct(const TOrderItem& item, bool inheritDefaultChart);
// The item's product when its category or model no longer match the product it was loaded with;
// otherwise the one it has (so one of two like-named products is not swapped for the other).
int ResolveChangedProduct(const TOrderItem& item, bool inheritDefaultChart);
// Removes the items the items step logged as removed, with their charts unless still in use.
void RemoveLoggedItems(const QStringList& itemEditLog);
// Rewrites a kept item's product, price and quantity; throws TCollision::OrderChanged when another PC
// removed the item meanwhile.
void UpdateKeptItem(const TOrderItem& item, int productID);
// The Customers columns of the order's customer (names, salutation, e-mail and the 24 details) with
// their values as stored: cut to 255 characters, the notes whole.
TParams CustomerColumns(const TOrder& order);
// The customer of the current row of a "select * from Customers" statement.
TCustomerAsRead CustomerAsRead(const TCursor& row);
// The stored customer with that key as it is now; its key 0 when there is none. Throws DbError.
TCustomerAsRead ReadCustomerAsRead(int customerID);
// The order's customer columns whose values differ from those read.
TParams ChangedCustomerColumns(const TOrder& order, const TCustomerAsRead& read);
// Inside a transaction: the customer the order is to be stored with. The customer read gets the columns
// changed since, under the version read (TCollision::CustomerChanged, nothing written, when another PC
// stored it meanwhile); with nothing changed it is only held until the transaction ends. A customer that
// was never stored, or was deleted meanwhile, is inserted with the order's columns. Its key.
int StoreCustomerOf(const TOrder& order, const TCustomerAsRead& read);
