#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class QLocale;

// Date-times are day counts since 1899-12-30 with the time of day as the fraction; 0 means "not set".
using TDateTime = double;

// Regional values used by the formatting helpers. One place, so tests can pin them.
struct TRegional
{
    QString CurrencySymbol;
    QString ShortDateFormat;                     // in FormatDateTime's patterns, e.g. "dd/mm/yyyy"
    QString LongDateFormat;                      // e.g. "dddd, d mmmm yyyy"
    QString ShortTimeFormat;                     // e.g. "hh:nn"
    QString LongTimeFormat;                      // e.g. "hh:nn:ss"
    QStringList ShortMonthNames, LongMonthNames; // 12 each
    QStringList ShortDayNames, LongDayNames;     // 7 each, Sunday first
    QChar ThousandSeparator = ',';
    QChar DecimalSeparator = '.';
    // Where the locale puts the currency symbol: "$1.00", "1,00 €".
    bool CurrencyAfter = false;
    bool CurrencySpaced = false;

    static TRegional fromSystem();
    // The locale's separators, numeric date order and currency; the names of days and months in English,
    // the language of the program's own words, so a caption reads as one language.
    static TRegional fromLocale(const QLocale& locale);
    static TRegional english(); // fixed values for tests
    // The one format of the files other programs read, whatever the desktop's: dates as
    // "8 Dec 2026 18:01:45", numbers as "1,234.50".
    static TRegional forFiles();
};

namespace Regional {
const TRegional& current();
void set(const TRegional& regional);
} // namespace Regional

TDateTime DateTimeFromQt(const QDateTime& dt);
QDateTime DateTimeToQt(TDateTime value);
TDateTime EncodeDate(int year, int month, int day);
TDateTime Now();
TDateTime Date(); // today at midnight
int WholeDays(TDateTime value);
// Lets tests move "now"; 0 returns to the clock.
void SetNowOverride(TDateTime value);

QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TRegional& regional);

// A FormatDateTime pattern read once, with the regional names of the moment, for many values.
class TDateTimeFormat
{
public:
    explicit TDateTimeFormat(const QString& format);
    TDateTimeFormat(const QString& format, const TRegional& regional);
    QString format(TDateTime value) const;
    // The most bytes write puts down for any value.
    qsizetype maxSize() const { return m_maxSize; }
    // Writes the text as UTF-8 from to on; returns where it ends.
    char* write(char* to, TDateTime value) const;

private:
    struct Token
    {
        enum Kind {
            Literal,
            Day,
            DayName,
            Month,
            MonthName,
            Year,
            Hour,
            Minute,
            Second,
            AmPm
        } kind = Literal;
        int width = 0;             // digits at least; a Year of 2 is its last two digits
        bool twelveHour = false;   // Hour
        QByteArray text, other;    // Literal; AmPm: before noon, after
        QVector<QByteArray> names; // DayName (Sunday first), MonthName
    };
    void compile(const QString& format, const TRegional& regional, int depth);
    QVector<Token> m_tokens;
    qsizetype m_maxSize = 0;
};

QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TRegional& regional);
// The amount as "#,##0.00" with the currency symbol where the locale puts it; an empty symbol is the
// locale's own.
QString FormatMoney(double value, const QString& currencySymbol);
QString FormatMoney(double value, const QString& currencySymbol, const TRegional& regional);
