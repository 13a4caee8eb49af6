#include "entry/uOrderStoring.h"

#include "charts/uStateCharts.h"
#include "charts/uStates.h"
#include "core/DateTimeUtils.h"
#include "core/HtmlItemDelegate.h"
#include "core/Prices.h"
#include "core/DbBatch.h"
#include "core/uOrders.h"
#include "core/uRecords.h"
#include "masters/uProductRecords.h"
#include "orders/uClasses.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

QString cut(const QString& text)
{
    return Db::cut255(text);
}

// A query's first row's first value as a key; `none` when there is no row.
int firstKey(const QString& sql, const TParams& params, int none)
{
    TCursor row(sql, params);
    return row.next() ? row.integer(0) : none;
}

// Each chart row of one store gets an entry key of its own even within one millisecond.
QString entryKey(const QString& customerOrderNo)
{
    static int running = 0;
    const qint64 ms = qint64(std::llround(Now() * 24.0 * 3600.0 * 1000.0));
    return QString::number(ms) + '.' + QString::number(++running) + '_' + customerOrderNo;
}

const QString kProductByModel = QStringLiteral(
    "select ProductID from Products where ProductCategory =:p_name and ProductModel =:p_model");
const QString kProductWithoutModel =
    QStringLiteral("select ProductID from Products where ProductCategory =:p_name and "
                   "(ProductModel is null or ProductModel = '')");

TParams itemRowValues(const TOrderItem& item, const QVariant& statesID, const QVariant& orderID,
                      const QVariant& productID)
{
    return {{"StatesID", statesID},
            {"BrevantaID", orderID},
            {"ProductID", productID},
            {"Price", item.Price},
            {"Quantity", item.Quantity}};
}

void insertItem(TOrder& order, TOrderItem& item)
{
    item.StatesID = InsertChartRow(*item.Chart(), order.CustomerOrderNo);
    item.ProductID = ResolveProduct(item, true);
    item.OrderItemsID =
        Db::insert(QStringLiteral("OrderItems"), itemRowValues(item, item.StatesID, order.OrderID, item.ProductID));
}

// The row of a new order; the creation time is set on the order.
TParams newOrderRowValues(TOrder& order, const QVariant& customerID, const QVariant& masterStatesID,
                          const QVariant& internalOrderNo)
{
    order.OrderCreationDate = Now();
    return {{"CustomerID", customerID},
            {"OrderCreationDate", order.OrderCreationDate},
            {"OrderCompletionDate", 0.0},
            {"CustomerOrderNo", cut(order.CustomerOrderNo)},
            {"InternalOrderNo", internalOrderNo},
            {"OrderDueDate", order.OrderDueDate},
            {"MasterStatesID", masterStatesID},
            {"ItemsCount", int(order.Items.size())},
            {"OrderCompleted", false},
            {"OrderAckDate", 0.0},
            {"OrderAcknowledged", false},
            {"OrderInvoiced", false},
            {"OrderInvoicedDate", 0.0},
            {"OrderPaid", false},
            {"OrderPaidDate", 0.0}};
}

} // namespace

TCompletionSummary BuildNewOrderSummary(const TOrder& order, const QString& currencySymbol,
                                        QVector<TSummaryRow>& customerRows, QVector<TSummaryRow>& productRows,
                                        const TCustomerAsRead* read)
{
    TCompletionSummary s;
    customerRows.clear();
    productRows.clear();
    if (read && read->CustomerID > 0) {
        s.Customer = *read;
    } else {
        TCursor row(
            QStringLiteral("Select * from Customers where FullName =:p_name and CompanyName =:p_company "
                           "order by CustomerID"),
            {{"p_name", cut(order.Customer().FullName)}, {"p_company", cut(order.Customer().CompanyName)}});
        if (row.next())
            s.Customer = CustomerAsRead(row);
    }
    if (s.Customer.CustomerID < 1) {
        s.NewCustomer = true;
        customerRows.append(
            {2,
             QStringLiteral("<html><b><font color=clNavy>New</b> Customer</font><br><font "
                            "color=clGray>") +
                 THtmlItemDelegate::Escaped(order.Customer().FullName) + QStringLiteral(", ") +
                 THtmlItemDelegate::Escaped(order.Customer().CompanyName) + QStringLiteral("</font>"),
             {QStringLiteral("<html><font color=\"clGray\">Dear ") +
                  THtmlItemDelegate::Escaped(order.Customer().Salutation) + QStringLiteral("</font>"),
              QStringLiteral("<html><font color=\"clGray\">") +
                  THtmlItemDelegate::Escaped(order.Customer().EmailAddress) + QStringLiteral("</font>")}});
    } else {
        s.ExistingCustomer = true;
        TSummaryRow top{0,
                        QStringLiteral("<html>Existing Customer<br><font color=clGray>") +
                            THtmlItemDelegate::Escaped(order.Customer().FullName) + QStringLiteral("</font>"),
                        {}};
        // What will be written: the columns that differ from those read.
        const TParams changed = ChangedCustomerColumns(order, s.Customer);
        const auto isChanged = [&changed](const QString& column) {
            for (const auto& c : changed)
                if (c.first == column)
                    return true;
            return false;
        };
        if (isChanged(QStringLiteral("Salutation"))) {
            s.SalutationChanged = true;
            top.Children << QStringLiteral("<html><font color=\"clRed\">Salutation</font> - ") +
                                THtmlItemDelegate::Escaped(order.Customer().Salutation);
        }
        if (isChanged(QStringLiteral("EmailAddress"))) {
            s.EmailChanged = true;
            top.Children << QStringLiteral("<html><font color=\"clRed\">E-mail Address</font> - ") +
                                THtmlItemDelegate::Escaped(order.Customer().EmailAddress);
        }
        for (int i = 0; i < CustomerDetails::count(); ++i)
            if (isChanged(QString::fromLatin1(CustomerDetails::column(i))))
                s.ChangedDetails << i;
        if (!s.ChangedDetails.isEmpty()) {
            s.OtherDetailsChanged = true;
            top.Children << QStringLiteral("<html><font color=\"clRed\">Other Details</font> - changed");
        }
        customerRows.append(top);
    }

    QStringList seen;            // name, model and shown price of the items listed
    QStringList missingProducts; // name and model of products that will be created
    for (const TOrderItem* item : order.Items) {
        const QString price = FormatFloat(QStringLiteral("#,##0.00"), item->Price);
        const QString key = item->ProductCategory + '\x1f' + item->ProductModel;
        if (seen.contains(key + '\x1f' + price))
            continue;
        seen << key + '\x1f' + price;
        const bool withModel = !item->ProductModel.isEmpty();
        TParams params{{"p_name", cut(item->ProductCategory)}};
        if (withModel)
            params.append({"p_model", cut(item->ProductModel)});
        TCursor product(withModel
                            ? QStringLiteral("Select * from Products where (ProductCategory =:p_name and "
                                             "ProductModel =:p_model)")
                            : QStringLiteral("Select * from Products where (ProductCategory =:p_name and "
                                             "(ProductModel is null or ProductModel = ''))"),
                        params);
        const QString detail =
            THtmlItemDelegate::Escaped(ProductName(item->ProductCategory, item->ProductModel)) +
            QStringLiteral("<br><font color=clGray>") + THtmlItemDelegate::Escaped(currencySymbol + price) +
            QStringLiteral("</font>");
        if (product.next() || missingProducts.contains(key)) {
            productRows.append({1, QStringLiteral("<html>") + detail, {}});
        } else {
            missingProducts << key;
            productRows.append(
                {3, QStringLiteral("<html><font color=clNavy><b>New </b></font>") + detail, {}});
            s.NewProductNames << item->ProductCategory;
            s.NewProductModels << item->ProductModel;
            s.NewProductPrices << price;
        }
    }
    return s;
}

namespace {

TParams chartRowValues(const TGraphicalStateChart& chart, const QString& customerOrderNo)
{
    TParams values;
    for (int n = 1; n <= TGraphicalStateChart::MaxChartStages; ++n) {
        const TGraphicalState* stage = chart.Stages.value(n - 1);
        const QString s = QStringLiteral("State") + QString::number(n);
        values.append({s + "Text", stage ? cut(stage->Text) : QString("")});
        values.append({s + "EmailText", stage ? cut(stage->EmailText) : QString("")});
        values.append({s + "EmailPrompt", stage ? stage->EmailPrompt : false});
        values.append({s + "Completed", false});
        values.append({s + "Emailed", false});
        values.append({s + "EmailedDate", 0.0});
        values.append({s + "CompletedDate", 0.0});
    }
    values.append({"EntryKey", entryKey(customerOrderNo)});
    return values;
}

} // namespace

int InsertChartRow(const TGraphicalStateChart& chart, const QString& customerOrderNo)
{
    return Db::insert(QStringLiteral("States"), chartRowValues(chart, customerOrderNo));
}

int FindProductID(const TOrderItem& item)
{
    if (item.ProductModel.isEmpty())
        return firstKey(kProductWithoutModel, {{"p_name", cut(item.ProductCategory)}}, -1);
    return firstKey(kProductByModel,
                    {{"p_name", cut(item.ProductCategory)}, {"p_model", cut(item.ProductModel)}}, -1);
}

TProductUnavailable::TProductUnavailable(const QString& category, const QString& model)
    : DbError(QStringLiteral("No product ") + category + QStringLiteral(", ") + model), Category(category),
      Model(model)
{}

QString TProductUnavailable::UserMessage() const
{
    return QStringLiteral("The Product \"") + Category +
           (Model.isEmpty() ? QString() : QStringLiteral(", ") + Model) +
           QStringLiteral("\" could neither be found nor created, so the Item cannot be stored.\r\n\r\n"
                          "Nothing was saved; please check the Item's Product Category and Model.");
}

int ResolveProduct(const TOrderItem& item, bool inheritDefaultChart)
{
    int productID = FindProductID(item);
    if (productID > 0)
        return productID;
    const QString name = cut(item.ProductCategory);
    if (name.isEmpty())
        throw TProductUnavailable(item.ProductCategory, item.ProductModel);
    const int defaultState =
        inheritDefaultChart
            ? firstKey(QStringLiteral("select DefaultStateID from Products where ProductCategory =:p_name"),
                       {{"p_name", name}}, 0)
            : 0;
    try {
        productID = Db::insert(QStringLiteral("Products"), {{"ProductCategory", name},
                                                            {"ProductModel", cut(item.ProductModel)},
                                                            {"Price", item.Price},
                                                            {"DefaultStateID", defaultState}});
    } catch (const DbError& e) {
        LogDbError(e);
        productID = -1;
    }
    if (productID < 1)
        throw TProductUnavailable(item.ProductCategory, item.ProductModel);
    return productID;
}

int ResolveChangedProduct(const TOrderItem& item, bool inheritDefaultChart)
{
    TCursor current(
        QStringLiteral("select ProductCategory, ProductModel from Products where ProductID =:p_pid"),
        {{"p_pid", item.ProductID}});
    if (current.next() && current.text(0) == cut(item.ProductCategory) &&
        current.text(1) == cut(item.ProductModel))
        return item.ProductID;
    return ResolveProduct(item, inheritDefaultChart);
}

TParams CustomerColumns(const TOrder& order)
{
    TParams values{{"FullName", cut(order.Customer().FullName)},
                   {"Salutation", cut(order.Customer().Salutation)},
                   {"CompanyName", cut(order.Customer().CompanyName)},
                   {"EmailAddress", cut(order.Customer().EmailAddress)}};
    for (int i = 0; i < CustomerDetails::count(); ++i) {
        const QString column = QString::fromLatin1(CustomerDetails::column(i));
        const QString& value = CustomerDetails::field(order.Customer(), i);
        values.append({column, column == QLatin1String("Notes") ? value : cut(value)});
    }
    return values;
}

QString TCustomerAsRead::value(const QString& column) const
{
    for (const auto& c : Columns)
        if (c.first == column)
            return c.second.toString();
    return QString();
}

TCustomerAsRead CustomerAsRead(const TCursor& row)
{
    TCustomerAsRead read;
    read.CustomerID = row.integer(row.column(QStringLiteral("CustomerID")));
    read.RowVersion = row.integer(row.column(QStringLiteral("RowVersion")));
    for (const char* column : {"FullName", "Salutation", "CompanyName", "EmailAddress"})
        read.Columns.append({QString::fromLatin1(column), row.text(row.column(QString::fromLatin1(column)))});
    for (int i = 0; i < CustomerDetails::count(); ++i) {
        const QString column = QString::fromLatin1(CustomerDetails::column(i));
        read.Columns.append({column, row.text(row.column(column))});
    }
    return read;
}

TCustomerAsRead ReadCustomerAsRead(int customerID)
{
    TCursor row(QStringLiteral("Select * from Customers where CustomerID =:p_cid"), {{"p_cid", customerID}});
    return row.next() ? CustomerAsRead(row) : TCustomerAsRead();
}

TParams ChangedCustomerColumns(const TOrder& order, const TCustomerAsRead& read)
{
    TParams changed;
    for (const auto& column : CustomerColumns(order))
        if (column.second.toString() != read.value(column.first))
            changed.append(column);
    return changed;
}

int StoreCustomerOf(const TOrder& order, const TCustomerAsRead& read)
{
    // Gone since it was read (another PC deleted it): what the window shows is stored anew.
    if (read.CustomerID < 1 ||
        !Db::LockRow(QStringLiteral("Customers"), QStringLiteral("CustomerID"), read.CustomerID))
        return Db::insert(QStringLiteral("Customers"), CustomerColumns(order));
    const TParams changed = ChangedCustomerColumns(order, read);
    if (!changed.isEmpty())
        Db::UpdateClaimed(QStringLiteral("Customers"), QStringLiteral("CustomerID"), read.CustomerID,
                          read.RowVersion, changed, TCollision::CustomerChanged(),
                          TCollision::CustomerDeleted());
    return read.CustomerID;
}

QString FormatInternalOrderNo(const QString& prefix, int number)
{
    return prefix + FormatFloat(QStringLiteral("00000"), number);
}

int NextInternalOrderNo(const QString& prefix, int floor, bool take)
{
    static const QString kCounter = QStringLiteral("InternalOrderNo");
    const int handedOut = take ? Db::LockCounter(kCounter) : Db::ReadCounter(kCounter);
    int next = qMax(qMax(floor, 1), handedOut + 1);
    // Numbers typed by hand, or kept from a settings file of another PC, are skipped.
    QSet<QString> used;
    {
        TCursor row(
            QStringLiteral("select InternalOrderNo from Brevanta where substr(InternalOrderNo, 1, %1) = "
                           ":p_prefix")
                .arg(prefix.toUcs4().size()),
            {{"p_prefix", prefix}});
        while (row.next())
            used.insert(row.text(0));
    }
    while (used.contains(FormatInternalOrderNo(prefix, next)))
        ++next;
    if (take)
        Db::SetCounter(kCounter, next);
    return next;
}

void RemoveLoggedItems(const QStringList& itemEditLog)
{
    for (const QString& line : itemEditLog) {
        if (!line.startsWith(QLatin1String("Rem")))
            continue;
        const int itemID = line.mid(20).trimmed().toInt();
        if (itemID < 1)
            continue;
        const int statesID =
            firstKey(QStringLiteral("Select StatesID from OrderItems where OrderItemsID =:p_oiid"),
                     {{"p_oiid", itemID}}, 0);
        Db::exec(QStringLiteral("delete from OrderItems where OrderItemsID =:p_oiid"), {{"p_oiid", itemID}});
        // A sample order's items share the order's chart.
        DeleteChartIfUnused(statesID);
    }
}

void UpdateKeptItem(const TOrderItem& item, int productID)
{
    const QSqlQuery q = Db::exec(
        QStringLiteral("Update OrderItems set ProductID =:p_pid, Price =:p_price, Quantity =:p_q where "
                       "OrderItemsID =:p_oiid"),
        {{"p_pid", productID},
         {"p_price", item.Price},
         {"p_q", item.Quantity},
         {"p_oiid", item.OrderItemsID}});
    if (q.numRowsAffected() == 0)
        throw TCollision::OrderChanged();
}

namespace {

void storeNewOrder(TOrder& order, const TCompletionSummary& summary, TOrderNumbering* numbering)
{
    Db::Transaction transaction;
    // The customer is held before the counter, as the one-statement store holds them: two PCs storing
    // at once never wait for each other's.
    const int customerID = StoreCustomerOf(order, summary.Customer);
    if (numbering) {
        numbering->Taken = NextInternalOrderNo(numbering->Prefix, numbering->Floor, true);
        order.InternalOrderNo = FormatInternalOrderNo(numbering->Prefix, numbering->Taken);
    }
    for (int i = 0; i < summary.NewProductNames.size(); ++i) {
        const QString name = cut(summary.NewProductNames[i]);
        const int defaultState =
            firstKey(QStringLiteral("select DefaultStateID from Products where ProductCategory =:p_name"),
                     {{"p_name", name}}, 0);
        // Shown with this desktop's separators a moment ago, so read with them.
        const double price = ReadPrice(summary.NewProductPrices.value(i)).value;
        Db::insert(QStringLiteral("Products"), {{"ProductCategory", name},
                                                {"ProductModel", cut(summary.NewProductModels.value(i))},
                                                {"Price", price},
                                                {"DefaultStateID", defaultState}});
    }
    order.CustomerID = customerID;
    order.MasterStatesID = InsertChartRow(*order.Chart(), order.CustomerOrderNo);
    order.OrderID = Db::insert(QStringLiteral("Brevanta"), newOrderRowValues(order, customerID, order.MasterStatesID,
                                                                             cut(order.InternalOrderNo)));
    for (TOrderItem* item : order.Items)
        insertItem(order, *item);
    transaction.commit();
}

// The internal order number of the number an SQL expression gives, as FormatInternalOrderNo makes it.
QString serverOrderNo(const QString& number)
{
    return QStringLiteral("left(:prefix || case when %1 < 100000 then lpad(cast(%1 as text), 5, '0') else "
                          "cast(%1 as text) end, 255)")
        .arg(number);
}

const QString kProductMatch = QStringLiteral("ProductCategory = :name and ProductModel = :model");
const QString kProductMatchWithoutModel =
    QStringLiteral("ProductCategory = :name and (ProductModel is null or ProductModel = '')");

// On a server the whole store is one statement, one round trip. False when it could not be made so,
// or when something read for it changed meanwhile (the customer changed or gone, the next number
// typed by hand on an order): then nothing was written, and the store goes step by step, which tells
// the collision or finds the next free number.
bool storeNewOrderAtOnce(TOrder& order, const TCompletionSummary& summary, TOrderNumbering* numbering)
{
    Db::Batch batch;
    const TCustomerAsRead& read = summary.Customer;
    TParams changed;
    if (read.CustomerID > 0) {
        changed = ChangedCustomerColumns(order, read);
        // Held until the store ends, so that no other PC deletes it meanwhile; one to change, as read.
        batch.gate(changed.isEmpty()
                       ? QStringLiteral("select CustomerID from Customers where CustomerID = :id for update")
                       : QStringLiteral("select CustomerID from Customers where CustomerID = :id and "
                                        "coalesce(RowVersion, 0) = :version for update"),
                   {{"id", read.CustomerID}, {"version", read.RowVersion}});
    }
    int counterPart = -1;
    QVariant internalOrderNo = cut(order.InternalOrderNo);
    if (numbering) {
        // The next number, unless an order has it already (typed by hand): then the slower way skips it.
        const QString next = QStringLiteral("greatest(Counters.CounterValue + 1, :floor)");
        counterPart = batch.gate(QStringLiteral("update Counters set CounterValue = %1 where CounterName = "
                                                "'InternalOrderNo' and :passed and not exists (select 1 from "
                                                "Brevanta where InternalOrderNo = %2) returning CounterValue")
                                     .arg(next, serverOrderNo(next)),
                                 {{"floor", qMax(numbering->Floor, 1)}, {"prefix", numbering->Prefix}});
        internalOrderNo =
            Db::Batch::expr(serverOrderNo(QStringLiteral(":number")),
                            {{"prefix", numbering->Prefix}, {"number", Db::Batch::column(counterPart, "CounterValue")}});
    }
    QVariant customerID = read.CustomerID;
    if (read.CustomerID < 1)
        customerID = Db::Batch::column(batch.insert(QStringLiteral("Customers"), CustomerColumns(order)),
                                       QStringLiteral("CustomerID"));
    else if (!changed.isEmpty())
        batch.update(QStringLiteral("Customers"), QStringLiteral("CustomerID"), read.CustomerID, changed);

    // Each product the items name, made when missing: at the price the summary showed, and with the
    // default chart of its category.
    QHash<QString, QVariant> products;
    for (const TOrderItem* item : order.Items) {
        const QString name = cut(item->ProductCategory), model = cut(item->ProductModel);
        if (name.isEmpty())
            return false; // refused, with its message, the slower way
        const QString key = name + '' + model;
        if (products.contains(key))
            continue;
        double price = item->Price;
        for (int i = 0; i < summary.NewProductNames.size(); ++i)
            if (cut(summary.NewProductNames[i]) == name && cut(summary.NewProductModels.value(i)) == model)
                price = ReadPrice(summary.NewProductPrices.value(i)).value;
        const TParams match{{"name", name}, {"model", model}};
        const QString found = model.isEmpty() ? kProductMatchWithoutModel : kProductMatch;
        const int made = batch.insert(
            QStringLiteral("Products"),
            {{"ProductCategory", name},
             {"ProductModel", model},
             {"Price", price},
             {"DefaultStateID",
              Db::Batch::expr(QStringLiteral("coalesce((select DefaultStateID from Products where "
                                             "ProductCategory = :name order by ProductID limit 1), 0)"),
                              match)}},
            Db::Batch::expr("not exists (select 1 from Products where " + found + ')', match));
        TParams productParams = match;
        productParams.append({"made", Db::Batch::column(made, QStringLiteral("ProductID"))});
        products.insert(key, Db::Batch::expr("coalesce(:made, (select ProductID from Products where " + found +
                                                 " order by ProductID limit 1))",
                                             productParams));
    }

    const int masterPart = batch.insert(QStringLiteral("States"), chartRowValues(*order.Chart(), order.CustomerOrderNo));
    const int orderPart =
        batch.insert(QStringLiteral("Brevanta"),
                     newOrderRowValues(order, customerID, Db::Batch::column(masterPart, QStringLiteral("StateID")),
                                       internalOrderNo));
    QVector<std::pair<int, int>> itemParts; // chart, item
    for (const TOrderItem* item : order.Items) {
        const int chart = batch.insert(QStringLiteral("States"), chartRowValues(*item->Chart(), order.CustomerOrderNo));
        const QVariant product = products.value(cut(item->ProductCategory) + '' + cut(item->ProductModel));
        itemParts.append({chart, batch.insert(QStringLiteral("OrderItems"),
                                              itemRowValues(*item, Db::Batch::column(chart, QStringLiteral("StateID")),
                                                            Db::Batch::column(orderPart, QStringLiteral("OrderID")),
                                                            product))});
    }
    if (!batch.run())
        return false;

    if (numbering) {
        numbering->Taken = batch.value(counterPart, QStringLiteral("CounterValue")).toInt();
        order.InternalOrderNo = FormatInternalOrderNo(numbering->Prefix, numbering->Taken);
    }
    order.CustomerID = batch.value(orderPart, QStringLiteral("CustomerID")).toInt();
    order.MasterStatesID = batch.value(masterPart, QStringLiteral("StateID")).toInt();
    order.OrderID = batch.value(orderPart, QStringLiteral("OrderID")).toInt();
    for (int i = 0; i < order.Items.size(); ++i) {
        TOrderItem* item = order.Items[i];
        item->StatesID = batch.value(itemParts[i].first, QStringLiteral("StateID")).toInt();
        item->ProductID = batch.value(itemParts[i].second, QStringLiteral("ProductID")).toInt();
        item->OrderItemsID = batch.value(itemParts[i].second, QStringLiteral("OrderItemsID")).toInt();
    }
    return true;
}

} // namespace

void StoreNewOrder(TOrder& order, const TCompletionSummary& summary, TOrderNumbering* numbering)
{
    // A store that fails leaves the order with the number it showed, to be tried again.
    const QString shownNumber = order.InternalOrderNo;
    try {
        if (Db::engine(Db::database()) == TDbEngine::PostgreSQL && storeNewOrderAtOnce(order, summary, numbering))
            return;
        storeNewOrder(order, summary, numbering);
    } catch (...) {
        order.InternalOrderNo = shownNumber;
        if (numbering)
            numbering->Taken = 0;
        throw;
    }
}

namespace {

void storeEditedOrder(TOrder& order, const QStringList& itemEditLog, int loadedMasterStatesID,
                      const TCustomerAsRead& customer)
{
    Db::Transaction transaction;
    const int version = Db::ClaimOrder(order.OrderID, order.RowVersion);
    // The customer picked (or the order's own, renamed) gets what step 1 shows and was changed there,
    // the addresses and other details included; another customer picked keeps the rest as stored.
    order.CustomerID = StoreCustomerOf(order, customer);
    Db::exec(
        QStringLiteral("Update Brevanta set CustomerID =:p_cid, CustomerOrderNo =:p_con, InternalOrderNo "
                       "=:p_ion, OrderDueDate =:p_odd where OrderID =:p_oid"),
        {{"p_cid", order.CustomerID},
         {"p_con", cut(order.CustomerOrderNo)},
         {"p_ion", cut(order.InternalOrderNo)},
         {"p_odd", order.OrderDueDate},
         {"p_oid", order.OrderID}});
    RemoveLoggedItems(itemEditLog);
    for (TOrderItem* item : order.Items) {
        if (item->OrderItemsID < 1) {
            insertItem(order, *item);
            continue;
        }
        // A kept item whose category or model was changed in the items step belongs to that product now.
        item->ProductID = ResolveChangedProduct(*item, true);
        UpdateKeptItem(*item, item->ProductID);
    }
    Db::exec(QStringLiteral("update Brevanta set ItemsCount =:p_ic where OrderID =:p_oid"),
             {{"p_ic", int(order.Items.size())}, {"p_oid", order.OrderID}});
    if (loadedMasterStatesID > 0)
        order.Chart()->WriteDefinitions(order.MasterStatesID);
    transaction.commit();
    order.RowVersion = version;
}
} // namespace

void StoreEditedOrder(TOrder& order, const QStringList& itemEditLog, int loadedMasterStatesID,
                      const TCustomerAsRead& customer)
{
    // A store that fails leaves the new items new, so that trying again inserts them again, and the
    // order with the customer it was loaded with.
    const int loadedCustomerID = order.CustomerID;
    QList<TOrderItem*> added;
    for (TOrderItem* item : order.Items)
        if (item->OrderItemsID < 1)
            added << item;
    try {
        storeEditedOrder(order, itemEditLog, loadedMasterStatesID, customer);
    } catch (...) {
        for (TOrderItem* item : added)
            item->OrderItemsID = 0;
        order.CustomerID = loadedCustomerID;
        throw;
    }
}
