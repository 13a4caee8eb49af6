/*
 * Builds the shared inputs of the report tests: sender settings, an order whose lines and total
 * follow from one count, and a logo image drawn in memory. Each function returns a new object on
 * every call, so a test can change its copy without affecting another test.
 */
#pragma once

#include "core/DateTimeUtils.h"
#include "core/Settings.h"
#include "orders/uClasses.h"

#include <QImage>
#include <QPainter>
#include <memory>

// The sender of the sample documents.
inline TSettings sampleSettings()
{
    // Every sender field is filled, fax included, so a test that clears one field can see its line
    // change.
    TSettings s;
    s.Name = QStringLiteral("Anna Field");
    s.Company = QStringLiteral("Field Electronics Ltd");
    s.CompanyAddress1 = QStringLiteral("Unit 4, Riverside Park");
    s.CompanyAddress2 = QStringLiteral("Mill Lane");
    s.CompanyCity = QStringLiteral("Guildford");
    s.CompanyRegion = QStringLiteral("Surrey");
    s.CompanyPostcode = QStringLiteral("GU1 1AA");
    s.CompanyCountry = QStringLiteral("United Kingdom");
    s.CompanyTel = QStringLiteral("01632 960000");
    s.CompanyFax = QStringLiteral("01632 960001");
    return s;
}

// An order to Big Import Co. with `items` lines: "Television", "Model n", n+2 units at 19.99 * n.
inline std::unique_ptr<TOrder> sampleOrder(int items)
{
    // The order number and customer fields are fixed; only the item lines depend on the count.
    auto o = std::make_unique<TOrder>();
    o->OrderID = 7;
    o->EditCustomer().CompanyName = QStringLiteral("Big Import Co.");
    o->EditCustomer().FullName = QStringLiteral("Mr. Graham Whitcombe");
    o->EditCustomer().WorkPhone = QStringLiteral("020 7946 0123");
    o->EditCustomer().Address1 = QStringLiteral("12 Harbour Road");
    o->EditCustomer().Address2 = QStringLiteral("Dock Estate");
    o->EditCustomer().City = QStringLiteral("Southampton");
    o->EditCustomer().Region = QStringLiteral("Hampshire");
    o->EditCustomer().PostalCode = QStringLiteral("SO14 3AB");
    o->EditCustomer().Country = QStringLiteral("United Kingdom");
    o->CustomerOrderNo = QStringLiteral("P-2004-345");
    o->InternalOrderNo = QStringLiteral("W1021");
    o->DeliveryCourier = QStringLiteral("Parcel Express");
    o->TrackingNumber = QStringLiteral("PX 4471 9920 GB");
    // Line n has n+2 units at 19.99*n. For two items that gives 3 x 19.99 = 59.97 and 4 x 39.98 =
    // 159.92, an order value of 219.89. A count of 0 or less adds no lines.
    for (int i = 1; i <= items; ++i) {
        TOrderItem* item = o->AddItem();
        item->ProductCategory = QStringLiteral("Television");
        item->ProductModel = QStringLiteral("Model %1").arg(i);
        item->Quantity = i + 2;
        item->Price = 19.99 * i;
        item->LineValue = item->Quantity * item->Price;
        // The order value is accumulated here from the line values, so the fixture sets it
        // together with the lines.
        o->OrderValue += item->LineValue;
    }
    return o;
}

// A logo with fine lines and small text, larger than its 200 x 100 box, so blur would show.
inline QImage sampleLogo()
{
    QImage logo(400, 200, QImage::Format_ARGB32);
    // The white fill comes first because a newly created QImage holds undefined pixel data.
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1F, 0x3F, 0xA0), 6));
    p.setBrush(QColor(0xE3, 0xA3, 0x3B));
    p.drawEllipse(QRectF(16, 40, 120, 120));
    p.setPen(QPen(QColor(0x1F, 0x3F, 0xA0), 2));
    // Eight 2-pixel strokes 12 pixels apart, at x = 32 to 116, lie inside the ellipse that spans x
    // 16 to 136.
    for (int i = 0; i < 8; ++i)
        p.drawLine(QPointF(32 + i * 12, 60), QPointF(32 + i * 12, 140));
    QFont font(QStringLiteral("DejaVu Sans"));
    // The size is set in pixels, so the text size does not depend on the screen's DPI.
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(150, 50, 246, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("FIELD"));
    font.setPixelSize(22);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(150, 100, 246, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Electronics Ltd"));
    return logo;
}
