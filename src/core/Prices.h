#pragma once

#include "core/DateTimeUtils.h"

#include <QString>

// A typed price, read in the form the fields show it in (the regional thousands and decimal
// separators, "1.234,50" in Germany) or in the plain form 4500.99. Signs, currency symbols and other
// characters a price never holds are left out, so "-7" reads as 7 and "$19.99" as 19.99.
struct TPriceText
{
    enum Outcome {
        Read,    // value holds the price
        Invalid, // not a price in either form
        Unclear  // both forms read it, to different prices: value (regional) and plain
    };
    Outcome outcome = Invalid;
    double value = 0;
    double plain = 0;

    bool ok() const { return outcome == Read; }
};

TPriceText ReadPrice(const QString& text, const TRegional& regional = Regional::current());

// The typed text without the characters ReadPrice leaves out, as a field keeps it after a check.
QString CleanPriceText(const QString& text, const TRegional& regional = Regional::current());

// A price as an entry field shows it to be edited: "#,##0.00", with further decimals where the price
// has them, so that storing the field unchanged keeps the price.
QString FormatPriceField(double value, const TRegional& regional = Regional::current());

// Why an Unclear price is refused, naming the field ("Unit Price") and both readings.
QString UnclearPriceMessage(const QString& field, const QString& typed, const TPriceText& reading,
                            const TRegional& regional = Regional::current());
