#pragma once

#include "core/uRecords.h"

class TOrder;

// Deletes the customer unless an order refers to it.
TDeleteOutcome DeleteCustomerNotInUse(int customerID);

// The customer's names, salutation, e-mail and the 24 further details into the carrier, and its
// RowVersion; false when there is no such customer. Throws DbError.
bool LoadCustomerInto(int customerID, TOrder& carrier, int* rowVersion = nullptr);
// Inserts a customer with every field of the carrier (notes included, in the same statement); the new
// key. Throws DbError.
int InsertCustomerFrom(const TOrder& carrier);
// Overwrites the customer's fields with the carrier's unless another PC stored or deleted the customer
// since it was read at loadedVersion (TCollision, nothing written); the new version. Throws DbError.
int UpdateCustomerFrom(int customerID, int loadedVersion, const TOrder& carrier);
