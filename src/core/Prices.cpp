#include "core/Prices.h"

namespace {

struct TSeparators
{
    QChar decimal, group;
    bool spaceGroups = false; // a space of any kind separates thousands ("1 234,50")
    bool hasGroups = true;

    explicit TSeparators(const TRegional& regional)
        : decimal(regional.DecimalSeparator), group(regional.ThousandSeparator)
    {
        // When both separators are the same character, no grouping is recognised, so that
        // character acts only as the decimal separator.
        hasGroups = group != decimal;
        spaceGroups = hasGroups && group.isSpace();
    }
    bool isGroup(QChar c) const { return hasGroups && (c == group || (spaceGroups && c.isSpace())); }
    // The characters a price may hold besides digits.
    bool isMark(QChar c) const { return c == QLatin1Char('.') || c == decimal || isGroup(c); }
};

// The price with the regional separators: groups of three after the first, at most one decimal
// separator, nothing but digits after it. The number as "1234.5" for the C reader.
bool readRegional(const QString& digitsAndMarks, const TSeparators& s, QString* number)
{
    QString whole, fraction;
    // One count of whole digits per group, with a new count started at each group separator;
    // "1.234.567" with '.' for groups gives 1, 3, 3.
    QVector<int> groupSizes{0};
    bool inFraction = false;
    for (const QChar c : digitsAndMarks) {
        if (c.isDigit()) {
            (inFraction ? fraction : whole) += QChar(u'0' + c.digitValue());
            if (!inFraction)
                ++groupSizes.last();
        } else if (c == s.decimal && !inFraction) {
            inFraction = true;
        } else if (s.isGroup(c) && !inFraction) {
            groupSizes.append(0);
        } else {
            return false;
        }
    }
    // Groups are checked only when a separator appeared: the first may hold 1 to 3 digits and
    // every later one exactly 3, so "12.34" fails where '.' groups.
    if (groupSizes.size() > 1) {
        if (groupSizes.first() < 1 || groupSizes.first() > 3)
            return false;
        for (int i = 1; i < groupSizes.size(); ++i)
            if (groupSizes[i] != 3)
                return false;
    }
    // A lone separator has no digits and fails; with ',' as the decimal separator ",5" becomes
    // "0.5".
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    *number = (whole.isEmpty() ? QStringLiteral("0") : whole) + QLatin1Char('.') + fraction;
    return true;
}

// The plain form: digits with at most one "." among them.
bool readPlain(const QString& digitsAndMarks, QString* number)
{
    QString out;
    bool point = false, digit = false;
    for (const QChar c : digitsAndMarks) {
        if (c.isDigit()) {
            out += QChar(u'0' + c.digitValue());
            digit = true;
        } else if (c == QLatin1Char('.') && !point) {
            out += c;
            point = true;
        } else {
            return false;
        }
    }
    if (!digit)
        return false;
    *number = out;
    return true;
}

} // namespace

QString CleanPriceText(const QString& text, const TRegional& regional)
{
    const TSeparators s(regional);
    QString clean;
    for (const QChar c : text)
        if ((c.isDigit() && c.digitValue() >= 0) || s.isMark(c))
            clean += c;
    // A space before or after the number ("€ 50,00") separates nothing.
    return s.spaceGroups ? clean.trimmed() : clean;
}

TPriceText ReadPrice(const QString& text, const TRegional& regional)
{
    const TSeparators s(regional);
    const QString clean = CleanPriceText(text, regional);
    QString regionalNumber, plainNumber;
    bool regionalOk = readRegional(clean, s, &regionalNumber);
    bool plainOk = readPlain(clean, &plainNumber);
    TPriceText result;
    double regionalValue = 0, plainValue = 0;
    if (regionalOk)
        regionalValue = regionalNumber.toDouble(&regionalOk);
    if (plainOk)
        plainValue = plainNumber.toDouble(&plainOk);
    // With German settings "1.234" reads 1234 the regional way and 1.234 the plain way, so it is
    // Unclear; "1,5" fails the plain way and reads 1.5.
    if (regionalOk && plainOk && regionalValue != plainValue) {
        result.outcome = TPriceText::Unclear;
        result.value = regionalValue;
        result.plain = plainValue;
    } else if (regionalOk || plainOk) {
        result.outcome = TPriceText::Read;
        result.value = regionalOk ? regionalValue : plainValue;
    }
    return result;
}

QString FormatPriceField(double value, const TRegional& regional)
{
    return FormatFloat(QStringLiteral("#,##0.00####"), value, regional);
}

QString UnclearPriceMessage(const QString& field, const QString& typed, const TPriceText& reading,
                            const TRegional& regional)
{
    // Without thousands each reading is one only the regional form gives.
    auto ungrouped = [&](double v) { return FormatFloat(QStringLiteral("0.00####"), v, regional); };
    return QStringLiteral("The %1 \"%2\" could mean %3 or %4. Please type it without a thousands "
                          "separator: %5 or %6.")
        .arg(field, typed.trimmed(), FormatPriceField(reading.value, regional),
             FormatPriceField(reading.plain, regional), ungrouped(reading.value), ungrouped(reading.plain));
}
