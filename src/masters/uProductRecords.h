#pragma once

#include "core/Prices.h"
#include "core/uRecords.h"

#include <QString>

// Deletes the product unless an ordered item refers to it; its default chart row stays.
TDeleteOutcome DeleteProductNotInUse(int productID);

// The check of a typed product: empty when it may be stored (price set), else the message to show.
QString CheckProductEntry(const QString& category, const QString& typedPrice, bool newProduct, double* price);
// Inserts a product without a default chart; the new key. Throws DbError.
int InsertProduct(const QString& category, const QString& model, double price);
// Changes category, model and price unless another PC stored or deleted the product since it was read
// at loadedVersion (TCollision, nothing written); the default chart stays. The new version. Throws
// DbError.
int UpdateProduct(int productID, int loadedVersion, const QString& category, const QString& model,
                  double price);
