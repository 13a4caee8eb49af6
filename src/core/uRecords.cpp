/*
 * Builds the column values for new customer, product, task, order and order item rows, inserts
 * each through insertRow and returns the new key. Every failure path shows the user a message and
 * returns 0 or false; only DeleteChartIfUnused lets a DbError reach its caller.
 * DeleteChartIfUnused and DeleteRowNotInUse both refuse to delete a row that other rows still
 * refer to. The first runs one guarded delete statement. The second runs a separate check
 * statement first and reports which step stopped it.
 */
#include "core/uRecords.h"

#include "core/DateTimeUtils.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"

namespace {

// The new key comes from the database itself: finding it back by the written values would pick the
// wrong row when another row holds the same values.
int insertRow(const QString& table, const TParams& values, const QString& failureText)
{
    // A thrown DbError and a key of zero or below take the same path: the user sees failureText
    // and the caller gets 0.
    try {
        const int id = Db::insert(table, values);
        if (id > 0)
            return id;
    } catch (const DbError&) {
    }
    ShowPlainMessage(failureText);
    return 0;
}

} // namespace

TParams CustomerValues(const TCustomerFields& c, TDateTime now)
{
    // Creation and edit dates both take the same `now`, so a new row shows as never edited.
    return {{"FullName", Db::cut255(c.FullName)},
            {"Salutation", Db::cut255(c.Salutation)},
            {"CompanyName", Db::cut255(c.CompanyName)},
            {"EmailAddress", Db::cut255(c.EmailAddress)},
            {"Title", Db::cut255(c.Title)},
            {"FirstName", Db::cut255(c.FirstName)},
            {"LastName", Db::cut255(c.LastName)},
            {"Address1", Db::cut255(c.Address1)},
            {"Address2", Db::cut255(c.Address2)},
            {"Address3", Db::cut255(c.Address3)},
            {"City", Db::cut255(c.City)},
            {"PostalCode", Db::cut255(c.PostalCode)},
            {"Region", Db::cut255(c.Region)},
            {"Country", Db::cut255(c.Country)},
            {"WorkPhone", Db::cut255(c.WorkPhone)},
            {"WorkExtension", Db::cut255(c.WorkExtension)},
            {"HomePhone", Db::cut255(c.HomePhone)},
            {"MobilePhone", Db::cut255(c.MobilePhone)},
            {"FaxNumber", Db::cut255(c.FaxNumber)},
            {"WebSite", Db::cut255(c.WebSite)},
            {"SpouseName", Db::cut255(c.SpouseName)},
            {"Hometown", Db::cut255(c.Hometown)},
            {"Notes", Db::cut255(c.Notes)},
            {"CreationDate", now},
            {"EditDate", now}};
}

int AddCustomer(const TCustomerFields& c)
{
    // Now() is read once here, so both dates on the row are exactly equal.
    return insertRow(QStringLiteral("Customers"), CustomerValues(c, Now()),
                     QStringLiteral("An Error occurred while adding the New Customer."));
}

int AddProduct(const QString& productCategory, const QString& productModel, int defaultStateID, double price)
{
    // The category and model are cut to 255 characters, while price and default state go in as
    // given.
    return insertRow(QStringLiteral("Products"),
                     {{"ProductCategory", Db::cut255(productCategory)},
                      {"ProductModel", Db::cut255(productModel)},
                      {"Price", price},
                      {"DefaultStateID", defaultStateID}},
                     QStringLiteral("An Error occurred while adding the New Product."));
}

int AddTask(const QString& taskShort, bool completed, int orderID)
{
    return insertRow(QStringLiteral("Tasks"),
                     {{"OrderID", orderID},
                      {"TaskShort", taskShort},
                      {"TaskLong", QStringLiteral("")},
                      {"Completed", completed},
                      {"CreatedDate", Now()}},
                     QStringLiteral("An Error occurred while adding the New Task."));
}

int AddOrder(const QString& customerOrderNo, const QString& internalOrderNo, int dateKind, int customerID,
             int masterStatesID)
{
    // Dates are counted in days from `now`. Kind 0 gives created 40 days ago and due 2 days ago.
    // Kind 1 gives created 5 days ago and due in 25 days.
    const TDateTime now = Now();
    QVariant created, due; // unset for an unknown kind
    if (dateKind == 0) {
        created = now - 40;
        due = now - 2;
    } else if (dateKind == 1) {
        created = now - 5;
        due = now + 25;
    }
    // Every completion, acknowledge, invoice and paid flag starts false, and each of their dates
    // starts at 0.0.
    return insertRow(QStringLiteral("Brevanta"),
                     {{"CustomerID", customerID},
                      {"OrderCreationDate", created},
                      {"OrderCompletionDate", 0.0},
                      {"CustomerOrderNo", customerOrderNo},
                      {"InternalOrderNo", internalOrderNo},
                      {"MasterStatesID", masterStatesID},
                      {"OrderCompleted", false},
                      {"OrderDueDate", due},
                      {"OrderAckDate", 0.0},
                      {"OrderAcknowledged", false},
                      {"ItemsCount", 1},
                      {"OrderInvoiced", false},
                      {"OrderInvoicedDate", 0.0},
                      {"OrderPaid", false},
                      {"OrderPaidDate", 0.0},
                      {"PackingAndCarriage", 0.0},
                      {"DeliveryCourier", QStringLiteral("")},
                      {"TrackingNumber", QStringLiteral("")}},
                     QStringLiteral("An Error occurred while adding the New Order."));
}

int AddOrderItem(int statesID, int productID, int quantity, double price, int brevantaID)
{
    return insertRow(QStringLiteral("OrderItems"),
                     {{"StatesID", statesID},
                      {"ProductID", productID},
                      {"BrevantaID", brevantaID},
                      {"Quantity", quantity},
                      {"Price", price}},
                     QStringLiteral("An Error occurred while adding the New Order Item."));
}

bool DeleteTask(int taskID)
{
    try {
        // A DbError is turned into a message and false; any other exception goes on to the caller.
        Db::exec(Queries::qryDeleteTask, {{"P_TaskID", taskID}});
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("An error occurred while deleting the Task"));
        return false;
    }
    return true;
}

void DeleteChartIfUnused(int stateID)
{
    // Keys of zero or below are skipped without touching the database.
    if (stateID <= 0)
        return;
    // The statement uses four differently named placeholders, so the same key is bound four times
    // below. The row goes only when none of the three tables still refers to it.
    Db::exec(QStringLiteral("delete from States where StateID = :p_sid and not exists (select 1 from Brevanta "
                            "where MasterStatesID = :p_order) and not exists (select 1 from OrderItems where "
                            "StatesID = :p_item) and not exists (select 1 from Products where DefaultStateID "
                            "= :p_product)"),
             {{"p_sid", stateID}, {"p_order", stateID}, {"p_item", stateID}, {"p_product", stateID}});
}

TDeleteOutcome DeleteRowNotInUse(const QString& checkSql, const QString& deleteSql, const QString& keyParam,
                                 int key, const QString& checkFailedText, const QString& deleteFailedText)
{
    // One parameter set serves both statements, so the delete statement must use the same
    // placeholder name as the check.
    const TParams params{{keyParam, key}};
    try {
        // Any row returned by the check counts as in use; the delete is then not attempted and
        // nothing is shown.
        if (Db::exec(checkSql, params).next())
            return TDeleteOutcome::InUse;
    } catch (const DbError&) {
        ShowPlainMessage(checkFailedText);
        return TDeleteOutcome::CheckFailed;
    }
    try {
        Db::exec(deleteSql, params);
    } catch (const DbError&) {
        ShowPlainMessage(deleteFailedText);
        return TDeleteOutcome::DeleteFailed;
    }
    return TDeleteOutcome::Deleted;
}
