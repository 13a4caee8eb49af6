#pragma once

#include "reports/uBandReport.h"

#include <QImage>
#include <QObject>
#include <QStringList>

class QWidget;
class TOrder;
class TOrderItem;
struct TSettings;

// The composed lines of the order printout.
QString RegionLine(const QString& region, const QString& postalCode);
QString SenderAddressLine1(const TSettings& settings);
QString SenderAddressLine2(const TSettings& settings);
QString SenderContacts(const TSettings& settings);
// Company, three address lines, city, region line, country: the invoice fields when any is filled,
// else the delivery address.
QStringList InvoiceBlock(const TOrder& order);
QStringList DeliveryBlock(const TOrder& order);
QString QuantityText(const TOrderItem& item);
QString ItemValueText(const TOrderItem& item, const QString& currencySymbol, bool prices);
// The title as it fits the title picture (356 x 40, heavy 20 points), shortened with dots when too
// wide; measured at 96 dpi as the picture is.
QString FittedReportTitle(const QString& title);

// The one-order document (packing list): built from an order and the settings, then previewed,
// printed or exported.
class TfrmReportOrderDetails : public QObject
{
    Q_OBJECT
public:
    explicit TfrmReportOrderDetails(const TSettings& settings, QObject* parent = nullptr);
    QString caption() const { return QStringLiteral("Pellomar Brevanta Lite: Order Printout"); }

    void SetOrder(const TOrder* order) { m_order = order; }
    const TOrder* Order() const { return m_order; }
    // The report of the order with the settings as they are now.
    TBandReport BuildReport();
    int ItemCounter = 0;

private:
    // Feeds the detail bands: false once the counter has passed the last item.
    bool NextDetail(TBand& band, bool prices);

    const TSettings& m_settings;
    const TOrder* m_order = nullptr;
    QImage m_logo;
};
