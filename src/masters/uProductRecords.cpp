#include "masters/uProductRecords.h"

#include "core/uOrders.h"

#include <QRegularExpression>

TDeleteOutcome DeleteProductNotInUse(int productID)
{
    return DeleteRowNotInUse(
        Queries::qryIsProductUsed, Queries::qryDeleteProduct, QStringLiteral("P_ProductID"), productID,
        QStringLiteral("An error occured while attempting to check if the Product was in use."),
        QStringLiteral("An error occurred while deleting the Product"));
}

QString CheckProductEntry(const QString& category, const QString& cleanedPrice, bool newProduct,
                          double* price)
{
    if (category.isEmpty())
        return QStringLiteral("Please enter a Product Category.");
    if (!ParsePrice(cleanedPrice, price))
        return newProduct
                   ? QStringLiteral("Please enter a valid Price (format 4500.99) for your New Product.")
                   : QStringLiteral("Please enter a valid Price (format 4500.99) for your Product.");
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
    Db::Transaction transaction;
    const int version = Db::ClaimRow(QStringLiteral("Products"), QStringLiteral("ProductID"), productID,
                                     loadedVersion, TCollision::ProductChanged(), TCollision::ProductDeleted());
    Db::update(QStringLiteral("Products"), QStringLiteral("ProductID"), productID,
               {{"ProductCategory", Db::cut255(category)}, {"ProductModel", Db::cut255(model)}, {"Price", price}});
    transaction.commit();
    return version;
}

QString CleanPriceText(const QString& text)
{
    QString clean;
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            clean += c;
    return clean;
}

bool ParsePrice(const QString& text, double* value)
{
    static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString clean = CleanPriceText(text);
    if (!number.match(clean).hasMatch())
        return false;
    bool ok = false;
    const double v = clean.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}
