#include "orders/uOrderLoading.h"

#include "core/DbBatch.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QThread>

#include <atomic>
#include <deque>
#include <vector>
#include <memory>
#include <optional>

namespace {

qint64 g_ordersRead = 0;

// The columns of the orders query that TOrder keeps, by kind: the order's own and its customer's. Customer
// columns are the same for every order of a customer: a bulk load reads them once per customer and
// shares them.
template <typename Record, typename Value>
struct Field
{
    const char* column;
    Value Record::*field;
    // A value many rows have (a country, a courier): a bulk load keeps each such text once.
    bool common = false;
};
using OrderText = Field<TOrder, QString>;
using CustomerText = Field<TOrderCustomer, QString>;
using OrderDate = Field<TOrder, TDateTime>;
using CustomerDate = Field<TOrderCustomer, TDateTime>;
using FlagField = Field<TOrder, bool>;

const OrderText kOrderTexts[] = {
    {"InternalOrderNo", &TOrder::InternalOrderNo}, {"CustomerOrderNo", &TOrder::CustomerOrderNo},
    {"OrderNotes", &TOrder::OrderNotes},           {"DeliveryCourier", &TOrder::DeliveryCourier, true},
    {"TrackingNumber", &TOrder::TrackingNumber},
};
const CustomerText kCustomerTexts[] = {
    {"Salutation", &TOrderCustomer::Salutation},
    {"FullName", &TOrderCustomer::FullName},
    {"CompanyName", &TOrderCustomer::CompanyName, true},
    {"EmailAddress", &TOrderCustomer::EmailAddress},
    {"FaxNumber", &TOrderCustomer::FaxNumber},
    {"MobilePhone", &TOrderCustomer::MobilePhone},
    {"HomePhone", &TOrderCustomer::HomePhone},
    {"WorkExtension", &TOrderCustomer::WorkExtension},
    {"WorkPhone", &TOrderCustomer::WorkPhone},
    {"Country", &TOrderCustomer::Country, true},
    {"Region", &TOrderCustomer::Region, true},
    {"PostalCode", &TOrderCustomer::PostalCode},
    {"City", &TOrderCustomer::City, true},
    {"Address1", &TOrderCustomer::Address1},
    {"Address2", &TOrderCustomer::Address2},
    {"Address3", &TOrderCustomer::Address3},
    {"InvoiceCountry", &TOrderCustomer::InvoiceCountry, true},
    {"InvoiceRegion", &TOrderCustomer::InvoiceRegion, true},
    {"InvoicePostalCode", &TOrderCustomer::InvoicePostalCode},
    {"InvoiceCity", &TOrderCustomer::InvoiceCity, true},
    {"InvoiceAddress1", &TOrderCustomer::InvoiceAddress1},
    {"InvoiceAddress2", &TOrderCustomer::InvoiceAddress2},
    {"InvoiceAddress3", &TOrderCustomer::InvoiceAddress3},
    {"LastName", &TOrderCustomer::LastName},
    {"FirstName", &TOrderCustomer::FirstName},
    {"Title", &TOrderCustomer::Title, true},
    {"Notes", &TOrderCustomer::Notes},
    {"WebSite", &TOrderCustomer::WebSite, true},
};
const OrderDate kOrderDates[] = {
    {"OrderCreationDate", &TOrder::OrderCreationDate},   {"OrderCompletionDate", &TOrder::OrderCompletionDate},
    {"OrderInvoicedDate", &TOrder::OrderInvoicedDate},   {"OrderPaidDate", &TOrder::OrderPaidDate},
    {"OrderDueDate", &TOrder::OrderDueDate},
};
const CustomerDate kCustomerDates[] = {
    {"CreationDate", &TOrderCustomer::CreationDate},
    {"EditDate", &TOrderCustomer::EditDate},
};
const FlagField kFlagFields[] = {
    {"OrderCompleted", &TOrder::OrderCompleted},
    {"OrderInvoiced", &TOrder::OrderInvoiced},
    {"OrderPaid", &TOrder::OrderPaid},
};

template <typename T, std::size_t N>
constexpr int countOf(const T (&)[N])
{
    return int(N);
}

template <typename T, std::size_t N>
void findColumns(const TCursor& row, const T (&fields)[N], int (&positions)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        positions[i] = row.column(QString::fromLatin1(fields[i].column));
}

template <typename T, std::size_t N>
void addColumns(QStringList& names, const T (&fields)[N])
{
    for (const T& f : fields)
        names << QString::fromLatin1(f.column);
}

// Column positions of the orders query, found once per statement.
struct OrderColumns
{
    explicit OrderColumns(const TCursor& row)
    {
        findColumns(row, kOrderTexts, orderText);
        findColumns(row, kCustomerTexts, customerText);
        findColumns(row, kOrderDates, orderDate);
        findColumns(row, kCustomerDates, customerDate);
        findColumns(row, kFlagFields, flag);
        orderID = row.column(QStringLiteral("OrderID"));
        customerID = row.column(QStringLiteral("CustomerID"));
        valid = row.column(QStringLiteral("Valid"));
        packing = row.column(QStringLiteral("PackingAndCarriage"));
        masterStatesID = row.column(QStringLiteral("MasterStatesID"));
        // The order's comes before the customer's.
        rowVersion = row.column(QStringLiteral("RowVersion"));
    }
    int orderText[countOf(kOrderTexts)];
    int customerText[countOf(kCustomerTexts)];
    int orderDate[countOf(kOrderDates)];
    int customerDate[countOf(kCustomerDates)];
    int flag[countOf(kFlagFields)];
    int orderID, customerID, valid, packing, masterStatesID, rowVersion;
};

// The common texts of a bulk load, each kept once.
class TCommonTexts
{
public:
    void share(QString& text)
    {
        if (text.isEmpty())
            return;
        const auto known = m_texts.constFind(text);
        if (known == m_texts.constEnd())
            m_texts.insert(text);
        else
            text = *known;
    }

private:
    QSet<QString> m_texts;
};

template <typename Record, std::size_t N>
void shareCommon(Record& record, const Field<Record, QString> (&fields)[N], TCommonTexts* common)
{
    if (common)
        for (const auto& f : fields)
            if (f.common)
                common->share(record.*f.field);
}

// Copies the order's own columns of the current row.
void readOrderColumns(TOrder* order, const TCursor& row, const OrderColumns& c, TCommonTexts* common = nullptr)
{
    ++g_ordersRead;
    order->OrderID = row.integer(c.orderID);
    // Both joined tables have CustomerID; the order's comes first in the row, so it is the one read.
    order->CustomerID = row.integer(c.customerID);
    for (int i = 0; i < countOf(kOrderTexts); ++i)
        order->*kOrderTexts[i].field = row.text(c.orderText[i]);
    shareCommon(*order, kOrderTexts, common);
    for (int i = 0; i < countOf(kOrderDates); ++i)
        order->*kOrderDates[i].field = row.number(c.orderDate[i]);
    for (int i = 0; i < countOf(kFlagFields); ++i)
        order->*kFlagFields[i].field = row.boolean(c.flag[i]);
    order->PackingAndCarriage = float(row.number(c.packing));
    order->MasterStatesID = row.integer(c.masterStatesID);
    order->RowVersion = row.integer(c.rowVersion);
    order->ChartLoaded = false;
    order->FreeItems();
    order->OrderValue = 0;
}

// Copies the customer's columns of the current row.
void readCustomerColumns(TOrder* order, const TCursor& row, const OrderColumns& c,
                         TCommonTexts* common = nullptr)
{
    TOrderCustomer& customer = order->EditCustomer();
    for (int i = 0; i < countOf(kCustomerTexts); ++i)
        customer.*kCustomerTexts[i].field = row.text(c.customerText[i]);
    shareCommon(customer, kCustomerTexts, common);
    for (int i = 0; i < countOf(kCustomerDates); ++i)
        customer.*kCustomerDates[i].field = row.number(c.customerDate[i]);
    customer.Valid = row.integer(c.valid);
}

// The columns TOrder keeps of the orders table (customer false) or of the customers table, each named
// with its table.
QString bulkColumns(bool customer)
{
    QStringList names{QStringLiteral("CustomerID")};
    if (customer) {
        names << QStringLiteral("Valid");
        addColumns(names, kCustomerTexts);
        addColumns(names, kCustomerDates);
    } else {
        names << QStringLiteral("OrderID") << QStringLiteral("PackingAndCarriage")
              << QStringLiteral("MasterStatesID") << QStringLiteral("RowVersion");
        addColumns(names, kOrderTexts);
        addColumns(names, kOrderDates);
        addColumns(names, kFlagFields);
    }
    const QString table = customer ? QStringLiteral("Customers.") : QStringLiteral("Brevanta.");
    for (QString& name : names)
        name.prepend(table);
    return names.join(QStringLiteral(", "));
}

// The orders in the order line's order, joined for that line, which may sort by a customer's column,
// and for the orders listed; then the customers' columns, read once each and not with every order.
QStringList ordersAndCustomers(const QString& orderLine)
{
    return {QStringLiteral("select ") + bulkColumns(false) +
                QStringLiteral(" from Brevanta,Customers\nwhere Brevanta.CustomerID = Customers.CustomerID\n") +
                orderLine,
            QStringLiteral("select ") + bulkColumns(true) + QStringLiteral(" from Customers")};
}

// Column positions of the items query.
struct ItemColumns
{
    explicit ItemColumns(const TCursor& row)
        : orderItemsID(row.column(QStringLiteral("OrderItemsID"))),
          productID(row.column(QStringLiteral("ProductID"))),
          quantity(row.column(QStringLiteral("Quantity"))),
          // The item's own price comes first in the joined row, ahead of the product's list price.
          price(row.column(QStringLiteral("Price"))), statesID(row.column(QStringLiteral("StatesID"))),
          category(row.column(QStringLiteral("ProductCategory"))),
          model(row.column(QStringLiteral("ProductModel")))
    {}
    int orderItemsID, productID, quantity, price, statesID, category, model;
};

// One item row as read, waiting for its order; its product's texts are kept once per product.
struct TItemRow
{
    int orderID, orderItemsID, productID, quantity, statesID;
    double price;
    int product; // where the reader keeps the product's texts
};

void addItem(TOrder* order, const TItemRow& row, const QString& category, const QString& model)
{
    TOrderItem* item = order->AddItem();
    item->OrderItemsID = row.orderItemsID;
    item->ProductID = row.productID;
    item->Quantity = row.quantity;
    item->Price = row.price;
    item->StatesID = row.statesID;
    item->ProductCategory = category;
    item->ProductModel = model;
    item->LineValue = item->Quantity * item->Price;
    item->ChartLoaded = false;
    order->OrderValue += item->LineValue;
}

// Appends the current row's item to the order.
void readItem(TOrder* order, const TCursor& row, const ItemColumns& c)
{
    addItem(order,
            {order->OrderID, row.integer(c.orderItemsID), row.integer(c.productID), row.integer(c.quantity),
             row.integer(c.statesID), row.number(c.price), -1},
            row.text(c.category), row.text(c.model));
}

void showItemsError()
{
    ShowPlainMessage(
        QStringLiteral("An Error occurred while Pellomar was loading the Order Item Information."));
}

// The items of one order, for a single order read on its own.
void loadItems(TOrder* order)
{
    try {
        TCursor row(Queries::qryOrderItems, {{"P_BrevantaID", order->OrderID}});
        const ItemColumns columns(row);
        while (row.next())
            readItem(order, row, columns);
    } catch (const DbError&) {
        order->OrderValue = 0;
        showItemsError();
    }
}

// Reads the items of every order with their products on a connection of its own, in a thread of its
// own, while the orders are read on the main connection: SQLite readers do not wait for each other and
// the server serves each connection. Nothing of the data module is touched from the thread.
class TItemReader
{
public:
    TItemReader()
    {
        try {
            m_sql = Db::dialect(Queries::qryAllOrderItems, Db::OnServer() ? TDbEngine::PostgreSQL : TDbEngine::SQLite);
        } catch (const DbError&) {
            // Not connected: the orders query tells the user, and nothing is read here.
            return;
        }
        // The first load's items may have been read at the start already; they are sorted into blocks
        // meanwhile all the same.
        if (std::shared_ptr<const TKeptRows> early = Db::TakeEarlyRows(m_sql)) {
            m_thread.reset(QThread::create([this, early] {
                TKeptSource rows(*early);
                fill(rows, early->columns);
                m_opened = true;
            }));
            m_thread->start();
        } else if (dmOrders) {
            m_thread = dmOrders->RunOnSecondConnection([this](QSqlDatabase& db) { read(db); });
        }
    }
    ~TItemReader() { Finish(); }

    // Waits for the reading; false when this connection could not be used (nothing was read).
    bool Finish()
    {
        if (m_thread)
            m_thread->wait();
        return m_opened;
    }
    // Reads on the main connection instead, when a second one could not be opened.
    void ReadHere()
    {
        try {
            readOn(Db::database());
        } catch (const DbError&) {
            m_failed = true;
        }
    }
    bool Failed() const { return m_failed; }
    // The rows in blocks, so that none is copied while they come and each block can go once taken.
    std::deque<std::vector<TItemRow>>& Blocks() { return m_blocks; }
    // A row's product category and model.
    const std::pair<QString, QString>& Product(const TItemRow& row) const { return m_products[row.product]; }

private:
    void read(QSqlDatabase& db)
    {
        if (!db.isOpen())
            return;
        readOn(db);
        // A connection opened at the start may have been lost while it waited: the main one reads
        // then.
        m_opened = !m_failed;
    }

    void readOn(const QSqlDatabase& db)
    {
        m_failed = false;
        m_blocks.clear();
        m_products.clear();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(m_sql)) {
            m_failed = true;
        } else {
            fill(q, q.record());
            m_failed = q.lastError().isValid();
        }
    }

    // Kept rows read as a query is.
    struct TKeptSource
    {
        const TKeptRows& kept;
        int at = -1;
        explicit TKeptSource(const TKeptRows& rows) : kept(rows) {}
        bool next() { return ++at < kept.size(); }
        QVariant value(int column) const { return column < 0 ? QVariant() : kept.value(at, column); }
    };

    template <class Rows> void fill(Rows& q, const QSqlRecord& r)
    {
        // The item's own price comes first in the joined row, ahead of the product's list price.
        const int order = r.indexOf(QStringLiteral("BrevantaID")),
                  id = r.indexOf(QStringLiteral("OrderItemsID")),
                  product = r.indexOf(QStringLiteral("ProductID")),
                  quantity = r.indexOf(QStringLiteral("Quantity")),
                  price = r.indexOf(QStringLiteral("Price")),
                  states = r.indexOf(QStringLiteral("StatesID")),
                  category = r.indexOf(QStringLiteral("ProductCategory")),
                  model = r.indexOf(QStringLiteral("ProductModel"));
        // The product's texts are shared by its items.
        QHash<int, int> products; // where each product's texts are kept
        const auto text = [&q](int column) {
            const QVariant v = q.value(column);
            return v.isNull() ? QString("") : v.toString();
        };
        while (q.next()) {
            TItemRow row{q.value(order).toInt(), q.value(id).toInt(), q.value(product).toInt(),
                         q.value(quantity).toInt(), q.value(states).toInt(), q.value(price).toDouble(), -1};
            auto known = products.constFind(row.productID);
            if (known == products.constEnd()) {
                known = products.insert(row.productID, int(m_products.size()));
                m_products.emplace_back(text(category), text(model));
            }
            row.product = *known;
            if (m_blocks.empty() || m_blocks.back().size() == kBlock) {
                m_blocks.emplace_back();
                m_blocks.back().reserve(kBlock);
            }
            m_blocks.back().push_back(std::move(row));
        }
    }

    static constexpr std::size_t kBlock = 8192;
    QString m_sql;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_failed{false};
    std::deque<std::vector<TItemRow>> m_blocks;
    std::vector<std::pair<QString, QString>> m_products;
};

// Hands the items read to their orders. Items of orders that were not loaded
// are skipped; each order's items keep their key order.
void takeItems(TItemReader& reader, const QHash<int, TOrder*>& byID)
{
    TOrder* current = nullptr;
    auto& blocks = reader.Blocks();
    for (; !blocks.empty(); blocks.pop_front()) {
        for (const TItemRow& row : blocks.front()) {
            TOrder* order = byID.value(row.orderID);
            if (!order)
                continue;
            current = order;
            const auto& [category, model] = reader.Product(row);
            addItem(order, row, category, model);
        }
    }
    if (reader.Failed()) {
        // The order being filled keeps the items read so far with no value; the rest stay as read.
        if (current)
            current->OrderValue = 0;
        showItemsError();
    }
}

} // namespace

qint64 OrdersRead()
{
    return g_ordersRead;
}

void FillOrderFromRow(TOrder* order, const TCursor& row)
{
    const OrderColumns columns(row);
    readOrderColumns(order, row, columns);
    readCustomerColumns(order, row, columns);
    loadItems(order);
}

void LoadAllOrders(QList<TOrder*>& loadedOrders, const QString& orderLine,
                   const std::function<void(int done, int total)>& progress)
{
    FreeAllItems(loadedOrders);
    // The items are read on a second connection meanwhile. The orders and their customers are read
    // each from their own table, so that a customer's columns are read once and not with every order.
    TItemReader items;
    QHash<int, TOrder*> byID;
    QHash<int, TOrder*> firstOfCustomer; // the first order of each customer, which reads its columns
    TCommonTexts common;
    bool failed = false;
    const QStringList reads = ordersAndCustomers(orderLine);
    const QString& customersSql = reads.last();
    // On the server both statements go in one round trip; the customers' rows wait in the cursor.
    std::optional<TCursor> both;
    try {
        // The server sends the whole result at once and says how many rows it has: no count asked first.
        const bool server = Db::OnServer();
        int total = progress && !server ? Db::count(Queries::qryOrderCount) : 0;
        TCursor& row = both.emplace(server ? reads.join(QStringLiteral(";\n")) : reads.first());
        if (progress && server)
            total = qMax(0, row.size());
        const int step = qMax(1, total / 100);
        const OrderColumns columns(row);
        byID.reserve(total);
        while (row.next()) {
            auto* order = new TOrder();
            readOrderColumns(order, row, columns, &common);
            loadedOrders.append(order);
            byID.insert(order->OrderID, order);
            if (!firstOfCustomer.contains(order->CustomerID))
                firstOfCustomer.insert(order->CustomerID, order);
            const int done = int(loadedOrders.size());
            if (progress && (done % step == 0 || done == total))
                progress(done, qMax(total, done));
        }
    } catch (const DbError&) {
        failed = true;
    }
    QSet<int> customersRead;
    try {
        std::optional<TCursor> own;
        TCursor& row = both && both->nextResult() ? *both : own.emplace(customersSql);
        const OrderColumns columns(row);
        while (row.next()) {
            const int customerID = row.integer(columns.customerID);
            if (TOrder* first = firstOfCustomer.value(customerID)) {
                readCustomerColumns(first, row, columns, &common);
                customersRead.insert(customerID);
            }
        }
    } catch (const DbError&) {
        failed = true;
    }
    if (failed)
        ShowPlainMessage(
            QStringLiteral("An Error occurred while Pellomar was loading the Order Information."));
    // An order whose customer row is missing is not listed, as the joined single-order read has it.
    qsizetype kept = 0;
    for (TOrder* order : std::as_const(loadedOrders)) {
        if (!customersRead.contains(order->CustomerID)) {
            byID.remove(order->OrderID);
            delete order;
            continue;
        }
        const TOrder* first = firstOfCustomer.value(order->CustomerID);
        if (first != order)
            order->ShareCustomer(*first);
        loadedOrders[kept++] = order;
    }
    loadedOrders.resize(kept);
    if (!items.Finish() && !byID.isEmpty())
        items.ReadHere();
    takeItems(items, byID);
    Db::DropEarlyRows();
}

QVector<QStringList> FirstLoadReads(const QString& orderLine)
{
    return {ordersAndCustomers(orderLine), {Queries::qryAllOrderItems}};
}

void LoadOrderByID(int orderID, TOrder* order)
{
    if (!order)
        return;
    try {
        ReadOrderByID(orderID, order);
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("Error while obtaining Order Information by Order ID"));
    }
}

QSet<int> ReadOrdersByIDs(const QHash<int, TOrder*>& orders)
{
    QSet<int> found;
    if (orders.isEmpty())
        return found;
    QStringList keys;
    for (auto it = orders.cbegin(); it != orders.cend(); ++it)
        keys << QString::number(it.key());
    const QString in = keys.join(QLatin1Char(','));
    {
        TCursor row(QStringLiteral("select Brevanta.*, Customers.* from Brevanta,Customers\n"
                                   "where Brevanta.CustomerID = Customers.CustomerID\nand OrderID in (") +
                    in + ')');
        const OrderColumns columns(row);
        while (row.next()) {
            TOrder* order = orders.value(row.integer(columns.orderID));
            if (!order || found.contains(row.integer(columns.orderID)))
                continue;
            readOrderColumns(order, row, columns);
            readCustomerColumns(order, row, columns);
            found.insert(order->OrderID);
        }
    }
    try {
        TCursor row(QStringLiteral("select OrderItems.*, Products.* from OrderItems,Products\n"
                                   "where OrderItems.BrevantaID in (") +
                    in +
                    QStringLiteral(")\nand OrderItems.ProductID = Products.ProductID\n"
                                   "order by OrderItems.BrevantaID, OrderItems.OrderItemsID"));
        const ItemColumns columns(row);
        const int orderColumn = row.column(QStringLiteral("BrevantaID"));
        while (row.next()) {
            const int id = row.integer(orderColumn);
            if (found.contains(id))
                readItem(orders.value(id), row, columns);
        }
    } catch (const DbError&) {
        for (const int id : found)
            orders.value(id)->OrderValue = 0;
        showItemsError();
    }
    return found;
}

bool ReadOrderByID(int orderID, TOrder* order)
{
    TCursor row(Queries::qryOrderDetailsByOrderID(), {{"P_OrderID", orderID}});
    if (!row.next())
        return false;
    FillOrderFromRow(order, row);
    return true;
}

namespace {
TParams orderInformationValues(const TOrder& order, TOrderFlags flags)
{
    TParams values;
    if (flags == TOrderFlags::All)
        values.append({"OrderCreationDate", order.OrderCreationDate});
    if (flags != TOrderFlags::Invoicing)
        values += TParams{{"OrderCompletionDate", order.OrderCompletionDate},
                          {"OrderCompleted", order.OrderCompleted}};
    if (flags != TOrderFlags::Completion)
        values += TParams{{"OrderInvoiced", order.OrderInvoiced},
                          {"OrderPaid", order.OrderPaid},
                          {"OrderInvoicedDate", order.OrderInvoicedDate},
                          {"OrderPaidDate", order.OrderPaidDate}};
    return values;
}
} // namespace

int StoreOrderInformation(TOrder& order, TOrderFlags flags)
{
    order.RowVersion = Db::UpdateClaimed(QStringLiteral("Brevanta"), QStringLiteral("OrderID"), order.OrderID,
                                         order.RowVersion, orderInformationValues(order, flags),
                                         TCollision::OrderChanged(), TCollision::OrderDeleted());
    return order.RowVersion;
}

bool StoreTicksAndCompletion(TOrder& order, TGraphicalStateChart& chart, const QVector<int>& stages,
                             const QVector<TGraphicalStateChart::TProgress>& shown)
{
    if (Db::engine(Db::database()) != TDbEngine::PostgreSQL) {
        Db::Transaction transaction;
        if (!chart.SaveStagesProgressIfStill(stages, shown))
            return false;
        StoreOrderInformation(order, TOrderFlags::Completion);
        transaction.commit();
        return true;
    }
    // On a server one statement, one round trip: the order held as read, the ticks as shown, then both
    // written.
    TParams params;
    const QString ticks = chart.StagesProgressUpdate(stages, shown, params);
    if (ticks.isNull())
        return false;
    Db::Batch batch;
    const int held = batch.gate(QStringLiteral("select OrderID from Brevanta where OrderID = :id and "
                                               "coalesce(RowVersion, 0) = :version for update"),
                                {{"id", order.OrderID}, {"version", order.RowVersion}});
    if (!ticks.isEmpty())
        batch.gate(ticks + QStringLiteral(" and :passed returning StateID"), params);
    const int row = batch.update(QStringLiteral("Brevanta"), QStringLiteral("OrderID"), order.OrderID,
                                 orderInformationValues(order, TOrderFlags::Completion));
    if (!batch.run()) {
        if (batch.value(held, QStringLiteral("OrderID")).isNull())
            throw TCollision::OrderChanged();
        return false;
    }
    order.RowVersion = batch.value(row, QStringLiteral("RowVersion")).toInt();
    return true;
}

void UpdateOrderInformation(TOrder* order)
{
    if (!order)
        return;
    try {
        StoreOrderInformation(*order);
    } catch (const TCollision& e) {
        // A row that no longer exists is left alone; one stored since by another PC is told.
        if (e.UserMessage() != TCollision::OrderDeleted().UserMessage())
            ShowPlainMessage(e.UserMessage());
    } catch (const DbError&) {
        ShowPlainMessage(QStringLiteral("Error updating Order Information"));
    }
}
