/*
 * Links the fields of an import file to the columns of a table, checks those links and stores the
 * file's rows in one transaction. OfferedColumns lists the columns a target accepts,
 * AutoLinkCaptions proposes a link for each caption, and CheckLinks rejects duplicate links and
 * missing required ones. A TRowReader hands rows to TImportRowFilter, which drops the rows above
 * the chosen first row and the title row, then pads or drops rows of the wrong length. Each
 * remaining row goes to TImportStore, which converts every value by its column's kind and binds it
 * into a TRowInsert inside a Db::Transaction. Commit is the only place that commits the
 * transaction. CountImportRows runs the same filter over a reading without values to get a total
 * for progress.
 */
#include "transfer/uCsvImport.h"

#include "core/DateTimeUtils.h"
#include "core/Prices.h"
#include "core/StoredText.h"
#include "core/uOrders.h"
#include "entry/uOrderStoring.h"
#include "masters/uProductRecords.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {
// Lower case letters and digits only: "E-mail Address", "email_address" and "EmailAddress" meet.
QString titleKey(const QString& title)
{
    // Keeps only letters and digits, lower-cased, so "E-mail Address" becomes "emailaddress". A
    // caption made only of punctuation gives an empty key, which AutoLinkCaptions passes over.
    QString key;
    key.reserve(title.size());
    for (const QChar c : title)
        if (c.isLetterOrNumber())
            key += c.toLower();
    return key;
}

// Titles that contact exports (address books, webmail, spreadsheets) write, by titleKey. Names equal to
// a column once reduced ("First Name", "E-mail Address", "Mobile Phone") need no entry.
const QHash<QString, QString>& titleLinks()
{
    // Built once, on the first call. Keys are looked up by titleKey, so each key must already be
    // in that reduced form. Several titles share a column, but take in AutoLinkCaptions gives it
    // to the first caption only.
    static const QHash<QString, QString> links{
        {"company", "CompanyName"},
        {"organization", "CompanyName"},
        {"organisation", "CompanyName"},
        {"organizationname", "CompanyName"},
        {"organization1name", "CompanyName"},
        {"name", "FullName"},
        {"contactname", "FullName"},
        {"contact", "FullName"},
        {"givenname", "FirstName"},
        {"forename", "FirstName"},
        {"surname", "LastName"},
        {"familyname", "LastName"},
        {"email", "EmailAddress"},
        {"emailaddress1", "EmailAddress"},
        {"email1value", "EmailAddress"},
        {"email1", "EmailAddress"},
        {"businessphone", "WorkPhone"},
        {"phone", "WorkPhone"},
        {"telephone", "WorkPhone"},
        {"phonenumber", "WorkPhone"},
        {"phone1value", "WorkPhone"},
        {"companymainphone", "WorkPhone"},
        {"mobile", "MobilePhone"},
        {"cellphone", "MobilePhone"},
        {"mobilenumber", "MobilePhone"},
        {"phone2value", "MobilePhone"},
        {"homephone", "HomePhone"},
        {"businessfax", "FaxNumber"},
        {"fax", "FaxNumber"},
        {"homefax", "FaxNumber"},
        {"businessstreet", "Address1"},
        {"businessstreet2", "Address2"},
        {"businessstreet3", "Address3"},
        {"businesscity", "City"},
        {"businessstate", "Region"},
        {"businesspostalcode", "PostalCode"},
        {"businesscountryregion", "Country"},
        {"businesscountry", "Country"},
        {"homestreet", "Address1"},
        {"homestreet2", "Address2"},
        {"homestreet3", "Address3"},
        {"homecity", "City"},
        {"homestate", "Region"},
        {"homepostalcode", "PostalCode"},
        {"homecountryregion", "Country"},
        {"street", "Address1"},
        {"address", "Address1"},
        {"streetaddress", "Address1"},
        {"addressline1", "Address1"},
        {"addressline2", "Address2"},
        {"addressline3", "Address3"},
        {"address1street", "Address1"},
        {"address1city", "City"},
        {"address1region", "Region"},
        {"address1postalcode", "PostalCode"},
        {"address1country", "Country"},
        {"town", "City"},
        {"state", "Region"},
        {"county", "Region"},
        {"province", "Region"},
        {"postcode", "PostalCode"},
        {"zip", "PostalCode"},
        {"zipcode", "PostalCode"},
        {"webpage", "WebSite"},
        {"web", "WebSite"},
        {"website1value", "WebSite"},
        {"url", "WebSite"},
        {"note", "Notes"},
        {"spouse", "SpouseName"},
        {"children", "ChildrenNames"},
        {"hobby", "ContactsInterests"},
        {"interests", "ContactsInterests"},
        {"extension", "WorkExtension"},
        {"product", "ProductCategory"},
        {"productname", "ProductCategory"},
        {"category", "ProductCategory"},
        {"model", "ProductModel"},
        {"unitprice", "Price"},
        {"listprice", "Price"},
    };
    return links;
}

QString qtDatePattern(const QString& pattern)
{
    // The regional patterns use m for months and n for minutes; one-letter fields read one or two digits.
    QString out;
    // Month letters are translated before the replacements below, so "MM" there always means
    // month. For example "dd/mm/yyyy" becomes "dd/MM/yyyy" and then "d/M/yyyy", and "hh:nn"
    // becomes "hh:mm" and then "h:mm".
    for (const QChar c : pattern) {
        if (c == QLatin1Char('m'))
            out += QLatin1Char('M');
        else if (c == QLatin1Char('n'))
            out += QLatin1Char('m');
        else
            out += c;
    }
    out.replace(QStringLiteral("dd"), QStringLiteral("d"));
    out.replace(QStringLiteral("MM"), QStringLiteral("M"));
    out.replace(QStringLiteral("hh"), QStringLiteral("h"));
    return out;
}

// How a linked column's value is stored.
TImportValueKind valueKind(const QString& table, const QString& column)
{
    // Date applies only to the two Customers columns, so a column of the same name in another
    // table falls through to text. Valid and Price are matched in any table.
    if (table == QLatin1String("Customers") &&
        (column == QLatin1String("CreationDate") || column == QLatin1String("EditDate")))
        return TImportValueKind::Date;
    if (column == QLatin1String("Valid"))
        return TImportValueKind::Integer;
    if (column == QLatin1String("Price"))
        return TImportValueKind::Price;
    return StoredText::IsMultiLineColumn(column) ? TImportValueKind::Lines : TImportValueKind::Line;
}
// Rows stored by one statement on a SQLite file, where a statement costs about as much as a row.
constexpr int kRowsPerStatement = 32;
} // namespace

QString NoneLink()
{
    return QStringLiteral("(None)");
}

// The order of required matches CheckLinks: index 0 is CompanyName and index 1 is FullName.
// FullName may also be composed from FirstName and LastName.
TImportTarget CustomerTarget()
{
    return {
        QStringLiteral("Customers"),
        Queries::qryCustomerFieldLookup,
        QStringList{QStringLiteral("CompanyName"), QStringLiteral("FullName")},
        QStringLiteral("Please select a Field Mapping for the CompanyName and FullName fields to continue."),
        QStringLiteral("Please select a Field Mapping for the CompanyName field to continue."),
        QStringLiteral("Please select a Field Mapping for the FullName field to continue."),
        QStringLiteral("FullName"),
        QStringList{QStringLiteral("FirstName"), QStringLiteral("LastName")}};
}

// With an empty composed column, CheckLinks counts only direct links, and TImportStore adds no
// extra column.
TImportTarget ProductTarget()
{
    return {QStringLiteral("Products"),
            Queries::qryProductFieldLookup,
            QStringList{QStringLiteral("ProductCategory"), QStringLiteral("ProductModel")},
            QStringLiteral(
                "Please select a Field Mapping for the ProductCategory and ProductModel fields to continue."),
            QStringLiteral("Please select a Field Mapping for the ProductCategory field to continue."),
            QStringLiteral("Please select a Field Mapping for the ProductModel field to continue."),
            QString(),
            QStringList()};
}

QStringList OfferedColumns(const TImportTarget& target)
{
    // Only the field names of the look-up statement's record are used, not its rows.
    QStringList columns = Db::columnNames(Db::exec(target.lookupQuery).record());
    std::sort(columns.begin(), columns.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // "(None)" is prepended after sorting, so it stays at index 0 whatever the column names are.
    columns.prepend(NoneLink());
    return columns;
}

QStringList AutoLinkCaptions(const QStringList& captions, const QStringList& offered)
{
    // unused drops "(None)" so it can never be taken. take removes each column it returns, which
    // links every column to at most one caption.
    QStringList links(captions.size(), NoneLink());
    QStringList unused = offered;
    unused.removeAll(NoneLink());
    auto take = [&unused](const QString& name) {
        for (qsizetype i = 0; i < unused.size(); ++i)
            if (unused.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return unused.takeAt(i);
        return QString();
    };
    // First pass: a trimmed caption equal to a column, ignoring case, such as "fullname" for
    // FullName.
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (const QString column = take(captions.at(i).trimmed()); !column.isEmpty())
            links[i] = column;
    // Names equal once reduced come before the titles of other programs, so that a "Full Name" column
    // keeps FullName from an earlier "Name".
    for (const bool viaTitles : {false, true}) {
        for (qsizetype i = 0; i < captions.size(); ++i) {
            const QString key = titleKey(captions.at(i));
            if (links.at(i) != NoneLink() || key.isEmpty())
                continue;
            QString column;
            if (viaTitles) {
                column = take(titleLinks().value(key));
            } else {
                // Compares reduced forms on both sides, so a caption "email_address" meets the
                // column EmailAddress.
                for (const QString& name : std::as_const(unused))
                    if (titleKey(name) == key) {
                        column = take(name);
                        break;
                    }
            }
            if (!column.isEmpty())
                links[i] = column;
        }
    }
    return links;
}

QString CheckLinks(const QVector<TImportLink>& links, const TImportTarget& target, bool final)
{
    // Pairwise check in field order. The later link is reported together with the caption of the
    // earlier one: with "Email" and then "E-mail" both on EmailAddress, the message names
    // EmailAddress and "Email".
    for (qsizetype i = 0; i < links.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (links.at(j).column == links.at(i).column)
                return QStringLiteral(
                           "The Pellomar Field \"%1\" has already been mapped to the \"%2\" Field.\n\r\n\r"
                           "Please change this field mapping to a different Pellomar Field before "
                           "attempting to re-use it.")
                    .arg(links.at(i).column, links.at(j).caption);
    // With final off, only duplicates are reported, so links can be checked while they are still
    // being chosen.
    if (!final)
        return QString();
    if (links.isEmpty())
        return QStringLiteral("Please select a Field Mapping to continue.");
    auto linkedAsIs = [&links](const QString& column) {
        return std::any_of(links.begin(), links.end(),
                           [&](const TImportLink& l) { return l.column == column; });
    };
    // For Customers, a link to FirstName or LastName counts as a link to FullName whenever
    // FullName itself is unlinked.
    auto linked = [&](const QString& column) {
        return linkedAsIs(column) ||
               (column == target.composed &&
                std::any_of(target.composedFrom.begin(), target.composedFrom.end(), linkedAsIs));
    };
    // Needs at least two entries in required; both targets give exactly two.
    const bool first = linked(target.required.at(0));
    const bool second = linked(target.required.at(1));
    if (!first && !second)
        return target.requiredMessage;
    if (!first)
        return target.firstMissingMessage;
    if (!second)
        return target.secondMissingMessage;
    return QString();
}

QString SqlText(const QString& value)
{
    QString text = value;
    // Each character is replaced in place, so the length is kept: "A\"B\r\nC" becomes "A B  C".
    for (QChar& c : text)
        if (c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

QString ImportedMessage(int stored, const TSkippedRows& skipped, const QString& note)
{
    constexpr int kShown = 5;
    auto rows = [](qsizetype n) {
        return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n);
    };
    QString text =
        QStringLiteral("Your information has now been Imported!\r\n\r\n%1 stored, ").arg(rows(stored));
    // Count() may exceed the named entries. With 12 counted and 3 named, three lines are shown,
    // then "(and 9 more)".
    if (skipped.Count() == 0) {
        text += QStringLiteral("none skipped.");
    } else {
        text += QStringLiteral("%1 skipped:").arg(skipped.Count());
        for (qsizetype i = 0; i < qMin(skipped.size(), qsizetype(kShown)); ++i)
            text += QStringLiteral("\r\nline %1: %2").arg(skipped.at(i).Line).arg(skipped.at(i).Reason);
        if (skipped.Count() > kShown)
            text += QStringLiteral("\r\n(and %1 more)")
                        .arg(skipped.Count() - qMin(skipped.size(), qsizetype(kShown)));
    }
    if (!note.isEmpty())
        text += QStringLiteral("\r\n\r\n") + note;
    return text;
}

double ImportDateValue(const QString& text)
{
    // simplified collapses runs of whitespace, so "1/2/2020   10:00" can match a pattern with a
    // single space.
    const QString value = text.simplified();
    if (value.isEmpty())
        return 0;
    const TRegional& regional = Regional::current();
    const QString date = qtDatePattern(regional.ShortDateFormat);
    // Tries the date alone, then the date with the long time, then with the short time. The first
    // valid parse wins; an empty or unmatched text gives 0.
    for (const QString& pattern : {date, date + QLatin1Char(' ') + qtDatePattern(regional.LongTimeFormat),
                                   date + QLatin1Char(' ') + qtDatePattern(regional.ShortTimeFormat)}) {
        const QDateTime parsed = QDateTime::fromString(value, pattern);
        if (parsed.isValid())
            return DateTimeFromQt(parsed);
    }
    return 0;
}

TImportStore::TImportStore(const TImportTarget& target, const QVector<TImportLink>& links, bool cleanText,
                           int rowsPerStatement)
    : m_links(links), m_cleanText(cleanText)
{
    // Column names come from the offered list, never from the file.
    const QStringList offered = OfferedColumns(target);
    QStringList columns;
    // Every column must come from the offered list and must not be "(None)". Otherwise the
    // constructor throws before any transaction begins.
    for (const TImportLink& link : links) {
        if (!offered.contains(link.column) || link.column == NoneLink())
            throw DbError(QStringLiteral("Not a column of ") + target.table + QStringLiteral(": ") +
                          link.column);
        columns.append(link.column);
        m_kinds.append(valueKind(target.table, link.column));
    }
    // The parts of a composed column in their order (first name before last name).
    if (!target.composed.isEmpty() && !columns.contains(target.composed)) {
        for (const QString& part : target.composedFrom)
            for (int i = 0; i < links.size(); ++i)
                if (links.at(i).column == part)
                    m_parts.append(i);
        // When no part is linked, no column is added and m_parts stays empty.
        if (!m_parts.isEmpty())
            columns.append(target.composed);
    }
    // The transaction begins before the statement is made. The destructor drops the statement
    // first, so it ends while the transaction still exists.
    m_transaction = std::make_unique<Db::Transaction>();
    m_insert = std::make_unique<TRowInsert>(target.table, columns, rowsPerStatement);
    // m_texts is only sized when a composed column exists; Store writes into it only in that case.
    if (!m_parts.isEmpty())
        m_texts.resize(m_links.size());
}

TImportStore::~TImportStore()
{
    // The statement goes before the transaction ends.
    m_insert.reset();
}

void TImportStore::Store(const TImportRow& row)
{
    static const QString none;
    // Statement parameter i belongs to link i; the composed column, when present, takes index
    // m_links.size().
    for (int i = 0; i < m_links.size(); ++i) {
        const int index = m_links.at(i).index;
        // A field missing from a short row reads as the empty text.
        const QString& read = index >= 0 && index < row.size() ? row.at(index) : none;
        // The cleaned text is kept in m_cleaned so that value can refer to it for the rest of this
        // iteration.
        const QString& value = m_cleanText ? (m_cleaned = SqlText(read)) : read;
        if (!m_parts.isEmpty())
            m_texts[i] = value;
        switch (m_kinds.at(i)) {
        case TImportValueKind::Date:
            m_insert->SetReal(i, ImportDateValue(value));
            break;
        case TImportValueKind::Integer: {
            // Any text that is not a whole number stores 0: " 7 " gives 7, while "yes" gives 0.
            bool ok = false;
            const int number = value.trimmed().toInt(&ok);
            m_insert->SetInteger(i, ok ? number : 0);
            break;
        }
        case TImportValueKind::Price: {
            // A file is read in the one format files are written in, whatever the desktop's.
            static const TRegional files = TRegional::forFiles();
            const TPriceText price = ReadPrice(value, files);
            m_insert->SetReal(i, price.ok() ? price.value : 0.0);
            break;
        }
        case TImportValueKind::Line:
        case TImportValueKind::Lines:
            m_insert->SetText(i, StoredText::Clean(value, m_kinds.at(i) == TImportValueKind::Lines));
            break;
        }
    }
    if (!m_parts.isEmpty()) {
        QStringList named;
        // Parts are trimmed and empty ones omitted: FirstName " Ann " with an empty LastName gives
        // "Ann".
        for (int i : std::as_const(m_parts))
            if (const QString part = m_texts.at(i).trimmed(); !part.isEmpty())
                named.append(part);
        m_insert->SetText(int(m_links.size()), named.join(QLatin1Char(' ')));
    }
    // Counted before Exec, so Stored includes a row that then fails.
    ++m_stored;
    if (!m_insert->Exec())
        refused();
}

void TImportStore::refused()
{
    // Never returns. FailedRow names the row the insert reports, which with several rows per
    // statement can be earlier than the last one given.
    throw DbError(m_insert->LastError() + QStringLiteral(" in row ") + QString::number(m_insert->FailedRow()));
}

void TImportStore::Commit()
{
    // Flush writes the rows still buffered; if it fails, the method throws and commit is never
    // reached.
    if (!m_insert->Flush())
        refused();
    m_insert.reset();
    m_transaction->commit();
}

void StoreImportRows(const TImportTarget& target, const QVector<TImportLink>& links, const TImportRows& rows,
                     bool cleanText, const std::function<void(int, int)>& progress)
{
    // Uses the default of one row per statement, so a failure is reported by the Store that caused
    // it.
    TImportStore store(target, links, cleanText);
    const int total = int(rows.size());
    for (int r = 0; r < total; ++r) {
        store.Store(rows.at(r));
        if (progress)
            progress(r + 1, total);
    }
    store.Commit();
}

TImportRowFilter::TImportRowFilter(const TImportChoices& choices, TSkippedRows* skipped,
                                   const std::function<void(TImportRow&)>& onRow)
    : m_choices(choices), m_skipped(skipped), m_onRow(onRow)
{
    // A caller's own non-negative Limit is kept; only an unset one gets kNamed.
    if (m_skipped && m_skipped->Limit < 0)
        m_skipped->Limit = TSkippedRows::kNamed;
    m_pending.Limit = TSkippedRows::kNamed;
}

void TImportRowFilter::Add(TImportRow& row)
{
    // The count of rows above the chosen first row; a firstDataRow of 1 or less gives 0.
    const qsizetype leading = qMax(0, m_choices.firstDataRow - 1);
    if (!row.SkipReason.isEmpty()) {
        // What stands above the chosen first row was left out by the user, not skipped: until the first
        // row is there, a note waits for the next row to show which side of it the line is on.
        if (!m_skipped)
            return;
        // Once the first row is decided, or the rows seen so far already pass the leading ones,
        // the note's line lies below the first row.
        if (m_expected != kUndecided || m_above + m_waiting.size() > leading)
            m_skipped->Note(row.Line, row.SkipReason);
        else
            m_pending.Note(row.Line, row.SkipReason);
        return;
    }
    if (m_expected != kUndecided) {
        pass(row);
        return;
    }
    // Until the rows above the first row and the title row are known to be there, rows wait. While the
    // first row is this one or one after it, the rows and notes so far stand above it and go: only the
    // last row is kept, which is the first row when no other comes (a file of huge rows costs one).
    if (m_above + m_waiting.size() <= leading) {
        // The pending notes stood above this row, so they belong to rows the user left out.
        m_pending = TSkippedRows();
        m_above += m_waiting.size();
        m_waiting.clear();
    }
    m_pending.Limit = TSkippedRows::kNamed;
    m_waiting.append(row);
    // Two rows from the first row on are needed, because SkipLeadingRows only takes a first row as
    // titles when another row follows it. When fewer arrive, Finish decides.
    if (m_above + m_waiting.size() < leading + 2)
        return;
    // m_above counts rows already dropped, so only the rest of the leading rows are removed here.
    m_waiting.remove(0, leading - m_above);
    if (m_choices.firstRowHasTitles) {
        m_expected = m_waiting.first().size();
        m_waiting.removeFirst();
    } else {
        m_expected = m_waiting.first().size();
    }
    // Swapping leaves m_waiting empty before the held rows are handed on.
    TImportRows waiting;
    waiting.swap(m_waiting);
    for (TImportRow& r : waiting)
        pass(r);
}

void TImportRowFilter::Finish()
{
    if (m_expected == kUndecided) {
        // A file shorter than the rows chosen to leave out: as SkipLeadingRows has it. The notes after the
        // last row stand below the first row, which is that row at the latest.
        if (m_skipped)
            m_skipped->Merge(m_pending);
        TImportRows waiting;
        waiting.swap(m_waiting);
        // firstDataRow is reduced by the rows already dropped, so SkipLeadingRows counts from the
        // rows still held.
        SkipLeadingRows(waiting, m_choices.firstDataRow - int(m_above), m_choices.firstRowHasTitles,
                        m_choices.dropOthers, m_skipped);
        for (TImportRow& r : waiting)
            m_onRow(r);
    }
    // Notes arrive at different times (direct, pending, from FixRowLength), so they are sorted by
    // line; stable_sort keeps the order of notes on the same line.
    if (m_skipped)
        std::stable_sort(m_skipped->begin(), m_skipped->end(),
                         [](const TSkippedRow& a, const TSkippedRow& b) { return a.Line < b.Line; });
}

void TImportRowFilter::pass(TImportRow& row)
{
    // With dropOthers, a row of another length is noted and dropped. Otherwise short rows are
    // padded to m_expected and longer ones pass unchanged.
    if (FixRowLength(row, m_choices.dropOthers, m_skipped, m_expected))
        m_onRow(row);
}

int CountImportRows(const TRowReader& read, const TImportChoices& choices)
{
    int total = 0;
    // No skipped list, so no notes are kept; the reader is asked for no values.
    TImportRowFilter counter(choices, nullptr, [&total](TImportRow&) { ++total; });
    if (!read([&counter](TImportRow& row) { counter.Add(row); }, false))
        return -1;
    // Finish counts the rows still waiting in a file shorter than the leading rows plus two.
    counter.Finish();
    return total;
}

bool ImportFileRows(const TImportTarget& target, const QVector<TImportLink>& links, const TRowReader& read,
                    const TImportChoices& choices, bool cleanText, TSkippedRows* skipped, int* stored,
                    int total, const std::function<void(int, int)>& progress)
{
    // Progress may run a statement ahead of what is stored: any failure undoes the whole import.
    TImportStore store(target, links, cleanText, kRowsPerStatement);
    TImportRowFilter filter(choices, skipped, [&](TImportRow& row) {
        store.Store(row);
        if (progress)
            progress(store.Stored(), qMax(total, store.Stored()));
    });
    if (!read([&filter](TImportRow& row) { filter.Add(row); }, true))
        return false;
    filter.Finish();
    store.Commit();
    if (stored)
        *stored = store.Stored();
    return true;
}
