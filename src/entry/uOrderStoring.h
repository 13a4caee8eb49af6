#pragma once

#include "core/uOrders.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TGraphicalStateChart;
class TOrder;
class TOrderItem;

// What the completion step found out about the order it is about to store.
struct TCompletionSummary
{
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

// Works out the customer and product summary of a new order; rows for the two lists.
TCompletionSummary BuildNewOrderSummary(const TOrder& order, const QString& currencySymbol,
                                        QVector<TSummaryRow>& customerRows,
                                        QVector<TSummaryRow>& productRows);

// Stores a new order with its customer, new products, charts and items in one transaction: all or
// nothing. Sets the order's OrderID and MasterStatesID and each item's StatesID and ProductID. Throws
// DbError (nothing written) on failure.
void StoreNewOrder(TOrder& order, const TCompletionSummary& summary);

// Stores the full edit of an order in one transaction (customer names, basics, removed, kept and new
// items, stage definitions). itemEditLog holds the step 2 lines. Throws DbError (nothing written).
void StoreEditedOrder(TOrder& order, const QStringList& itemEditLog, int loadedMasterStatesID);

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
// Sets one detail column of every customer row with the order's full name and company.
void UpdateCustomerDetail(const TOrder& order, int detail);
// The Customers columns of the order's customer (names, salutation, e-mail and the 24 details) with
// their values as stored: cut to 255 characters, the notes whole.
TParams CustomerColumns(const TOrder& order);
// The customer an edited order is to be linked to: a stored customer with the order's full name and
// company (its own customer when that is one of them), otherwise its own customer.
int CustomerOfEditedOrder(const TOrder& order);
