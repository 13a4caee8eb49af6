/*
 * Converts between the program's day-count date-times (whole days since 1899-12-30, with the time
 * of day as the fraction) and Qt's date types. It also formats dates, numbers and amounts from one
 * process-wide set of regional values. A TRegional is built from a QLocale by turning Qt's
 * patterns into the program's own letters, or from fixed English values. Regional::set replaces
 * the shared copy that the one-argument formatters read. TDateTimeFormat compiles a pattern into
 * tokens once, sizes a worst-case buffer from them, and then writes each value's UTF-8 text into
 * that buffer.
 */
#include "core/DateTimeUtils.h"

#include <algorithm>

#include <QLocale>
#include <cmath>
#include <cstring>

namespace {

// 1899-12-30; a constant expression, so it is right even while other globals are being set up.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019);
// When non-zero, Now (and so Date) returns this instead of the clock; SetNowOverride(0) restores
// the clock.
TDateTime g_nowOverride = 0;

// Built from the system locale on first use rather than at start-up; Regional::set overwrites it
// in place, so a reference from Regional::current sees later changes.
TRegional& regionalStore()
{
    static TRegional value = TRegional::fromSystem();
    return value;
}

// Qt's date/time patterns to ours: months are m, minutes are n.
QString convertQtPattern(const QString& qt)
{
    QString out;
    // Walks the pattern in runs of one repeated letter and maps each run, and quoted text becomes
    // double-quoted text that compile reads as literal: "h:mm AP" becomes "h:nn am/pm", keeping
    // one hour digit, turning Qt's minutes into nn and taking AP as one run.
    for (int i = 0; i < qt.size();) {
        const QChar c = qt[i];
        int run = 1;
        while (i + run < qt.size() && qt[i + run] == c)
            ++run;
        if (c == '\'') {
            const int end = qt.indexOf('\'', i + 1);
            const int stop = end < 0 ? qt.size() : end + 1;
            out += '"' + qt.mid(i + 1, stop - i - 2) + '"';
            i = stop;
            continue;
        }
        QString piece;
        switch (c.unicode()) {
        case 'M':
            piece = QString(qMin(run, 4), 'm');
            break;
        case 'm':
            piece = QString(qMin(run, 2), 'n');
            break;
        case 'H':
        case 'h':
            piece = QString(qMin(run, 2), 'h');
            break;
        case 'd':
            piece = QString(qMin(run, 4), 'd');
            break;
        case 'y':
            piece = run >= 4 ? QStringLiteral("yyyy") : QStringLiteral("yy");
            break;
        case 's':
            piece = QString(qMin(run, 2), 's');
            break;
        case 'a':
        case 'A':
            piece = QStringLiteral("am/pm");
            // A or AP both give one am/pm; when the next letter is p the two are consumed
            // together, otherwise the counted run is.
            run = (i + 1 < qt.size() && qt[i + 1].toLower() == 'p') ? 2 : run;
            break;
        case 't':
            // Time-zone letters are dropped; the space left beside them goes with trimmed at the
            // end.
            piece = QString();
            break;
        default:
            piece = QString(run, c);
            break;
        }
        out += piece;
        i += run;
    }
    return out.trimmed();
}

} // namespace

TRegional TRegional::fromSystem()
{
    return fromLocale(QLocale::system());
}

TRegional TRegional::fromLocale(const QLocale& loc)
{
    // Starts from the English values, so day and month names, and any pattern the locale does not
    // supply, stay English.
    TRegional r = english();
    r.CurrencySymbol = loc.currencySymbol(QLocale::CurrencySymbol);
    if (r.CurrencySymbol.isEmpty())
        r.CurrencySymbol = QStringLiteral("$");
    // The symbol's place and spacing, read off the locale's own amount; the C locale (no language set)
    // keeps the English "$1.00".
    const QString marker = QStringLiteral("\x01");
    // The symbol is swapped for a one-character marker so its place can be found: for an amount
    // "1,00 X" with X the marker, digitAt is 0 and symbolAt 5, so the symbol goes after and the
    // space between makes it spaced.
    const QString amount = loc.toCurrencyString(1.0, marker);
    const int symbolAt = amount.indexOf(marker);
    const int digitAt = amount.indexOf(loc.toString(1));
    if (loc.language() != QLocale::C && symbolAt >= 0 && digitAt >= 0) {
        r.CurrencyAfter = symbolAt > digitAt;
        const QString between = r.CurrencyAfter ? amount.mid(digitAt, symbolAt - digitAt)
                                                : amount.mid(symbolAt + 1, digitAt - symbolAt - 1);
        r.CurrencySpaced = std::any_of(between.begin(), between.end(), [](QChar c) { return c.isSpace(); });
    }
    // Numeric dates in the locale's order; long dates in the program's language, whose words surround them.
    const bool english = loc.language() == QLocale::English;
    r.ShortDateFormat = convertQtPattern(loc.dateFormat(QLocale::ShortFormat));
    if (english)
        r.LongDateFormat = convertQtPattern(loc.dateFormat(QLocale::LongFormat));
    r.ShortTimeFormat = convertQtPattern(loc.timeFormat(QLocale::ShortFormat));
    r.LongTimeFormat = convertQtPattern(loc.timeFormat(QLocale::LongFormat));
    const QString group = loc.groupSeparator();
    const QString decimal = loc.decimalPoint();
    // Only the first character of each separator is kept; an empty one falls back to the English
    // comma or point.
    r.ThousandSeparator = group.isEmpty() ? QChar(',') : group[0];
    r.DecimalSeparator = decimal.isEmpty() ? QChar('.') : decimal[0];
    // A short form that spells the month out is no numeric date: the English one stands in.
    if (r.ShortDateFormat.isEmpty() || r.ShortDateFormat.contains(QLatin1String("mmm")))
        r.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    if (r.LongDateFormat.isEmpty())
        r.LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    if (r.ShortTimeFormat.isEmpty())
        r.ShortTimeFormat = QStringLiteral("hh:nn");
    if (r.LongTimeFormat.isEmpty())
        r.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return r;
}

TRegional TRegional::english()
{
    TRegional r;
    r.CurrencySymbol = QStringLiteral("$");
    r.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    r.LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    r.ShortTimeFormat = QStringLiteral("hh:nn");
    r.LongTimeFormat = QStringLiteral("hh:nn:ss");
    r.ShortMonthNames =
        QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    r.LongMonthNames = QStringList{"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    r.ShortDayNames = QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    r.LongDayNames =
        QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return r;
}

TRegional TRegional::forFiles()
{
    TRegional r = english();
    r.ShortDateFormat = QStringLiteral("d mmm yyyy");
    r.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return r;
}

namespace Regional {
const TRegional& current()
{
    return regionalStore();
}
void set(const TRegional& regional)
{
    // TDateTimeFormat objects built earlier keep the names and patterns they compiled with.
    regionalStore() = regional;
}
} // namespace Regional

TDateTime DateTimeFromQt(const QDateTime& dt)
{
    // Whole days from the epoch to the date plus milliseconds since midnight over 86,400,000: noon
    // on the day after the epoch gives 1 + 0.5 = 1.5.
    const qint64 days = kEpoch.daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction still counts forward from the day (as in the day-count model).
    return days >= 0 ? days + fraction : days - fraction;
}

namespace {
// The calendar day and the clock time a value holds, without a time zone in between.
void SplitDateTime(TDateTime value, QDate& date, QTime& time)
{
    // trunc goes toward zero so the whole part picks the day, and fabs takes the fraction as a
    // forward offset, matching DateTimeFromQt: -1.25 gives the day before the epoch at 06:00.
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    qint64 ms = qRound64(fraction * 86400000.0);
    // Rounding a fraction just under 1 can reach a full day; holding it at the last millisecond
    // keeps the time valid and the date unchanged.
    if (ms >= 86400000)
        ms = 86399999;
    date = kEpoch.addDays(static_cast<qint64>(whole));
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}
} // namespace

QDateTime DateTimeToQt(TDateTime value)
{
    QDate date;
    QTime time;
    SplitDateTime(value, date, time);
    return QDateTime(date, time);
}

TDateTime EncodeDate(int year, int month, int day)
{
    // An invalid date makes QDate::daysTo return 0, the value that means not set.
    return double(kEpoch.daysTo(QDate(year, month, day)));
}

TDateTime Now()
{
    if (g_nowOverride != 0)
        return g_nowOverride;
    return DateTimeFromQt(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return std::trunc(Now());
}

int WholeDays(TDateTime value)
{
    return int(std::trunc(value));
}

void SetNowOverride(TDateTime value)
{
    g_nowOverride = value;
}

namespace {
// Nested patterns ("ddddd", "tt") that name each other end here instead of recursing for ever.
constexpr int kMaxNesting = 4;

// The most characters writeNumber puts down for an int.
constexpr int kNumberSize = 11;

char* writeNumber(char* to, int number, int width)
{
    // Digits are gathered least significant first and copied out reversed after the zero padding:
    // 7 at width 2 writes "07", 123 at width 2 writes "123". Negating in unsigned arithmetic also
    // covers the smallest int, whose sign and ten digits fill the 11 bytes.
    char digits[kNumberSize];
    int n = 0;
    const bool negative = number < 0;
    unsigned rest = negative ? 0u - unsigned(number) : unsigned(number);
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (negative)
        digits[n++] = '-';
    for (int pad = n; pad < width; ++pad)
        *to++ = '0';
    while (n)
        *to++ = digits[--n];
    return to;
}

char* writeBytes(char* to, const QByteArray& bytes)
{
    std::memcpy(to, bytes.constData(), size_t(bytes.size()));
    return to + bytes.size();
}

// A name by its position; none for a position out of range (an invalid date).
char* writeName(char* to, const QVector<QByteArray>& names, int at)
{
    return at >= 0 && at < names.size() ? writeBytes(to, names[at]) : to;
}
} // namespace

TDateTimeFormat::TDateTimeFormat(const QString& format) : TDateTimeFormat(format, Regional::current()) {}

TDateTimeFormat::TDateTimeFormat(const QString& format, const TRegional& regional)
{
    compile(format, regional, 0);
    // The buffer size sums each token's worst case in UTF-8 bytes: its texts, its longest name,
    // and the wider of its padding width and a full int.
    for (const Token& token : m_tokens) {
        qsizetype longest = 0;
        for (const QByteArray& name : token.names)
            longest = qMax(longest, name.size());
        m_maxSize += token.text.size() + token.other.size() + longest + qMax(token.width, kNumberSize);
    }
}

// A nested pattern's tokens take its place; it starts afresh, as a pattern of its own.
void TDateTimeFormat::compile(const QString& format, const TRegional& r, int depth)
{
    // Adjacent literal text merges into one token, so quoted parts and separators beside each
    // other are one copy at write time.
    auto literal = [&](const QString& text) {
        if (!m_tokens.isEmpty() && m_tokens.last().kind == Token::Literal)
            m_tokens.last().text += text.toUtf8();
        else {
            Token t;
            t.text = text.toUtf8();
            m_tokens.append(t);
        }
    };
    auto names = [](const QStringList& list) {
        QVector<QByteArray> bytes;
        for (const QString& name : list)
            bytes.append(name.toUtf8());
        return bytes;
    };
    auto add = [&](Token::Kind kind, int width = 0) {
        Token t;
        t.kind = kind;
        t.width = width;
        m_tokens.append(t);
        return &m_tokens.last();
    };
    auto nested = [&](const QString& pattern) {
        // Past the nesting limit the pattern is dropped and writes nothing.
        if (depth < kMaxNesting)
            compile(pattern, r, depth + 1);
    };
    // Set by an hour and cleared by any field but not by literals, so in "hh:mm" the colon leaves
    // it set and mm is minutes, while "mm/dd" gives the month.
    bool lastWasHour = false;
    const QString lower = format.toLower();
    for (int i = 0; i < format.size();) {
        const QChar c = lower[i];
        // Text in either kind of quote, up to the matching one, is copied as it stands; with no
        // closing quote the rest of the pattern is literal.
        if (c == '"' || c == '\'') {
            const int end = format.indexOf(format[i], i + 1);
            const int stop = end < 0 ? format.size() : end;
            literal(format.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // The marker keeps its written case: "AM/PM" writes AM or PM, "am/pm" writes am or pm.
        if (lower.mid(i, 5) == QLatin1String("am/pm")) {
            Token* t = add(Token::AmPm);
            t->text = format.mid(i, 2).toUtf8();
            t->other = format.mid(i + 3, 2).toUtf8();
            i += 5;
            continue;
        }
        // Letters are read case-insensitively and the run length picks the form: d or dd the day
        // number, ddd or dddd the short or long weekday, ddddd the short date pattern, longer runs
        // the long one.
        int run = 1;
        while (i + run < format.size() && lower[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'd':
            if (run <= 2)
                add(Token::Day, run);
            else if (run <= 4)
                add(Token::DayName)->names = names(run == 3 ? r.ShortDayNames : r.LongDayNames);
            else
                nested(run == 5 ? r.ShortDateFormat : r.LongDateFormat);
            lastWasHour = false;
            break;
        case 'm':
            if (lastWasHour && run <= 2)
                add(Token::Minute, run);
            else if (run <= 2)
                add(Token::Month, run);
            else
                add(Token::MonthName)->names = names(run == 3 ? r.ShortMonthNames : r.LongMonthNames);
            lastWasHour = false;
            break;
        case 'y':
            // y or yy give the last two digits; three or more give the whole year unpadded.
            add(Token::Year, run <= 2 ? 2 : 0);
            lastWasHour = false;
            break;
        case 'h':
            // The hour is twelve-hour only when an am/pm appears at or after it in the pattern.
            add(Token::Hour, run == 1 ? 1 : 2)->twelveHour = lower.indexOf(QLatin1String("am/pm"), i) >= 0;
            lastWasHour = true;
            break;
        case 'n':
            add(Token::Minute, run == 1 ? 1 : 2);
            lastWasHour = false;
            break;
        case 's':
            add(Token::Second, run == 1 ? 1 : 2);
            lastWasHour = false;
            break;
        case 't':
            nested(run == 1 ? r.ShortTimeFormat : r.LongTimeFormat);
            lastWasHour = false;
            break;
        default:
            literal(format.mid(i, run));
            break;
        }
        i += run;
    }
}

char* TDateTimeFormat::write(char* to, TDateTime value) const
{
    QDate d;
    QTime t;
    SplitDateTime(value, d, t);
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    for (const Token& token : m_tokens) {
        switch (token.kind) {
        case Token::Literal:
            to = writeBytes(to, token.text);
            break;
        case Token::Day:
            to = writeNumber(to, day, token.width);
            break;
        case Token::DayName:
            // dayOfWeek counts Monday as 1 and Sunday as 7; % 7 turns Sunday into 0 to match the
            // Sunday-first lists.
            to = writeName(to, token.names, d.dayOfWeek() % 7);
            break;
        case Token::Month:
            to = writeNumber(to, month, token.width);
            break;
        case Token::MonthName:
            // An invalid date yields month 0, so the index is -1 and writeName writes nothing.
            to = writeName(to, token.names, month - 1);
            break;
        case Token::Year:
            to = writeNumber(to, token.width == 2 ? year % 100 : year, token.width);
            break;
        case Token::Hour: {
            int hour = t.hour();
            if (token.twelveHour) {
                // Midnight and noon both show as 12; hour 13 shows as 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            to = writeNumber(to, hour, token.width);
            break;
        }
        case Token::Minute:
            to = writeNumber(to, t.minute(), token.width);
            break;
        case Token::Second:
            to = writeNumber(to, t.second(), token.width);
            break;
        case Token::AmPm:
            to = writeBytes(to, t.hour() < 12 ? token.text : token.other);
            break;
        }
    }
    return to;
}

QString TDateTimeFormat::format(TDateTime value) const
{
    // The buffer is sized by m_maxSize and left uncleared; write returns its end, and only the
    // bytes up to there are decoded.
    QByteArray out(m_maxSize, Qt::Uninitialized);
    return QString::fromUtf8(out.constData(), write(out.data(), value) - out.constData());
}

QString FormatDateTime(const QString& format, TDateTime value)
{
    return TDateTimeFormat(format).format(value);
}

QString FormatDateTime(const QString& format, TDateTime value, const TRegional& regional)
{
    return TDateTimeFormat(format, regional).format(value);
}

QString FormatFloat(const QString& format, double value)
{
    return FormatFloat(format, value, Regional::current());
}

QString FormatFloat(const QString& format, double value, const TRegional& r)
{
    // Splits the pattern at the first point: 0s after it are required decimals, #s optional ones,
    // 0s before it a minimum digit count, and any comma turns on grouping. "#,##0.00" with 1234.5
    // gives digits 1234.50, grouped 1,234 and the result 1,234.50 in the regional separators.
    const int point = format.indexOf('.');
    const QString intPart = point < 0 ? format : format.left(point);
    const QString fracPart = point < 0 ? QString() : format.mid(point + 1);
    const int decimals = fracPart.count('0');
    const int optionalDecimals = fracPart.count('#');
    const int minIntDigits = intPart.count('0');
    const bool grouping = intPart.contains(',');

    // Round half away from zero on the decimal representation.
    const double scale = std::pow(10.0, decimals + optionalDecimals);
    // Rounds the absolute value and adds the sign back at the end; the 1e-9 lifts a value stored
    // just below a half, such as 2.675 × 100, over it.
    const double rounded = std::round(std::fabs(value) * scale + 1e-9) / scale;
    QString digits = QString::number(rounded, 'f', decimals + optionalDecimals);
    QString whole = digits.section('.', 0, 0);
    QString frac = digits.section('.', 1, 1);
    // Optional decimals lose their trailing zeros: "0.##" with 1.5 gives 1.50, then 1.5.
    while (frac.size() > decimals && frac.endsWith('0'))
        frac.chop(1);
    // A lone zero whole part is left out when the pattern asks for no integer digit: "#.00" with
    // 0.5 gives .50.
    if (whole == QLatin1String("0") && minIntDigits == 0)
        whole.clear();
    while (whole.size() < minIntDigits)
        whole.prepend('0');
    if (grouping) {
        QString grouped;
        for (int i = 0; i < whole.size(); ++i) {
            // A separator goes before each digit whose count of digits from there to the end is a
            // multiple of three: 1234567 becomes 1,234,567.
            if (i > 0 && (whole.size() - i) % 3 == 0)
                grouped += r.ThousandSeparator;
            grouped += whole[i];
        }
        whole = grouped;
    }
    QString result = whole;
    if (!frac.isEmpty())
        result += r.DecimalSeparator + frac;
    // A value that rounds to zero gets no minus: -0.001 with "0.00" gives 0.00.
    const bool isZero = rounded == 0.0;
    if (value < 0 && !isZero)
        result.prepend('-');
    return result;
}

QString FormatMoney(double value, const QString& currencySymbol)
{
    return FormatMoney(value, currencySymbol, Regional::current());
}

QString FormatMoney(double value, const QString& currencySymbol, const TRegional& regional)
{
    // An empty symbol takes the regional one; the amount always has grouping and two decimals.
    const QString symbol = currencySymbol.isEmpty() ? regional.CurrencySymbol : currencySymbol;
    const QString number = FormatFloat(QStringLiteral("#,##0.00"), value, regional);
    // A no-break space keeps amount and symbol on one line.
    const QString space = regional.CurrencySpaced ? QStringLiteral("\u00A0") : QString();
    return regional.CurrencyAfter ? number + space + symbol : symbol + space + number;
}
