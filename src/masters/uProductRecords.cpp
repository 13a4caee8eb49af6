/*
 * Product-table operations for the master windows: a guarded delete, the check of a typed entry,
 * an insert and a version-checked update.
 */
#include "masters/uProductRecords.h"

#include "core/uOrders.h"

TDeleteOutcome DeleteProductNotInUse(int productID)
{
    return DeleteRowNotInUse(
        Queries::qryIsProductUsed, Queries::qryDeleteProduct, QStringLiteral("P_ProductID"), productID,
        QStringLiteral("An error occured while attempting to check if the Product was in use."),
        QStringLiteral("An error occurred while deleting the Product"));
}

QString CheckProductEntry(const QString& category, const QString& typedPrice, bool newProduct, double* price)
{
    // The category is checked before the price, so an entry with both empty reports only the
    // category.
    if (category.isEmpty())
        return QStringLiteral("Please enter a Product Category.");
    const TPriceText reading = ReadPrice(typedPrice);
    // An unclear reading gets its own message naming the field, ahead of the generic invalid-price
    // text.
    if (reading.outcome == TPriceText::Unclear)
        return UnclearPriceMessage(QStringLiteral("Unit Price"), typedPrice, reading);
    if (!reading.ok())
        return newProduct
                   ? QStringLiteral("Please enter a valid Price (format 4500.99) for your New Product.")
                   : QStringLiteral("Please enter a valid Price (format 4500.99) for your Product.");
    // price may be null; it is written only when the entry passes.
    if (price)
        *price = reading.value;
    return QString();
}

int InsertProduct(const QString& category, const QString& model, double price)
{
    return Db::insert(QStringLiteral("Products"), {{"ProductCategory", Db::cut255(category)},
                                                   {"ProductModel", Db::cut255(model)},
                                                   {"Price", price},
                                                   {"DefaultStateID", 0}});
}

int UpdateProduct(int productID, int loadedVersion, const QString& category, const QString& model,
                  double price)
{
    // The claim and the update share one transaction, and commit is reached only when both have
    // returned.
    Db::Transaction transaction;
    const int version = Db::ClaimRow(QStringLiteral("Products"), QStringLiteral("ProductID"), productID,
                                     loadedVersion, TCollision::ProductChanged(), TCollision::ProductDeleted());
    // DefaultStateID is not in this list, so the product's default chart stays as stored.
    Db::update(QStringLiteral("Products"), QStringLiteral("ProductID"), productID,
               {{"ProductCategory", Db::cut255(category)}, {"ProductModel", Db::cut255(model)}, {"Price", price}});
    transaction.commit();
    return version;
}
