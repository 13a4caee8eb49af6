/*
 * Reads, inserts, updates and deletes rows of the Customers table for the customer windows, moving
 * values between a row and the customer part of a TOrder carrier. Insert and update both build
 * their column list through customerValues, so they write the same set of columns. The update
 * checks the RowVersion claim and writes the row inside one transaction, so a collision stops the
 * write before it starts.
 */
#include "masters/uCustomerRecords.h"

#include "core/uOrders.h"
#include "orders/uClasses.h"

namespace {
// Every customer column these windows write, as bound values; texts cut to 255, the notes whole.
TParams customerValues(const TOrder& c)
{
    // The four main fields come first. CustomerDetails then supplies the remaining columns by
    // index, so a detail column it lists joins both the insert and the update through the loop
    // below.
    TParams values{{"FullName", Db::cut255(c.Customer().FullName)},
                   {"Salutation", Db::cut255(c.Customer().Salutation)},
                   {"CompanyName", Db::cut255(c.Customer().CompanyName)},
                   {"EmailAddress", Db::cut255(c.Customer().EmailAddress)}};
    for (int i = 0; i < CustomerDetails::count(); ++i) {
        const QString column = QString::fromLatin1(CustomerDetails::column(i));
        const QString& value = CustomerDetails::field(c.Customer(), i);
        // Notes is the only column picked out by name and passed through uncut; every other detail
        // goes through Db::cut255.
        values.append({column, column == QLatin1String("Notes") ? value : Db::cut255(value)});
    }
    return values;
}
} // namespace

TDeleteOutcome DeleteCustomerNotInUse(int customerID)
{
    return DeleteRowNotInUse(
        Queries::qryIsCustomerUsed, Queries::qryDeleteCustomer, QStringLiteral("P_CustomerID"), customerID,
        QStringLiteral("An error occured while attempting to check if the Customer was being used."),
        QStringLiteral("An error occurred while deleting the Customer"));
}

bool LoadCustomerInto(int customerID, TOrder& carrier, int* rowVersion)
{
    TCursor row(QStringLiteral("Select * from Customers where CustomerID =:p_cid"), {{"p_cid", customerID}});
    // Returns before touching the carrier, so on false the carrier keeps whatever it held.
    if (!row.next())
        return false;
    carrier.CustomerID = customerID;
    if (rowVersion)
        *rowVersion = row.integer(row.column(QStringLiteral("RowVersion")));
    TOrderCustomer& customer = carrier.EditCustomer();
    customer.FullName = row.text(row.column(QStringLiteral("FullName")));
    customer.Salutation = row.text(row.column(QStringLiteral("Salutation")));
    customer.CompanyName = row.text(row.column(QStringLiteral("CompanyName")));
    customer.EmailAddress = row.text(row.column(QStringLiteral("EmailAddress")));
    // Each column is read under the same CustomerDetails name that customerValues writes, so load
    // and store stay paired index for index.
    for (int i = 0; i < CustomerDetails::count(); ++i)
        CustomerDetails::field(customer, i) =
            row.text(row.column(QString::fromLatin1(CustomerDetails::column(i))));
    return true;
}

int InsertCustomerFrom(const TOrder& carrier)
{
    return Db::insert(QStringLiteral("Customers"), customerValues(carrier));
}

int UpdateCustomerFrom(int customerID, int loadedVersion, const TOrder& carrier)
{
    Db::Transaction transaction;
    // If ClaimRow throws a collision, control leaves before Db::update and commit, so the
    // transaction is never committed.
    const int version = Db::ClaimRow(QStringLiteral("Customers"), QStringLiteral("CustomerID"), customerID,
                                     loadedVersion, TCollision::CustomerChanged(), TCollision::CustomerDeleted());
    Db::update(QStringLiteral("Customers"), QStringLiteral("CustomerID"), customerID, customerValues(carrier));
    transaction.commit();
    // The version returned is the one ClaimRow produced; the row is not read again after the
    // update.
    return version;
}
