/*
 * Adds a fixed set of three sample orders with their customers, preset charts, products, items and
 * memos, and later removes them again, keeping every key it made in the settings' Demo arrays.
 * Adding runs in one transaction and clears all those keys on the first failure. Removing handles
 * each order in its own transaction. It locks the order, uses sampleState to decide whether the
 * row is still the sample and whether it is as added, and deletes only an unchanged one.
 * Customers, products, leftover memos and charts follow, each only while its row still carries the
 * sample's values.
 */
#include "entry/uSampleOrders.h"

#include "charts/uStateCharts.h"
#include "charts/uStatePresets.h"
#include "core/Settings.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "masters/uCustomerRecords.h"
#include "masters/uProductRecords.h"
#include "orders/uClasses.h"
#include "orders/uOrderRecords.h"

#include <QHash>
#include <array>
#include <cmath>

namespace {

// Built once, on the first call. Columns not set here stay empty, and customerUnchanged expects
// them empty too. The index is the one that SampleOrder::customer and DemoCustomerID use.
const std::array<TCustomerFields, 3>& sampleCustomers()
{
    static const std::array<TCustomerFields, 3> customers = [] {
        std::array<TCustomerFields, 3> c;
        c[0].FullName = QStringLiteral("Mr. Graham Whitcombe (sample)");
        c[0].Salutation = QStringLiteral("Graham");
        c[0].CompanyName = QStringLiteral("Big Import Co.");
        c[0].EmailAddress = QStringLiteral("graham.whitcombe@bigimport.example.com");
        c[0].Title = QStringLiteral("Mr.");
        c[0].FirstName = QStringLiteral("Graham");
        c[0].LastName = QStringLiteral("Whitcombe");
        c[0].Address1 = QStringLiteral("14 Larkfield Street");
        c[0].City = QStringLiteral("London");
        c[0].PostalCode = QStringLiteral("SE1 7QT");
        c[0].Country = QStringLiteral("United Kingdom");
        c[0].WorkPhone = QStringLiteral("020 7946 0321");
        c[0].HomePhone = QStringLiteral("020 7946 0877");
        c[0].FaxNumber = QStringLiteral("020 7946 0322");
        c[0].WebSite = QStringLiteral("www.bigimport.example.com");
        c[0].Notes =
            QStringLiteral("Finds small print hard to read, but found the setup guides easy to follow.");

        c[1].FullName = QStringLiteral("Mr. Dwayne Holcomb (sample)");
        c[1].Salutation = QStringLiteral("Dwayne");
        c[1].CompanyName = QStringLiteral("MoneyCorp LLC");
        c[1].EmailAddress = QStringLiteral("dwayne.holcomb@moneycorp.example.com");
        c[1].Title = QStringLiteral("Mr.");
        c[1].FirstName = QStringLiteral("Dwayne");
        c[1].LastName = QStringLiteral("Holcomb");
        c[1].Address1 = QStringLiteral("2250 Commerce Plaza, Suite 400");
        c[1].City = QStringLiteral("Dallas");
        c[1].Region = QStringLiteral("Texas");
        c[1].PostalCode = QStringLiteral("75201");
        c[1].Country = QStringLiteral("USA");
        c[1].WorkPhone = QStringLiteral("(214) 555-0147");
        c[1].FaxNumber = QStringLiteral("(214) 555-0148");
        c[1].WebSite = QStringLiteral("www.moneycorp.example.com");
        c[1].Notes = QStringLiteral("Is hardly ever available to contact via phone!");

        c[2].FullName = QStringLiteral("Mrs. Helen Marsden (sample)");
        c[2].Salutation = QStringLiteral("Mrs. Marsden");
        c[2].CompanyName = QStringLiteral("Rexmith Pty Ltd");
        c[2].EmailAddress = QStringLiteral("helen.marsden@rexmith.example.com");
        c[2].Title = QStringLiteral("Mrs.");
        c[2].FirstName = QStringLiteral("Helen");
        c[2].LastName = QStringLiteral("Marsden");
        c[2].Address1 = QStringLiteral("7 Harbour View Road");
        c[2].City = QStringLiteral("Sydney");
        c[2].Region = QStringLiteral("NSW");
        c[2].PostalCode = QStringLiteral("2238");
        c[2].Country = QStringLiteral("Australia");
        c[2].WorkPhone = QStringLiteral("(02) 5550 1234");
        c[2].FaxNumber = QStringLiteral("(02) 5550 1235");
        c[2].WebSite = QStringLiteral("www.rexmith.example.com");
        return c;
    }();
    return customers;
}

// chartKey turns this into key 0, the key a sample without a chart is stored with.
constexpr int noChart = -1;

// Its index in sampleProducts is the one used by DemoProductID and SampleItem::product. A chart
// index n means both DemoStateID[n] and preset n, since AddSampleOrders makes chart n from preset
// n.
struct SampleProduct
{
    const char* category;
    const char* model;
    double price;
    int chart; // index of the sample chart, or noChart
};

const SampleProduct sampleProducts[8] = {
    {"Television", "Panasonic PKX-400", 399, 0},
    {"Television", "Thomson TTV-400", 369, 0},
    {"DVD Player", "Sony DP-550", 199, 1},
    {"Video Recorder", "Sharp D-VCR-700", 149, 1},
    {"Television Repair", "TV Repair - All models", 99.95, 1},
    {"Carriage", "Carriage (Inland)", 30, noChart},
    {"Carriage", "Carriage (Overseas)", 40, noChart},
    {"Carriage", "Carriage (Express)", 50, noChart},
};

// customer and chart are indexes of the sample customers and charts. dateKind goes to AddOrder and
// sets the due date that orderRowUnchanged expects: 38 days after creation for 0, 30 for any other
// value.
struct SampleOrder
{
    const char* customerOrderNo;
    const char* internalOrderNo;
    int dateKind;
    int customer;
    int chart;
    int setting; // index into DemoOrderID: the second and third are stored the other way round
};

// Traced: the sample at index 1 ("110/9476-0738") keeps its key in DemoOrderID[2], and the one at
// index 2 keeps it in DemoOrderID[1]. Items and memos name orders by their index here, not by
// setting.
const SampleOrder sampleOrders[3] = {
    {"P-2004-345", "W03544", 0, 0, 0, 0},
    {"110/9476-0738", "W03546", 1, 2, 2, 2},
    {"PO-ELE-041234", "W03545", 1, 1, 1, 1},
};

// order indexes sampleOrders, product indexes sampleProducts, and chart is a chart index. price is
// the item's own and need not be the product's: product 3 lists at 149 while its item is at 100.
struct SampleItem
{
    int order;
    int product;
    int quantity;
    double price;
    int chart;
};

const SampleItem sampleItems[8] = {
    {0, 0, 5, 399, 0}, {0, 1, 2, 369, 0},   {2, 1, 1, 369, 1}, {2, 2, 1, 199, 1},
    {2, 3, 1, 100, 1}, {1, 4, 1, 99.95, 2}, {0, 6, 1, 40, 0},  {2, 5, 1, 30, 1},
};

// order is an index into sampleOrders. The memo's text is also what later marks it as a sample.
struct SampleTask
{
    int order;
    const char* text;
};

const SampleTask sampleTasks[7] = {
    {0, "New product graphics to be included on this order."},
    {0, "Customer requests order is held until end of financial year, 31 March."},
    {0, "Call Anita Pryce to arrange the customs forms before shipment."},
    {2, "Add this order to the totals for this month's Sales report."},
    {1, "Consider this customer for trial of new product."},
    {1, "Ensure repaired units are clearly marked on outside of package."},
    {1, "Fax customer prior to dispatch."},
};

// The stored keys outlive the database they were made in (a restored or recreated file): a key is
// only acted on while its row still carries the sample's values, so that the user's own records
// that took over those keys are never deleted. A failing check leaves the decision to the delete,
// which reports its own error.
bool rowStillSample(const QString& table, const QString& keyColumn, int key, const TParams& values)
{
    // Column names go into the text and their values into parameters named after them. With Tasks,
    // TaskID and the values TaskShort and OrderID, this reads "select count(*) from Tasks where
    // TaskID = :p_key and TaskShort = :p_TaskShort and OrderID = :p_OrderID". It is true only when
    // a row under the key has all the values.
    QString sql = "select count(*) from " + table + " where " + keyColumn + " = :p_key";
    TParams params{{"p_key", key}};
    for (const auto& v : values) {
        sql += " and " + v.first + " = :p_" + v.first;
        params.append({"p_" + v.first, v.second});
    }
    try {
        QSqlQuery q = Db::exec(sql, params);
        return q.next() && q.value(0).toInt() > 0;
    } catch (const DbError&) {
        return true;
    }
}

// A failed count is taken as still stored, so the leftover memo check keeps memos rather than
// deleting them while unsure.
bool orderStillStored(int orderID)
{
    try {
        return Db::count(QStringLiteral("select count(*) from Brevanta where OrderID = :p_oid"),
                         {{"p_oid", orderID}}) > 0;
    } catch (const DbError&) {
        return true;
    }
}

// The DemoStateID key of that chart index, or 0 for noChart.
int chartKey(const TSettings& settings, int chart)
{
    return chart == noChart ? 0 : settings.DemoStateID[size_t(chart)];
}

} // namespace

namespace {

// Dates are day counts: a second is this much.
constexpr double kOneSecond = 1.0 / 86400.0;

// Prices come back as doubles; the absolute tolerance lets a price that was rounded on the way
// still match the literal in sampleItems.
bool sameNumber(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

enum class TSampleState {
    NotSample, // the key is held by a record that was never this sample (another database)
    Unchanged, // as added, but for ticks on its chart and memos
    Changed    // the user made it their own
};

// The sample customer's row as added: every text as the sample has it (missing ones empty) and no
// store since, which counts RowVersion up.
bool customerUnchanged(int customerID, const TCustomerFields& sample)
{
    TCursor row(QStringLiteral("select * from Customers where CustomerID = :p_cid"), {{"p_cid", customerID}});
    // Any store of the row counts RowVersion up from 0. A row stored again, even with the same
    // texts, therefore counts as changed, and so does a missing row.
    if (!row.next() || row.integer(row.column(QStringLiteral("RowVersion"))) != 0)
        return false;
    QHash<QString, QString> texts;
    // Only string values are kept, keyed by lower-cased column name, so the lookup below matches
    // whatever case Schema::columns gives.
    for (const auto& value : CustomerValues(sample, 0))
        if (value.second.typeId() == QMetaType::QString)
            texts.insert(value.first.toLower(), value.second.toString());
    static const QStringList notTexts{QStringLiteral("CustomerID"), QStringLiteral("CreationDate"),
                                      QStringLiteral("EditDate"), QStringLiteral("Valid"),
                                      QStringLiteral("RowVersion")};
    // Every remaining column of the table is compared. A text the sample never set, such as
    // customer 0's Region, must still be empty, because QHash::value gives an empty string for it.
    for (const QString& column : Schema::columns(QStringLiteral("Customers")))
        if (!notTexts.contains(column) && row.text(row.column(column)) != texts.value(column.toLower()))
            return false;
    return true;
}

// The order's own row as AddOrder wrote it. Its completion is left out: it follows the chart's ticks.
bool orderRowUnchanged(const TSettings& settings, const SampleOrder& o, TCursor& row)
{
    const auto text = [&row](const char* column) { return row.text(row.column(QLatin1String(column))); };
    const auto number = [&row](const char* column) { return row.number(row.column(QLatin1String(column))); };
    const auto integer = [&row](const char* column) { return row.integer(row.column(QLatin1String(column))); };
    // Dates are day counts, so the due date lies 38 or 30 whole days after creation. For example,
    // a row created at 45000.5 and due at 45038.5 passes for dateKind 0, with a tolerance of one
    // second.
    const double dueAfterCreation = o.dateKind == 0 ? 38 : 30;
    return integer("CustomerID") == settings.DemoCustomerID[size_t(o.customer)] &&
           text("CustomerOrderNo") == QString::fromUtf8(o.customerOrderNo) &&
           text("InternalOrderNo") == QString::fromUtf8(o.internalOrderNo) &&
           integer("MasterStatesID") == chartKey(settings, o.chart) && integer("ItemsCount") == 1 &&
           integer("OrderInvoiced") == 0 && integer("OrderPaid") == 0 && integer("OrderAcknowledged") == 0 &&
           number("OrderInvoicedDate") == 0 && number("OrderPaidDate") == 0 && number("OrderAckDate") == 0 &&
           number("PackingAndCarriage") == 0 && text("DeliveryCourier").isEmpty() &&
           text("TrackingNumber").isEmpty() && text("OrderNotes").isEmpty() &&
           std::abs(number("OrderDueDate") - number("OrderCreationDate") - dueAfterCreation) < kOneSecond;
}

// Exactly the sample's items, each with its product, quantity, price and chart.
bool itemsUnchanged(const TSettings& settings, int index, int orderID)
{
    // The sample's item count for this order: 3 for index 0, 1 for index 1, 4 for index 2.
    int expected = 0;
    for (const SampleItem& it : sampleItems)
        expected += it.order == index ? 1 : 0;
    TCursor rows(QStringLiteral("select OrderItemsID, ProductID, Quantity, Price, StatesID from OrderItems where "
                                "BrevantaID = :p_oid"),
                 {{"p_oid", orderID}});
    int seen = 0;
    while (rows.next()) {
        const int key = rows.integer(0);
        size_t i = 0;
        // A row is matched by its key among this order's sample items. A key not found, such as an
        // item the user added, ends the check as changed.
        while (i < 8 && (settings.DemoOrderItemID[i] != key || sampleItems[i].order != index))
            ++i;
        if (i == 8)
            return false;
        const SampleItem& it = sampleItems[i];
        if (rows.integer(1) != settings.DemoProductID[size_t(it.product)] || rows.integer(2) != it.quantity ||
            !sameNumber(rows.number(3), it.price) || rows.integer(4) != chartKey(settings, it.chart))
            return false;
        ++seen;
    }
    // Every row was a sample item; equal counts also show that none was removed.
    return seen == expected;
}

// Exactly the sample's memos with their texts; ticking them is trying the sample out.
bool memosUnchanged(const TSettings& settings, int index, int orderID)
{
    // 3 memos each for indexes 0 and 1, and 1 for index 2.
    int expected = 0;
    for (const SampleTask& t : sampleTasks)
        expected += t.order == index ? 1 : 0;
    TCursor rows(QStringLiteral("select TaskID, TaskShort, TaskLong from Tasks where OrderID = :p_oid"),
                 {{"p_oid", orderID}});
    int seen = 0;
    while (rows.next()) {
        const int key = rows.integer(0);
        size_t i = 0;
        while (i < 7 && (settings.DemoTaskItemID[i] != key || sampleTasks[i].order != index))
            ++i;
        // The short text must still be the sample's and the long text must be empty; ticks are not
        // read.
        if (i == 7 || rows.text(1) != QString::fromUtf8(sampleTasks[i].text) || !rows.text(2).isEmpty())
            return false;
        ++seen;
    }
    return seen == expected;
}

// The chart's stages as the preset has them; their ticks are trying the sample out.
bool chartUnchanged(int stateID, int preset)
{
    TCursor row(QStringLiteral("select * from States where StateID = :p_sid"), {{"p_sid", stateID}});
    if (!row.next())
        return false;
    const QVector<TPresetStage> stages = PresetStages(preset);
    // Every stage up to MaxChartStages is compared. Stages past the preset's own must match an
    // empty TPresetStage, so a stage the user added shows as a change.
    for (int n = 1; n <= TGraphicalStateChart::MaxChartStages; ++n) {
        const TPresetStage s = n <= stages.size() ? stages.at(n - 1) : TPresetStage{};
        const QString p = QStringLiteral("State") + QString::number(n);
        // Stage texts are stored cut to 255 characters, so the preset's are cut the same way.
        // E-mail texts are cut on both sides, and the prompt counts only on a stage that has text.
        if (row.text(row.column(p + "Text")) != Db::cut255(s.Text) ||
            Db::cut255(row.text(row.column(p + "EmailText"))) != Db::cut255(s.EmailText) ||
            (!s.Text.isEmpty() && row.boolean(row.column(p + "EmailPrompt")) != s.EmailPrompt))
            return false;
    }
    return true;
}

// Whether the stored order under the sample's key is still that sample, and as it was added. It is
// the sample while it has one of the sample's memos (keys and texts made by this adding alone), or
// its number and chart. Throws DbError.
TSampleState sampleState(const TSettings& settings, int index, int orderID, QString* customerOrderNo)
{
    const SampleOrder& o = sampleOrders[index];
    TCursor row(QStringLiteral("select * from Brevanta where OrderID = :p_oid"), {{"p_oid", orderID}});
    // No row under the key means the order is gone, so there is nothing to act on.
    if (!row.next())
        return TSampleState::NotSample;
    *customerOrderNo = row.text(row.column(QStringLiteral("CustomerOrderNo")));
    // The customer order number above is read for every sample found, changed or not, so the
    // caller can name it to the user. The loop stops at the first memo still under its sample key,
    // text and order key.
    bool hasSampleMemo = false;
    for (size_t i = 0; i < 7 && !hasSampleMemo; ++i)
        hasSampleMemo = sampleTasks[i].order == index &&
                        rowStillSample(QStringLiteral("Tasks"), QStringLiteral("TaskID"), settings.DemoTaskItemID[i],
                                       {{"TaskShort", QString::fromUtf8(sampleTasks[i].text)}, {"OrderID", orderID}});
    const bool numberAndChart = *customerOrderNo == QString::fromUtf8(o.customerOrderNo) &&
                                row.integer(row.column(QStringLiteral("MasterStatesID"))) ==
                                    chartKey(settings, o.chart);
    // With neither sign, some other order holds the key and nothing here may touch it.
    if (!hasSampleMemo && !numberAndChart)
        return TSampleState::NotSample;
    // The checks run in this order and stop at the first difference; each reads the database and
    // may throw DbError.
    const bool unchanged =
        orderRowUnchanged(settings, o, row) &&
        customerUnchanged(settings.DemoCustomerID[size_t(o.customer)], sampleCustomers()[size_t(o.customer)]) &&
        itemsUnchanged(settings, index, orderID) && memosUnchanged(settings, index, orderID) &&
        chartUnchanged(chartKey(settings, o.chart), o.chart);
    return unchanged ? TSampleState::Unchanged : TSampleState::Changed;
}

} // namespace

namespace {
// A step that failed has shown its own message; the set is abandoned.
struct SampleStepFailed
{
};

// A key of 0 from an Add call marks that step as failed.
int must(int key)
{
    if (key == 0)
        throw SampleStepFailed();
    return key;
}

// Clears every key so none points at a row the rolled-back transaction took away, and marks the
// samples as absent.
void forgetSampleKeys(TSettings& settings)
{
    settings.DemoCustomerID = {};
    settings.DemoStateID = {};
    settings.DemoProductID = {};
    settings.DemoOrderID = {};
    settings.DemoOrderItemID = {};
    settings.DemoTaskItemID = {};
    settings.DemoEntryAdded = false;
}
} // namespace

bool AddSampleOrders(TSettings& settings)
{
    // All or nothing: the first failure ends the set with one message and takes back what was added.
    try {
        // If either exception leaves this block before commit, the transaction takes back all rows
        // added so far.
        Db::Transaction transaction;
        // Order keys by sample index, for the items and memos; DemoOrderID holds the same keys by
        // setting.
        std::array<int, 3> orderKeys{};
        // Customers and charts come first, because products, orders and items refer to their keys
        // through DemoCustomerID and chartKey.
        for (size_t i = 0; i < 3; ++i)
            settings.DemoCustomerID[i] = must(AddCustomer(sampleCustomers()[i]));
        for (size_t i = 0; i < 3; ++i)
            settings.DemoStateID[i] = must(AddPresetStatesRow(int(i)));
        for (size_t i = 0; i < 8; ++i) {
            const SampleProduct& p = sampleProducts[i];
            settings.DemoProductID[i] =
                must(AddProduct(QString::fromUtf8(p.category), QString::fromUtf8(p.model),
                                chartKey(settings, p.chart), p.price));
        }
        for (size_t i = 0; i < 3; ++i) {
            const SampleOrder& o = sampleOrders[i];
            orderKeys[i] = must(AddOrder(
                QString::fromUtf8(o.customerOrderNo), QString::fromUtf8(o.internalOrderNo), o.dateKind,
                settings.DemoCustomerID[size_t(o.customer)], chartKey(settings, o.chart)));
            settings.DemoOrderID[size_t(o.setting)] = orderKeys[i];
        }
        // Items come after both products and orders have keys, and memos come last.
        for (size_t i = 0; i < 8; ++i) {
            const SampleItem& it = sampleItems[i];
            settings.DemoOrderItemID[i] =
                must(AddOrderItem(chartKey(settings, it.chart), settings.DemoProductID[size_t(it.product)],
                                  it.quantity, it.price, orderKeys[size_t(it.order)]));
        }
        for (size_t i = 0; i < 7; ++i)
            settings.DemoTaskItemID[i] = must(AddTask(QString::fromUtf8(sampleTasks[i].text), false,
                                                      orderKeys[size_t(sampleTasks[i].order)]));
        transaction.commit();
    } catch (const SampleStepFailed&) {
        // The failing step already showed its own message, so only the keys are forgotten.
        forgetSampleKeys(settings);
        return false;
    } catch (const DbError& e) {
        LogDbError(e);
        forgetSampleKeys(settings);
        ShowPlainMessage(QStringLiteral("The sample orders could not be added to the database."));
        return false;
    }
    // Set only after the commit, so a failed add never marks samples as present.
    settings.DemoEntryAdded = true;
    return true;
}

bool RemoveSampleOrders(TSettings& settings, QList<TOrder*>& loadedOrders)
{
    bool ok = true;
    bool sampleLeft = false;
    QStringList stayed; // customer order numbers of the orders the user made their own
    // Each order is checked and deleted in its own transaction, so one failure leaves the others
    // free to go on.
    for (int index = 0; index < 3; ++index) {
        const SampleOrder& o = sampleOrders[index];
        const int orderID = settings.DemoOrderID[size_t(o.setting)];
        // A key of 0 or below means this sample order has nothing to act on.
        if (orderID <= 0)
            continue;
        try {
            Db::Transaction transaction;
            // Held until the delete is committed, so the order cannot be changed between check and delete.
            try {
                // The lock comes before the check. Each continue below leaves the transaction
                // uncommitted.
                Db::LockOrder(orderID);
            } catch (const TCollision&) {
                continue; // gone already
            }
            QString customerOrderNo;
            const TSampleState state = sampleState(settings, index, orderID, &customerOrderNo);
            // NotSample means another record holds the key and it is left alone. Changed means the
            // order is kept and named to the user.
            if (state == TSampleState::NotSample)
                continue;
            if (state == TSampleState::Changed) {
                stayed << customerOrderNo;
                continue;
            }
            // DeleteOrderRows is given only the order key and the sample's chart key.
            TOrder order;
            order.OrderID = orderID;
            order.MasterStatesID = chartKey(settings, o.chart);
            DeleteOrderRows(order);
            transaction.commit();
        } catch (const DbError& e) {
            LogDbError(e);
            // A failed delete sets sampleLeft, which keeps the samples flagged as added so their
            // removal can be tried again.
            ShowPlainMessage(dynamic_cast<const TServerAway*>(&e)
                                 ? TServerAway::Sentence()
                                 : QStringLiteral("An error occurred while Deleting the Order."));
            ok = false;
            sampleLeft = true;
            continue;
        }
        // Reached only after the commit; the deleted order's loaded object is taken out of the
        // list and freed.
        for (int i = 0; i < loadedOrders.size(); ++i) {
            if (loadedOrders.at(i) && loadedOrders.at(i)->OrderID == orderID) {
                delete loadedOrders.takeAt(i);
                break;
            }
        }
    }
    // Customers follow once their sample orders are gone. A row whose name and company are no
    // longer the sample's is left alone.
    for (size_t i = 0; i < 3; ++i) {
        const TCustomerFields& c = sampleCustomers()[i];
        if (!rowStillSample(QStringLiteral("Customers"), QStringLiteral("CustomerID"),
                            settings.DemoCustomerID[i],
                            {{"FullName", c.FullName}, {"CompanyName", c.CompanyName}}))
            continue;
        const TDeleteOutcome outcome = DeleteCustomerNotInUse(settings.DemoCustomerID[i]);
        // Only these two outcomes count as failures; any other outcome leaves ok as it is.
        if (outcome == TDeleteOutcome::CheckFailed || outcome == TDeleteOutcome::DeleteFailed)
            ok = false;
    }
    // Products are handled the same way, after the items that named them went with their orders.
    for (size_t i = 0; i < 8; ++i) {
        const SampleProduct& p = sampleProducts[i];
        if (!rowStillSample(QStringLiteral("Products"), QStringLiteral("ProductID"),
                            settings.DemoProductID[i],
                            {{"ProductCategory", QString::fromUtf8(p.category)},
                             {"ProductModel", QString::fromUtf8(p.model)}}))
            continue;
        const TDeleteOutcome outcome = DeleteProductNotInUse(settings.DemoProductID[i]);
        if (outcome == TDeleteOutcome::CheckFailed || outcome == TDeleteOutcome::DeleteFailed)
            ok = false;
    }
    // Memos left behind by a sample order deleted before its memos went with it.
    for (size_t i = 0; i < 7; ++i) {
        // The memo's order goes from sample index to setting to stored key. For example, memo 3
        // belongs to sample 2, whose setting is 1, so it reads DemoOrderID[1].
        const int orderID = settings.DemoOrderID[size_t(sampleOrders[size_t(sampleTasks[i].order)].setting)];
        if (!rowStillSample(QStringLiteral("Tasks"), QStringLiteral("TaskID"), settings.DemoTaskItemID[i],
                            {{"TaskShort", QString::fromUtf8(sampleTasks[i].text)}, {"OrderID", orderID}}))
            continue;
        // Memos of an order that is still stored, such as one that stayed, remain with it.
        if (orderStillStored(orderID))
            continue;
        if (!DeleteTask(settings.DemoTaskItemID[i]))
            ok = false;
    }
    // The charts the sample products kept as their defaults, once nothing uses them any more.
    for (size_t i = 0; i < 3; ++i) {
        // A chart counts as the sample while its first stage text is still the preset's. Charts go
        // last, after the products and orders that used them.
        if (!rowStillSample(QStringLiteral("States"), QStringLiteral("StateID"), settings.DemoStateID[i],
                            {{"State1Text", PresetStages(int(i)).value(0).Text}}))
            continue;
        try {
            DeleteChartIfUnused(settings.DemoStateID[i]);
        } catch (const DbError& e) {
            LogDbError(e);
            ok = false;
        }
    }
    // The box shows samples while one that was to go is still there.
    settings.DemoEntryAdded = sampleLeft;
    // A changed order no longer counts as a sample, since only a failed delete sets sampleLeft;
    // the orders that stayed are named here instead.
    if (!stayed.isEmpty())
        ShowPlainMessage(StayedSamplesMessage(stayed));
    return ok;
}

QString StayedSamplesMessage(const QStringList& customerOrderNos)
{
    const int n = int(customerOrderNos.size());
    const QString numbers = customerOrderNos.join(QStringLiteral(", "));
    // One number gets the singular sentence. Any other count gets the plural one, e.g. "2 of the 3
    // sample orders stay (A, B): …".
    if (n == 1)
        return QStringLiteral("1 of the 3 sample orders stays (") + numbers +
               QStringLiteral("): it was changed since the samples were added, so it is kept as one of your "
                              "own orders, with its customer, items and memos.\r\n\r\nTo remove it, select it "
                              "and use \"Delete this Order...\".");
    return QString::number(n) + QStringLiteral(" of the 3 sample orders stay (") + numbers +
           QStringLiteral("): they were changed since the samples were added, so they are kept as your own "
                          "orders, with their customers, items and memos.\r\n\r\nTo remove one, select it "
                          "and use \"Delete this Order...\".");
}

// Adds the samples when none are flagged as added and removes them otherwise, returning that
// call's result.
bool ToggleSampleOrders(TSettings& settings, QList<TOrder*>& loadedOrders)
{
    return settings.DemoEntryAdded ? RemoveSampleOrders(settings, loadedOrders) : AddSampleOrders(settings);
}
