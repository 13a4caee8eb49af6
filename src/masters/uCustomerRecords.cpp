#include "masters/uCustomerRecords.h"

#include "core/uOrders.h"
#include "orders/uClasses.h"

namespace {
// Every customer column these windows write, as bound values; texts cut to 255, the notes whole.
TParams customerValues(const TOrder& c)
{
    TParams values{{"FullName", Db::cut255(c.FullName)},
                   {"Salutation", Db::cut255(c.Salutation)},
                   {"CompanyName", Db::cut255(c.CompanyName)},
                   {"EmailAddress", Db::cut255(c.EmailAddress)}};
    for (int i = 0; i < CustomerDetails::count(); ++i) {
        const QString column = QString::fromLatin1(CustomerDetails::column(i));
        const QString& value = CustomerDetails::field(c, i);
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

bool LoadCustomerInto(int customerID, TOrder& carrier)
{
    TCursor row(QStringLiteral("Select * from Customers where CustomerID =:p_cid"), {{"p_cid", customerID}});
    if (!row.next())
        return false;
    carrier.CustomerID = customerID;
    carrier.FullName = row.text(row.column(QStringLiteral("FullName")));
    carrier.Salutation = row.text(row.column(QStringLiteral("Salutation")));
    carrier.CompanyName = row.text(row.column(QStringLiteral("CompanyName")));
    carrier.EmailAddress = row.text(row.column(QStringLiteral("EmailAddress")));
    for (int i = 0; i < CustomerDetails::count(); ++i)
        CustomerDetails::field(carrier, i) =
            row.text(row.column(QString::fromLatin1(CustomerDetails::column(i))));
    return true;
}

int InsertCustomerFrom(const TOrder& carrier)
{
    return Db::insert(QStringLiteral("Customers"), customerValues(carrier));
}

void UpdateCustomerFrom(int customerID, const TOrder& carrier)
{
    // No row to change: another computer deleted the customer meanwhile.
    if (Db::update(QStringLiteral("Customers"), QStringLiteral("CustomerID"), customerID,
                   customerValues(carrier)) == 0)
        throw TCollision(
            QStringLiteral("This customer was deleted on another computer; your changes were not saved."));
}
