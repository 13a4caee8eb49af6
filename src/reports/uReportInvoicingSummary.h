#pragma once

#include "core/DateTimeUtils.h"
#include "reports/uBandReport.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QVector>

class TOrder;
struct TSettings;

struct TSalesFigure
{
    int count = 0;
    double value = 0;
};

// The figures of the sales overview, from the orders in memory.
struct TSalesFigures
{
    TSalesFigure total, completed, incomplete, overdue, invoicedUnpaid;
    TDateTime firstDate = 0, lastDate = 0;
    double days = 0;
    double ordersPerMonth = 0, valuePerMonth = 0, ordersPerWeek = 0, valuePerWeek = 0;
};

// An order's value, summed afresh from its items.
double SalesOrderValue(const TOrder& order);
TSalesFigures ComputeSalesFigures(const QList<TOrder*>& orders, TDateTime now);
// "12, $1,234.50"
QString FigureLine(const TSalesFigure& figure, const QString& currencySymbol);
QString PeriodLine(const TSalesFigures& figures);

// Order value per calendar month from the first to the last creation month, split by completion.
struct TMonthValue
{
    int year = 0, month = 0;
    double completed = 0, open = 0;
};
QVector<TMonthValue> MonthlyValues(const QList<TOrder*>& orders);
// The bar chart of the monthly values, stacked, with month labels and a money axis.
void DrawTrendChart(QPainter& painter, const QRectF& rect, const QVector<TMonthValue>& months,
                    const QString& currencySymbol);
// Axis steps: a round step (1, 2 or 5 times a power of ten) giving about `ticks` steps up to max.
double NiceAxisStep(double max, int ticks);

// The one-page sales overview of the loaded orders.
class TfrmReportInvoicingSummary : public QObject
{
    Q_OBJECT
public:
    explicit TfrmReportInvoicingSummary(const TSettings& settings, QObject* parent = nullptr);
    QString caption() const { return QStringLiteral("Pellomar Brevanta Lite: Sales Overview Report"); }
    TBandReport BuildReport(const QList<TOrder*>& orders, TDateTime now);

private:
    const TSettings& m_settings;
    QImage m_logo;
};
