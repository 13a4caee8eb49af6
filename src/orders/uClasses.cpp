/*
 * Holds the in-memory order model: orders own their items, each order and item builds its process
 * chart on first request, and orders of one customer share one customer record until one of them
 * is edited. A member-pointer table maps the 24 customer detail columns to their fields by index,
 * and FreeAllItems deletes a list of orders while reporting null entries and failed deletes.
 */
#include "orders/uClasses.h"

#include "charts/uStateCharts.h"
#include "core/uPellomarShow.h"

TOrderItem::TOrderItem(TOrder* order) : m_order(order) {}

TOrderItem::~TOrderItem() = default;

TGraphicalStateChart* TOrderItem::Chart() const
{
    // The const_cast lets a const accessor create the chart lazily; the item passes both its order
    // and itself, unlike an order's own chart.
    if (!m_chart)
        m_chart = std::make_unique<TGraphicalStateChart>(m_order, const_cast<TOrderItem*>(this), true);
    return m_chart.get();
}

TOrder::TOrder() = default;

const TOrderCustomer& TOrder::Customer() const
{
    static const TOrderCustomer none;
    // The static empty record keeps the returned reference valid even for an order never given
    // customer columns.
    return m_customer ? *m_customer : none;
}

TOrderCustomer& TOrder::EditCustomer()
{
    // Made when first given columns: in a bulk load only the first order of each customer makes one.
    if (!m_customer)
        m_customer = new TOrderCustomer;
    else
        m_customer.detach();
    return *m_customer;
}

TGraphicalStateChart* TOrder::Chart() const
{
    if (!m_chart)
        m_chart = std::make_unique<TGraphicalStateChart>(const_cast<TOrder*>(this), nullptr, false);
    return m_chart.get();
}

TOrder::~TOrder()
{
    FreeItems();
}

TOrderItem* TOrder::AddItem()
{
    auto* item = new TOrderItem(this);
    Items.append(item);
    return item;
}

void TOrder::FreeItems()
{
    // Items are owned raw pointers, so they are deleted before the list is emptied.
    qDeleteAll(Items);
    Items.clear();
}

TAddOrder::TAddOrder()
{
    Orders.append(new TOrder());
}

TAddOrder::~TAddOrder()
{
    FreeAllItems(Orders);
}

void FreeAllItems(QList<TOrder*>& list)
{
    for (int i = 0; i < list.size(); ++i) {
        // A null entry is reported and skipped rather than deleted, and the loop goes on to the
        // rest.
        if (!list[i]) {
            ShowPlainMessage(QStringLiteral("Nil Pointer Error"));
            continue;
        }
        try {
            delete list[i];
        } catch (...) {
            ShowPlainMessage(QStringLiteral("Error at count ") + QString::number(i + 1));
        }
        // Each slot is nulled even when its delete threw, before the whole list is cleared.
        list[i] = nullptr;
    }
    list.clear();
}

namespace {

struct DetailField
{
    const char* column;
    QString TOrderCustomer::*field;
};

// The index into this table is what CustomerDetails takes; the accessors do no range check, so
// callers must keep it within 0 to count() - 1.
const DetailField kDetails[] = {
    {"Title", &TOrderCustomer::Title},
    {"FirstName", &TOrderCustomer::FirstName},
    {"LastName", &TOrderCustomer::LastName},
    {"Address1", &TOrderCustomer::Address1},
    {"Address2", &TOrderCustomer::Address2},
    {"Address3", &TOrderCustomer::Address3},
    {"City", &TOrderCustomer::City},
    {"Region", &TOrderCustomer::Region},
    {"Country", &TOrderCustomer::Country},
    {"PostalCode", &TOrderCustomer::PostalCode},
    {"WorkPhone", &TOrderCustomer::WorkPhone},
    {"WorkExtension", &TOrderCustomer::WorkExtension},
    {"HomePhone", &TOrderCustomer::HomePhone},
    {"MobilePhone", &TOrderCustomer::MobilePhone},
    {"FaxNumber", &TOrderCustomer::FaxNumber},
    {"WebSite", &TOrderCustomer::WebSite},
    {"Notes", &TOrderCustomer::Notes},
    {"InvoiceAddress1", &TOrderCustomer::InvoiceAddress1},
    {"InvoiceAddress2", &TOrderCustomer::InvoiceAddress2},
    {"InvoiceAddress3", &TOrderCustomer::InvoiceAddress3},
    {"InvoiceCity", &TOrderCustomer::InvoiceCity},
    {"InvoiceRegion", &TOrderCustomer::InvoiceRegion},
    {"InvoiceCountry", &TOrderCustomer::InvoiceCountry},
    {"InvoicePostalCode", &TOrderCustomer::InvoicePostalCode},
};

} // namespace

namespace CustomerDetails {
int count()
{
    // Derived from the array's size, so adding a row to kDetails changes the count with it.
    return int(sizeof kDetails / sizeof kDetails[0]);
}
const char* column(int index)
{
    return kDetails[index].column;
}
QString& field(TOrderCustomer& customer, int index)
{
    return customer.*kDetails[index].field;
}
const QString& field(const TOrderCustomer& customer, int index)
{
    return customer.*kDetails[index].field;
}
} // namespace CustomerDetails

QString ProductName(const QString& category, const QString& model)
{
    // E.g. ("Chair", "X2") gives "Chair, X2" and ("Chair", "") gives "Chair".
    return model.isEmpty() ? category : category + QStringLiteral(", ") + model;
}
