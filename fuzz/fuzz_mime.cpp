// The MIME writer with hostile names, addresses, subjects, file names and texts. Whatever it is given,
// the message it writes has only the writer's own header lines (no value adds one), only the parts it
// was given, and no CR or LF that is not part of a CR LF line end.
#include "FuzzSupport.h"

#include "mail/uMime.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <cctype>

namespace {

struct Header
{
    QByteArray name; // lower case
    QByteArray value;
};

void checkLineEnds(const QByteArray& message)
{
    for (qsizetype i = 0; i < message.size(); ++i) {
        if (message.at(i) == '\r')
            Fuzz::check(i + 1 < message.size() && message.at(i + 1) == '\n', "a bare CR left the writer",
                        message.mid(qMax(qsizetype(0), i - 200), 400));
        else if (message.at(i) == '\n')
            Fuzz::check(i > 0 && message.at(i - 1) == '\r', "a bare LF left the writer",
                        message.mid(qMax(qsizetype(0), i - 200), 400));
    }
}

// Splits a block of lines into its header fields and its body; every header line is a field
// ("Name: value") or the continuation of one.
QList<Header> readHeaders(const QList<QByteArray>& lines, qsizetype& at, const QByteArray& message)
{
    QList<Header> headers;
    for (; at < lines.size(); ++at) {
        const QByteArray& line = lines.at(at);
        if (line.isEmpty()) {
            ++at;
            return headers;
        }
        if (line.startsWith(' ') || line.startsWith('\t')) {
            Fuzz::check(!headers.isEmpty(), "a header block starts with a continuation line", message);
            headers.last().value += line;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        Fuzz::check(colon > 0, "a header line is neither a field nor a continuation", line);
        const QByteArray name = line.left(colon);
        for (const char c : name)
            Fuzz::check(c > 32 && c < 127, "a header name with a blank or control character", line);
        headers.append({name.toLower(), line.mid(colon + 1)});
    }
    Fuzz::fail("a header block without its end", message);
}

void checkNames(const QList<Header>& headers, const QSet<QByteArray>& allowed, const QByteArray& message)
{
    QSet<QByteArray> seen;
    for (const Header& h : headers) {
        Fuzz::check(allowed.contains(h.name), "a header line the writer does not write",
                    h.name + ":" + h.value + "\n-- in --\n" + message);
        Fuzz::check(!seen.contains(h.name), "a header line written twice", h.name + "\n-- in --\n" + message);
        seen.insert(h.name);
    }
}

QByteArray headerValue(const QList<Header>& headers, const QByteArray& name)
{
    for (const Header& h : headers)
        if (h.name == name)
            return h.value;
    return QByteArray();
}

// The body of one entity: multipart bodies are split at their boundary and read part by part.
// Returns the number of leaf parts.
int readEntity(const QList<Header>& headers, const QList<QByteArray>& lines, qsizetype from, qsizetype to,
               const QByteArray& message)
{
    const QByteArray type = headerValue(headers, "content-type").trimmed();
    Fuzz::check(!type.isEmpty(), "a part without a content type", message);
    if (!type.toLower().startsWith("multipart/")) {
        const bool qp = headerValue(headers, "content-transfer-encoding").trimmed() == "quoted-printable";
        for (qsizetype i = from; i < to; ++i) {
            const QByteArray& line = lines.at(i);
            Fuzz::check(line.size() <= 76, "a body line longer than 76 characters", line);
            for (const char c : line) {
                const bool ok = qp ? ((c >= 32 && c < 127) || c == '\t')
                                   : (std::isalnum(uchar(c)) || c == '+' || c == '/' || c == '=');
                Fuzz::check(ok, "a body line with a character its encoding does not write", line);
            }
        }
        return 1;
    }
    const qsizetype b = type.indexOf("boundary=\"");
    Fuzz::check(b >= 0, "a multipart type without its boundary", type);
    const QByteArray boundary = type.mid(b + 10, type.indexOf('"', b + 10) - b - 10);
    const QByteArray open = "--" + boundary, close = "--" + boundary + "--";
    QList<qsizetype> starts;
    qsizetype end = -1;
    for (qsizetype i = from; i < to && end < 0; ++i) {
        if (lines.at(i) == open)
            starts << i + 1;
        else if (lines.at(i) == close)
            end = i;
    }
    Fuzz::check(end >= 0 && !starts.isEmpty(), "a multipart body without its parts or its end", message);
    static const QSet<QByteArray> partHeaders = {"content-type", "content-transfer-encoding", "content-id",
                                                 "content-disposition"};
    int leaves = 0;
    for (qsizetype s = 0; s < starts.size(); ++s) {
        const qsizetype partEnd = s + 1 < starts.size() ? starts.at(s + 1) - 1 : end;
        qsizetype at = starts.at(s);
        const QList<Header> part = readHeaders(lines.mid(0, partEnd), at, message);
        checkNames(part, partHeaders, message);
        leaves += readEntity(part, lines, at, partEnd, message);
    }
    return leaves;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Fields in(data, size);
    TMailMessage m;
    m.SenderName = in.text(0);
    m.SenderAddress = in.text(1);
    m.Recipients = in.text(2);
    m.CCList = in.text(3);
    m.BCCList = in.text(4);
    m.Subject = in.text(5);
    m.Body = in.text(6);
    m.Mailer = in.text(7);
    const int choice = in.number(8, 16);
    int given = 0;
    if (choice & 1) {
        TMimePart plain;
        plain.ContentType = "text/plain";
        plain.Text = in.text(6);
        m.Parts << plain;
        ++given;
    }
    if (choice & 2) {
        TMimePart html;
        html.ContentType = "text/html";
        html.Text = in.text(9);
        m.Parts << html;
        ++given;
    }
    if (choice & 4) {
        TMimePart picture;
        picture.ContentType = "image/jpeg";
        picture.Data = in.bytes(10);
        picture.FileName = in.text(11);
        // Content ids are the program's own words, never typed.
        static const QByteArray ids[] = {"companylogo", "pmlogo", "horizline", "yourorderupdate", "pmchart"};
        picture.ContentID = ids[in.number(12, 5)];
        m.Parts << picture;
        ++given;
    }
    if (choice & 8) {
        TMimePart attachment;
        attachment.ContentType = ContentTypeForFile(in.text(13), in.bytes(10));
        attachment.Data = in.bytes(10);
        attachment.FileName = in.text(13);
        attachment.Attachment = true;
        m.Parts << attachment;
        ++given;
    }
    if (!(choice & 3))
        ++given; // the body becomes a plain text part when no text part is given

    const QByteArray message = m.Serialise(QDateTime(QDate(2024, 3, 1), QTime(9, 30), QTimeZone(3600)));
    checkLineEnds(message);
    const QList<QByteArray> lines = message.split('\n');
    QList<QByteArray> unterminated;
    for (const QByteArray& line : lines)
        unterminated << (line.endsWith('\r') ? line.chopped(1) : line);
    qsizetype at = 0;
    const QList<Header> headers = readHeaders(unterminated, at, message);
    static const QSet<QByteArray> topHeaders = {
        "date",       "from",     "to",           "cc",           "subject",
        "message-id", "x-mailer", "mime-version", "content-type", "content-transfer-encoding"};
    checkNames(headers, topHeaders, message);
    for (const char* required : {"date", "from", "subject", "mime-version", "content-type"})
        Fuzz::check(!headerValue(headers, required).isNull(), "a header line is missing", required);
    const int leaves = readEntity(headers, unterminated, at, unterminated.size(), message);
    Fuzz::check(leaves == given, "the message holds other parts than it was given",
                QByteArray::number(leaves) + " parts instead of " + QByteArray::number(given));

    // The envelope of a message the address check lets through holds no line break or other control
    // character (a line break there starts a second SMTP command).
    if (m.AddressProblem().isEmpty()) {
        // The To field brings one recipient at most, whatever list it was given.
        Fuzz::check(ParseAddressList(m.Recipients).size() <= 1, "the To field adds recipients",
                    m.Recipients.toUtf8());
        const QStringList envelope = m.EnvelopeRecipients() << m.SenderAddress;
        for (const QString& address : envelope)
            for (const QChar c : address)
                Fuzz::check(c.unicode() >= 0x20 && c.unicode() != 0x7F,
                            "an envelope address holds a control character", address.toUtf8());
    }
    return 0;
}
