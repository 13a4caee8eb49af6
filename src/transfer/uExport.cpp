#include "transfer/uExport.h"

#include "core/AtomicFile.h"
#include "core/DateTimeUtils.h"
#include "core/uOrders.h"
#include "transfer/uStoredRows.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTextStream>
#include <charconv>
#include <cstring>
#include <sqlite3.h>

namespace {

const QSet<QString>& dateColumns()
{
    static const QSet<QString> columns{
        "OrderCreationDate", "OrderCompletionDate", "OrderDueDate",  "OrderAckDate", "OrderInvoicedDate",
        "OrderPaidDate",     "CreatedDate",         "CompletedDate", "CreationDate", "EditDate"};
    return columns;
}

const QSet<QString>& yesNoColumns()
{
    static const QSet<QString> columns{"OrderCompleted", "OrderAcknowledged", "OrderInvoiced", "OrderPaid",
                                       "Completed"};
    return columns;
}

// The bytes of a file as they are made: written through a pointer into room made in large steps, not
// appended value by value.
class TOutput
{
public:
    // Room for n more bytes; done() tells where the written ones end.
    char* room(qsizetype n)
    {
        if (m_bytes.size() - m_used < n)
            m_bytes.resize(qMax(2 * m_bytes.size(), m_used + n + 4096));
        return m_bytes.data() + m_used;
    }
    void done(const char* end) { m_used = end - m_bytes.constData(); }
    void append(const char* bytes, qsizetype n)
    {
        if (n > 0)
            std::memcpy(room(n), bytes, size_t(n));
        m_used += n;
    }
    void append(QByteArrayView bytes) { append(bytes.data(), bytes.size()); }
    void append(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    qsizetype size() const { return m_used; }
    const char* data() const { return m_bytes.constData(); }
    void clear() { m_used = 0; }

private:
    QByteArray m_bytes;
    qsizetype m_used = 0;
};

// An apostrophe or a line break would break the one-line records.
char* replaceBreaks(char* from, char* end)
{
    for (char* c = from; c != end; ++c)
        if (*c == '\'' || *c == '\r' || *c == '\n')
            *c = '_';
    return end;
}

// The rows of one export statement, with plain ASCII text and numbers read as they are stored; values
// that are neither, and every value on a server, come as the driver gives them.
class TExportRows : public TStoredRows
{
public:
    enum Kind { Null, Integer, Real, Text, Other };

    // Throws DbError when the statement fails.
    explicit TExportRows(const QString& sql) : TStoredRows(Db::database(), sql, [&sql] { return Db::exec(sql); })
    {
        if (m_statement) {
            QSqlRecord record;
            for (int i = 0; i < sqlite3_column_count(m_statement); ++i)
                record.append(QSqlField(QString::fromUtf8(sqlite3_column_name(m_statement, i)).remove('"')));
            m_names = Db::columnNames(record);
        } else {
            m_names = Db::columnNames(m_query.record());
        }
    }

    const QStringList& names() const { return m_names; }

    Kind kind(int column) const
    {
        if (!m_statement)
            return Other;
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_NULL:
            return Null;
        case SQLITE_INTEGER:
            return Integer;
        case SQLITE_FLOAT:
            return Real;
        case SQLITE_TEXT:
            return Text;
        default:
            return Other;
        }
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    // A Text value that is plain ASCII, appended as it is stored with each apostrophe or line break as
    // "_"; false (nothing appended) otherwise.
    bool appendAscii(TOutput& out, int column) const
    {
        const auto* text = sqlite3_column_text(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        char* to = out.room(size);
        for (int i = 0; i < size; ++i) {
            const unsigned char c = text[i];
            if (c >= 0x80)
                return false;
            to[i] = c == '\'' || c == '\r' || c == '\n' ? '_' : char(c);
        }
        out.done(to + size);
        return true;
    }
    // A Text value as the driver reads it, without a copy.
    QStringView utf16(int column) const
    {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_statement, column));
        return QStringView(text, sqlite3_column_bytes16(m_statement, column) / 2);
    }
    // The value as the driver gives it.
    QVariant variant(int column) const
    {
        if (!m_statement)
            return m_query.value(column);
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return qlonglong(integer(column));
        case SQLITE_FLOAT:
            return real(column);
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB: {
            const char* blob = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
            return QByteArray(blob, sqlite3_column_bytes(m_statement, column));
        }
        default: {
            const auto* text = static_cast<const QChar*>(sqlite3_column_text16(m_statement, column));
            return QString(text, sqlite3_column_bytes16(m_statement, column) / qsizetype(sizeof(QChar)));
        }
        }
    }
    int key(int column) const
    {
        return kind(column) == Integer ? int(integer(column)) : variant(column).toInt();
    }

private:
    QStringList m_names;
};

// The formats of the files: the same whatever the desktop's, so that a program or a scheduled job
// reading them never meets another date or number form.
const TRegional& fileFormats()
{
    static const TRegional formats = TRegional::forFiles();
    return formats;
}

// The export's columns: dates (no time at midnight), True/False, prices with thousands, and text as it
// is. What each column is is decided once, not once per value.
class TExportColumns
{
public:
    explicit TExportColumns(const QStringList& names)
        : m_date(fileFormats().ShortDateFormat, fileFormats()),
          m_time(fileFormats().LongTimeFormat, fileFormats())
    {
        for (const QString& name : names)
            m_kinds.append(name == QLatin1String("Price")  ? Price
                           : dateColumns().contains(name)  ? Date
                           : yesNoColumns().contains(name) ? YesNo
                                                           : Text);
    }

    // Appends one line of values from the row's columns first, first + 1, ..., each followed by a tab.
    void appendLine(TOutput& out, const TExportRows& rows, int first)
    {
        for (int i = 0; i < m_kinds.size(); ++i) {
            appendValue(out, m_kinds[i], rows, first + i);
            out.append('\t');
        }
        out.append("\r\n", 2);
    }

private:
    enum Kind { Text, Price, Date, YesNo };

    void appendValue(TOutput& out, Kind kind, const TExportRows& rows, int column)
    {
        const TExportRows::Kind stored = rows.kind(column);
        if (stored == TExportRows::Null)
            return;
        if (kind == Text) {
            if (stored == TExportRows::Integer) {
                char* to = out.room(24);
                out.done(std::to_chars(to, to + 24, rows.integer(column)).ptr);
            } else if (stored == TExportRows::Text) {
                if (!rows.appendAscii(out, column))
                    appendText(out, rows.utf16(column));
            } else {
                const QVariant value = rows.variant(column);
                if (value.isNull())
                    return;
                if (value.typeId() == QMetaType::QString)
                    appendText(out, *static_cast<const QString*>(value.constData()));
                else
                    appendText(out, value.toString());
            }
            return;
        }
        QVariant value;
        if (stored != TExportRows::Integer && (kind == YesNo || stored != TExportRows::Real)) {
            value = rows.variant(column);
            if (value.isNull())
                return;
        }
        if (kind == YesNo) {
            const bool yes =
                stored == TExportRows::Integer ? rows.integer(column) != 0 : value.toLongLong() != 0;
            out.append(yes ? QByteArrayView("True") : QByteArrayView("False"));
            return;
        }
        const double number = stored == TExportRows::Integer ? double(rows.integer(column))
                              : stored == TExportRows::Real  ? rows.real(column)
                                                             : value.toDouble();
        if (kind == Price) {
            // Few prices recur on many rows: each is formatted once.
            auto found = m_prices.constFind(number);
            if (found == m_prices.constEnd()) {
                if (m_prices.size() > 100000)
                    m_prices.clear();
                QByteArray text = FormatFloat(QStringLiteral("#,##0.00"), number, fileFormats()).toUtf8();
                replaceBreaks(text.data(), text.data() + text.size());
                found = m_prices.insert(number, text);
            }
            out.append(*found);
        } else if (number != 0) {
            char* const from = out.room(m_date.maxSize() + 1 + m_time.maxSize());
            char* to = m_date.write(from, number);
            if (number != double(qint64(number))) {
                *to++ = ' ';
                to = m_time.write(to, number);
            }
            out.done(replaceBreaks(from, to));
        }
    }

    void appendText(TOutput& out, QStringView text)
    {
        char* const from = out.room(m_encoder.requiredSpace(text.size()));
        out.done(replaceBreaks(from, m_encoder.appendToBuffer(from, text)));
    }

    QVector<Kind> m_kinds;
    TDateTimeFormat m_date, m_time;
    QHash<double, QByteArray> m_prices;
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

// The column-name line and each value line end in a tab; sub-list headings do not.
QByteArray namesLine(const QStringList& names, bool trailingTab)
{
    return (names.join(QLatin1Char('\t')) + (trailingTab ? QStringLiteral("\t") : QString()) +
            QStringLiteral("\r\n"))
        .toUtf8();
}

// The lines of a sub-list (an order's items or memos) of every order, read in one statement whose first
// column is the order, and kept in one block with where each order's lines are.
class TSubLists
{
public:
    explicit TSubLists(const QString& sql)
    {
        TExportRows rows(sql);
        const QStringList names = rows.names().mid(1);
        m_heading = namesLine(names, false);
        TExportColumns columns(names);
        int order = 0;
        qsizetype start = -1;
        auto close = [&] {
            if (start >= 0)
                m_spans.insert(order, {start, m_lines.size() - start});
        };
        while (rows.next()) {
            const int next = rows.key(0);
            if (start < 0 || next != order) {
                close();
                order = next;
                start = m_lines.size();
                // An order met again after others keeps its earlier lines first.
                const auto earlier = m_spans.constFind(order);
                if (earlier != m_spans.constEnd())
                    m_lines.append(QByteArray(m_lines.data() + earlier->first, earlier->second));
            }
            columns.appendLine(m_lines, rows, 1);
        }
        close();
    }
    // The heading and the order's lines, when it has any.
    void appendTo(TOutput& out, int order) const
    {
        const auto span = m_spans.constFind(order);
        if (span == m_spans.constEnd())
            return;
        out.append(m_heading);
        out.append(m_lines.data() + span->first, span->second);
    }

private:
    QByteArray m_heading;
    TOutput m_lines;
    QHash<int, std::pair<qsizetype, qsizetype>> m_spans;
};

void writeHeader(QTextStream& out, const QString& name, int columns)
{
    const TRegional& r = fileFormats();
    const TDateTime now = Now();
    out << "Pellomar Database Archive\r\n"
        << "Version\t2.1.0\tBuild 0021\r\n"
        << "Archive Created On\t" << FormatDateTime(r.LongTimeFormat, now, r) << '\t'
        << FormatDateTime(r.ShortDateFormat, now, r) << "\r\n"
        << name << " Export\t" << columns << "\r\n";
}

// The rows an export writes, counted without sorting them.
int countRows(TExport which)
{
    try {
        return Db::count(which == exOrders
                             ? QStringLiteral("select count(*) from Brevanta inner join Customers on "
                                              "Brevanta.CustomerID = Customers.CustomerID")
                         : which == exCustomers ? QStringLiteral("select count(*) from Customers")
                                                : QStringLiteral("select count(*) from Products"));
    } catch (const DbError&) {
        return 0;
    }
}

bool writeExport(TExport which, TAtomicFile& file, const std::function<void(int, int)>& progress)
{
    const QString sql = which == exOrders      ? Queries::qryArchive
                        : which == exCustomers ? Queries::qryArchiveCustomers
                                               : Queries::qryArchiveProducts;
    // The count only moves a progress bar; a scheduled export needs none.
    const int total = progress ? countRows(which) : 0;
    // A bar moves in a few hundred steps, not one per row.
    const int step = qMax(1, total / 500);
    TExportRows rows(sql);
    // Each order's items and memos follow it; each list is read whole once, not once per order.
    std::unique_ptr<TSubLists> items, memos;
    if (which == exOrders) {
        items = std::make_unique<TSubLists>(QStringLiteral(
            "select OrderItems.BrevantaID, Products.ProductCategory, Products.ProductModel, "
            "OrderItems.Price, "
            "OrderItems.Quantity\nfrom OrderItems inner join Products on OrderItems.ProductID = "
            "Products.ProductID\norder by OrderItems.BrevantaID, OrderItems.OrderItemsID"));
        memos = std::make_unique<TSubLists>(
            QStringLiteral("select OrderID, TaskShort,TaskLong,CreatedDate,Completed,CompletedDate\n"
                           "from Tasks\norder by OrderID, TaskID"));
    }
    if (!file.open())
        return false;
    const int first = which == exOrders ? 1 : 0; // the orders' OrderID is read, not written
    const QStringList names = rows.names().mid(first);
    const QString title = which == exOrders      ? QStringLiteral("Customer Orders")
                          : which == exCustomers ? QStringLiteral("Customers")
                                                 : QStringLiteral("Products");
    TOutput out;
    {
        QString header;
        QTextStream headerOut(&header);
        writeHeader(headerOut, title, int(names.size()) + first);
        headerOut.flush();
        out.append(header.toUtf8());
    }
    const QByteArray namesWithTab = namesLine(names, true);
    if (which != exOrders)
        out.append(namesWithTab);
    TExportColumns columns(names);
    // The bytes go to the file in large blocks.
    constexpr qsizetype kBlock = 1 << 18;
    bool written = true;
    auto flush = [&] {
        written = written && file.write(out.data(), out.size()) == out.size();
        out.clear();
    };
    int done = 0;
    while (written && rows.next()) {
        ++done;
        if (progress && (done % step == 0 || done >= total))
            progress(done, qMax(total, done));
        if (which != exOrders) {
            columns.appendLine(out, rows, 0);
        } else {
            out.append("\r\n", 2);
            out.append(namesWithTab);
            columns.appendLine(out, rows, 1);
            const int orderID = rows.key(0);
            items->appendTo(out, orderID);
            memos->appendTo(out, orderID);
        }
        if (out.size() >= kBlock)
            flush();
    }
    flush();
    return written && file.commit();
}

} // namespace

QString ExportFileName(TExport which)
{
    switch (which) {
    case exOrders:
        return QStringLiteral("customerorders_export.txt");
    case exCustomers:
        return QStringLiteral("customers_export.txt");
    case exProducts:
        return QStringLiteral("products_export.txt");
    }
    return QString();
}

bool WriteExport(TExport which, const QString& folder, const std::function<void(int, int)>& progress,
                 QString* error, QString* databaseError)
{
    // A cut-off export under its own name would pass for a whole one: it appears only when complete.
    TAtomicFile file(QDir(folder).filePath(ExportFileName(which)));
    try {
        if (writeExport(which, file, progress))
            return true;
    } catch (const DbError& e) {
        if (databaseError)
            *databaseError = QString::fromUtf8(e.what());
        else
            LogDbError(e);
        file.discard();
        return false;
    }
    if (error)
        *error = file.failure().isEmpty() ? file.target() + QStringLiteral(" could not be written")
                                          : file.failure();
    file.discard();
    return false;
}
