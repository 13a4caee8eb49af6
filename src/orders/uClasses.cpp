#include "orders/uClasses.h"

#include "charts/uStateCharts.h"
#include "core/uPellomarShow.h"

TOrderItem::TOrderItem(TOrder* order) : m_order(order) {}

TOrderItem::~TOrderItem() = default;

TGraphicalStateChart* TOrderItem::Chart() const
{
    if (!m_chart)
        m_chart = std::make_unique<TGraphicalStateChart>(m_order, const_cast<TOrderItem*>(this), true);
    return m_chart.get();
}

TOrder::TOrder() = default;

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
    SearchText.clear();
    return item;
}

void TOrder::FreeItems()
{
    qDeleteAll(Items);
    Items.clear();
    SearchText.clear();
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
        if (!list[i]) {
            ShowPlainMessage(QStringLiteral("Nil Pointer Error"));
            continue;
        }
        try {
            delete list[i];
        } catch (...) {
            ShowPlainMessage(QStringLiteral("Error at count ") + QString::number(i + 1));
        }
        list[i] = nullptr;
    }
    list.clear();
}

namespace {

struct DetailField
{
    const char* column;
    QString TOrder::*field;
};

const DetailField kDetails[] = {
    {"Title", &TOrder::Title},
    {"FirstName", &TOrder::FirstName},
    {"LastName", &TOrder::LastName},
    {"Address1", &TOrder::Address1},
    {"Address2", &TOrder::Address2},
    {"Address3", &TOrder::Address3},
    {"City", &TOrder::City},
    {"Region", &TOrder::Region},
    {"Country", &TOrder::Country},
    {"PostalCode", &TOrder::PostalCode},
    {"WorkPhone", &TOrder::WorkPhone},
    {"WorkExtension", &TOrder::WorkExtension},
    {"HomePhone", &TOrder::HomePhone},
    {"MobilePhone", &TOrder::MobilePhone},
    {"FaxNumber", &TOrder::FaxNumber},
    {"WebSite", &TOrder::WebSite},
    {"Notes", &TOrder::Notes},
    {"InvoiceAddress1", &TOrder::InvoiceAddress1},
    {"InvoiceAddress2", &TOrder::InvoiceAddress2},
    {"InvoiceAddress3", &TOrder::InvoiceAddress3},
    {"InvoiceCity", &TOrder::InvoiceCity},
    {"InvoiceRegion", &TOrder::InvoiceRegion},
    {"InvoiceCountry", &TOrder::InvoiceCountry},
    {"InvoicePostalCode", &TOrder::InvoicePostalCode},
};

} // namespace

namespace CustomerDetails {
int count()
{
    return int(sizeof kDetails / sizeof kDetails[0]);
}
const char* column(int index)
{
    return kDetails[index].column;
}
QString& field(TOrder& order, int index)
{
    return order.*kDetails[index].field;
}
const QString& field(const TOrder& order, int index)
{
    return order.*kDetails[index].field;
}
} // namespace CustomerDetails

QString ProductName(const QString& category, const QString& model)
{
    return model.isEmpty() ? category : category + QStringLiteral(", ") + model;
}
