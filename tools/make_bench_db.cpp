// Writes a realistic program directory for the load benchmark: N orders, N/3 customers with full
// contact details, 500 products, 3 items and 2 memos per order, one chart row per order and per item.
// The same N always gives the same file.
//
//   make_bench_db <program dir> <orders>
#include "charts/uStatePresets.h"
#include "core/DateTimeUtils.h"
#include "core/ProgramDir.h"
#include "core/uOrders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

namespace {

// A fixed generator so that every run writes the same rows.
class Random
{
public:
    // The seed alone fixes every value drawn, so one seed always yields the same sequence and the
    // same rows. Any change to the number or order of draws below also changes every row generated
    // after it.
    explicit Random(quint64 seed) : m_state(seed) {}
    quint32 next()
    {
        // The 64-bit state wraps modulo 2^64 on overflow, which is defined for unsigned types.
        // Only the top 31 bits are returned, so next() is always below 2^31.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(m_state >> 33);
    }
    // n must be above zero; the remainder falls in 0 to n-1, e.g. below(8) gives 0 to 7.
    int below(int n) { return int(next() % quint32(n)); }
    // N is deduced from the array passed, so any of the lists below can be used without a separate
    // size. Each pick costs one draw.
    template <typename T, size_t N> const char* pick(const T (&list)[N]) { return list[below(int(N))]; }

private:
    quint64 m_state;
};

const char* const kFirst[] = {"Graham", "Dwayne", "Helen", "Aisha", "Tomasz", "Ingrid", "Rafael", "Mei",
                              "Oluwa",  "Priya",  "Sven",  "Chloe", "Mateo",  "Yuki",   "Fatima", "Liam",
                              "Noor",   "Elena",  "Kwame", "Sofia", "Jonas",  "Amara",  "Ravi",   "Clara"};
const char* const kLast[] = {"Whitcombe", "Holcomb", "Marsden", "Okafor",     "Nowak",    "Lindqvist",
                             "Alvarez",   "Chen",    "Adeyemi", "Ramanathan", "Berg",     "Dubois",
                             "Rossi",     "Tanaka",  "Haddad",  "Murphy",     "Kowalski", "Petrova",
                             "Mensah",    "Costa",   "Schmidt", "Nwosu",      "Iyer",     "Fontaine"};
const char* const kCompanyWord[] = {"Northgate", "Bluewater", "Summit",  "Harbour",   "Crescent",  "Oakridge",
                                    "Meridian",  "Kestrel",   "Granite", "Larkfield", "Riverside", "Beacon"};
const char* const kCompanyKind[] = {"Trading Ltd", "Supplies Inc.", "Electronics GmbH", "& Sons",
                                    "Pty Ltd",     "Import Co.",    "Retail LLC",       "Wholesale S.A."};
// kCity, kRegion and kCountry are read at the same index, so entry i of each must belong together,
// and each needs eight entries for below(8).
const char* const kCity[] = {"London", "Dallas", "Sydney", "Leeds", "Hamburg", "Lyon", "Toronto", "Dublin"};
const char* const kRegion[] = {"Greater London", "Texas", "New South Wales", "West Yorkshire",
                               "Hamburg",        "Rhone", "Ontario",         "Leinster"};
const char* const kCountry[] = {"United Kingdom", "USA",    "Australia", "United Kingdom",
                                "Germany",        "France", "Canada",    "Ireland"};
const char* const kStreet[] = {"Larkfield Street", "Commerce Plaza", "Harbour Road", "Mill Lane",
                               "Station Approach", "King's Parade",  "Elm Avenue",   "Quayside"};
// Products cycle through these 25 categories by p % 25, so product 25 repeats the category of
// product 0.
const char* const kCategory[] = {"Television", "Amplifier",  "Speaker",    "Cable",   "Projector",
                                 "Receiver",   "Microphone", "Headphones", "Mixer",   "Turntable",
                                 "Camera",     "Monitor",    "Tripod",     "Battery", "Charger",
                                 "Router",     "Switch",     "Keyboard",   "Mouse",   "Printer",
                                 "Scanner",    "Lamp",       "Adapter",    "Remote",  "Antenna"};
const char* const kMemo[] = {"Call customer about delivery",
                             "Check stock level",
                             "Send invoice copy",
                             "Confirm address",
                             "Chase payment",
                             "Book courier"};

// A failed statement ends the process before the commit, so the transaction is never committed.
void must(QSqlQuery& q)
{
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

// Builds an insert with each column quoted in brackets and a placeholder of the same name. For
// example, table T with columns a and b gives "insert into T ([a], [b]) values (:a, :b)". A failed
// prepare ends the process.
QSqlQuery prepared(QSqlDatabase db, const QString& table, const QStringList& columns)
{
    QStringList holders;
    QStringList quotedColumns;
    for (const QString& c : columns) {
        holders << ':' + c;
        quotedColumns << '[' + c + ']';
    }
    QSqlQuery q(db);
    if (!q.prepare("insert into " + table + " (" + quotedColumns.join(", ") + ") values (" +
                   holders.join(", ") + ")")) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
    return q;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_bench_db <program dir> <orders>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const int orders = QString::fromLatin1(argv[2]).toInt();
    QDir().mkpath(dir);
    qputenv("PELLOMAR_PROGRAM_DIR", QFile::encodeName(dir));
    // The old file is removed so Connect starts from an empty database. The ids bound below assume
    // rows are numbered 1, 2, ... in the order they are inserted.
    QFile::remove(ProgramDir::file(ProgramFiles::Database));
    {
        // A settings file of a user who has set up: no tutorial, tips or first-start handling.
        QFile settings(ProgramDir::file(ProgramFiles::Settings));
        // The result of open is not checked here; the write goes nowhere if it fails.
        settings.open(QIODevice::WriteOnly);
        settings.write("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nFirstRun=0\r\nName=Bench\r\n"
                       "Company=Bench Ltd\r\nWeeklyCheck=0\r\nRegisterAct=0\r\n");
    }
    TdmOrders module;
    if (!module.Connect()) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(module.databaseFile()));
        return 1;
    }
    QSqlDatabase db = module.dbOrders();
    // Every insert runs in this one transaction, which is committed only at the end.
    db.transaction();
    Random rnd(20261212);
    // A fixed day, so the dates derived from it are also the same on every run.
    const TDateTime today = EncodeDate(2026, 12, 1);

    // Every column except the first listed is bound, so the first gets no value from this tool.
    QStringList customerColumns = Schema::columns(QStringLiteral("Customers"));
    customerColumns.removeFirst();
    QSqlQuery customer = prepared(db, "Customers", customerColumns);
    // Gives at least one customer, so below(customers) never gets zero. For example, 10 orders
    // give 3 customers and 2 orders give 1.
    const int customers = qMax(1, orders / 3);
    for (int c = 0; c < customers; ++c) {
        const QString first = rnd.pick(kFirst), last = rnd.pick(kLast);
        // One draw sets the city, region and country together, so they always match.
        const int place = rnd.below(8);
        const QString company = QString::fromLatin1(rnd.pick(kCompanyWord)) + ' ' + rnd.pick(kCompanyKind);
        const QString street = QString::number(1 + rnd.below(400)) + ' ' + rnd.pick(kStreet);
        const QString phone = QStringLiteral("0%1 %2 %3")
                                  .arg(20 + rnd.below(80))
                                  .arg(1000 + rnd.below(9000))
                                  .arg(1000 + rnd.below(9000));
        auto set = [&](const char* column, const QVariant& v) {
            customer.bindValue(':' + QString::fromLatin1(column), v);
        };
        // The query is reused for each customer, so every column is first given empty text. Any
        // column not set below then gets that empty text rather than a value left from the
        // previous customer.
        for (const QString& col : customerColumns)
            customer.bindValue(':' + col, QString(""));
        set("FullName", "Mr. " + first + ' ' + last + ' ' + QString::number(c));
        set("Salutation", first);
        set("CompanyName", company);
        set("EmailAddress", (first + '.' + last).toLower() + "@example.com");
        set("FirstName", first);
        set("LastName", last);
        set("Title", "Mr.");
        set("Address1", street);
        set("Address2", "Unit " + QString::number(1 + rnd.below(40)));
        set("Address3", "Business Park");
        set("City", kCity[place]);
        set("PostalCode", QString::number(10000 + rnd.below(89999)));
        set("Region", kRegion[place]);
        set("Country", kCountry[place]);
        set("InvoiceAddress1", street);
        set("InvoiceAddress2", "Accounts Department");
        set("InvoiceCity", kCity[place]);
        set("InvoicePostalCode", QString::number(10000 + rnd.below(89999)));
        set("InvoiceRegion", kRegion[place]);
        set("InvoiceCountry", kCountry[place]);
        set("Notes", "Prefers e-mail. Deliveries to the rear entrance before noon, please.");
        set("CreationDate", today - rnd.below(900));
        set("EditDate", today - rnd.below(100));
        set("WebSite", "www." + company.section(' ', 0, 0).toLower() + ".example.com");
        set("Valid", 1);
        set("RowVersion", 0); // a number column: the server refuses the empty text the others start as
        set("WorkPhone", phone);
        set("WorkExtension", QString::number(100 + rnd.below(900)));
        set("HomePhone", phone);
        set("MobilePhone", phone);
        set("FaxNumber", phone);
        // must runs the statement with the values currently bound.
        must(customer);
    }

    QSqlQuery product =
        prepared(db, "Products", {"ProductCategory", "ProductModel", "Price", "DefaultStateID"});
    QVector<double> prices;
    for (int p = 0; p < 500; ++p) {
        // Whole cents from 100 to 99999, i.e. prices from 1.00 to 999.99. They are kept so that
        // items can copy their product's price.
        prices.append((100 + rnd.below(99900)) / 100.0);
        product.bindValue(":ProductCategory", QString::fromLatin1(kCategory[p % 25]));
        // For example, p = 0 in category "Television" gives "TEL-100", and p = 25 gives "TEL-125".
        product.bindValue(":ProductModel", QStringLiteral("%1-%2")
                                               .arg(QString::fromLatin1(kCategory[p % 25]).left(3).toUpper())
                                               .arg(100 + p));
        product.bindValue(":Price", prices.last());
        product.bindValue(":DefaultStateID", 0);
        must(product);
    }

    QStringList stateColumns = Schema::columns(QStringLiteral("States"));
    stateColumns.removeFirst();
    QSqlQuery state = prepared(db, "States", stateColumns);
    int stateId = 0;
    // Inserts one States row and returns its id, counted from 1 under the numbering rule above. It
    // is called once per order and once per item.
    auto addState = [&] {
        const QVector<TPresetStage> stages = PresetStages(rnd.below(3));
        // done is how many leading stages count as completed, from 0 to all of them. For example,
        // with five stages and done = 2, stages 1 and 2 are ticked and dated today-10 and today-9.
        const int done = rnd.below(int(stages.size()) + 1);
        // Clears every column to null, so a preset with fewer stages leaves no stage values from
        // the previous row.
        for (const QString& col : stateColumns)
            state.bindValue(':' + col, QVariant());
        state.bindValue(":EntryKey", QString(""));
        for (int s = 0; s < stages.size(); ++s) {
            const QString n = "State" + QString::number(s + 1);
            state.bindValue(':' + n + "Text", stages[s].Text);
            state.bindValue(':' + n + "Completed", s < done ? 1 : 0);
            state.bindValue(':' + n + "EmailText", stages[s].EmailText);
            state.bindValue(':' + n + "EmailPrompt", stages[s].EmailPrompt ? 1 : 0);
            state.bindValue(':' + n + "Emailed", s < done ? 1 : 0);
            state.bindValue(':' + n + "EmailedDate", s < done ? today - 10 + s : 0.0);
            state.bindValue(':' + n + "CompletedDate", s < done ? today - 10 + s : 0.0);
        }
        must(state);
        return ++stateId;
    };

    QSqlQuery order =
        prepared(db, "Brevanta",
                 {"CustomerID", "OrderCreationDate", "OrderCompletionDate", "CustomerOrderNo",
                  "InternalOrderNo", "MasterStatesID", "OrderCompleted", "OrderDueDate", "OrderAckDate",
                  "OrderAcknowledged", "ItemsCount", "OrderInvoiced", "OrderInvoicedDate", "OrderPaid",
                  "OrderPaidDate", "PackingAndCarriage", "DeliveryCourier", "TrackingNumber", "OrderNotes"});
    QSqlQuery item = prepared(db, "OrderItems", {"BrevantaID", "ProductID", "Quantity", "Price", "StatesID"});
    QSqlQuery memo = prepared(
        db, "Tasks", {"OrderID", "TaskShort", "TaskLong", "Completed", "CreatedDate", "CompletedDate"});
    // Order o is assumed to get id o; the items and memos use it directly as their order id.
    for (int o = 1; o <= orders; ++o) {
        // Up to 729 whole days before today, plus a fraction of a day drawn from 86400 one-second
        // steps for the time of day.
        const TDateTime created = today - rnd.below(730) + rnd.below(86400) / 86400.0;
        const bool completed = rnd.below(3) == 0;
        const bool invoiced = rnd.below(2) == 0;
        // An order is paid only if it is invoiced, so about a quarter of all orders are paid.
        const bool paid = invoiced && rnd.below(2) == 0;
        order.bindValue(":CustomerID", 1 + rnd.below(customers));
        order.bindValue(":OrderCreationDate", created);
        order.bindValue(":OrderCompletionDate", completed ? created + 20 : 0.0);
        // For example, o = 7 gives 2024 + 7 % 3 = 2025, so "PO-2025-7".
        order.bindValue(":CustomerOrderNo", QStringLiteral("PO-%1-%2").arg(2024 + o % 3).arg(o));
        // Zero-padded to five digits, so o = 42 gives "W00042". Numbers above 99999 just grow
        // wider.
        order.bindValue(":InternalOrderNo", QStringLiteral("W%1").arg(o, 5, 10, QLatin1Char('0')));
        // addState runs while the order's values are being bound, so the order's States row is
        // inserted before the order itself.
        order.bindValue(":MasterStatesID", addState());
        order.bindValue(":OrderCompleted", completed ? 1 : 0);
        order.bindValue(":OrderDueDate", created + 14 + rnd.below(30));
        order.bindValue(":OrderAckDate", created + 1);
        order.bindValue(":OrderAcknowledged", 1);
        // Matches the three items inserted in the loop below.
        order.bindValue(":ItemsCount", 3);
        order.bindValue(":OrderInvoiced", invoiced ? 1 : 0);
        order.bindValue(":OrderInvoicedDate", invoiced ? created + 3 : 0.0);
        order.bindValue(":OrderPaid", paid ? 1 : 0);
        order.bindValue(":OrderPaidDate", paid ? created + 30 : 0.0);
        // From 0.00 to 49.99.
        order.bindValue(":PackingAndCarriage", rnd.below(5000) / 100.0);
        order.bindValue(":DeliveryCourier", rnd.below(2) ? "Parcel Express" : "Overnight Freight");
        order.bindValue(":TrackingNumber", QStringLiteral("TRK%1").arg(rnd.next()));
        order.bindValue(":OrderNotes", "Deliver in one shipment; call ahead.\r\nInvoice to accounts.");
        must(order);
        for (int i = 0; i < 3; ++i) {
            const int p = rnd.below(500);
            item.bindValue(":BrevantaID", o);
            item.bindValue(":ProductID", p + 1);
            item.bindValue(":Quantity", 1 + rnd.below(20));
            // The item copies the price of the product it refers to, so item and product prices
            // agree.
            item.bindValue(":Price", prices[p]);
            item.bindValue(":StatesID", addState());
            must(item);
        }
        for (int t = 0; t < 2; ++t) {
            const bool memoDone = rnd.below(2) == 0;
            memo.bindValue(":OrderID", o);
            memo.bindValue(":TaskShort", QString::fromLatin1(rnd.pick(kMemo)));
            memo.bindValue(":TaskLong", QString(""));
            memo.bindValue(":Completed", memoDone ? 1 : 0);
            memo.bindValue(":CreatedDate", created + t);
            // A memo that is not done gets 0.0 as its completion date, the same as the order dates
            // above.
            memo.bindValue(":CompletedDate", memoDone ? created + t + 2 : 0.0);
            must(memo);
        }
    }
    // Nothing is stored unless this commit succeeds.
    if (!db.commit()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    return 0;
}
