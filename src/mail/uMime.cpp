/*
 * Builds outgoing e-mail messages and checks them before sending. AddressFieldProblem validates
 * each address field, and HeaderLineProblem measures every line of a written message.
 * TMailMessage::Problem runs the address checks first, then serialises the message and checks its
 * lines. Serialise writes the top headers, then sorts Parts into a plain text, an HTML text,
 * inline pictures and attachments. It builds a tree of Node values from them (mixed, alternative,
 * related) and writes it with serialiseNode. Node leaves only point at parts, so the tree must be
 * written while those parts, including Serialise's local body part, still exist.
 */
#include "mail/uMime.h"

#include "core/StoredText.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>
#include <algorithm>
#include <tuple>

namespace {

// The items of an address list, split at commas and semicolons outside quotes and angle brackets.
QStringList splitAddressList(const QString& list)
{
    // Splits at commas and semicolons outside quotes and angle brackets. For example, "Doe, J"
    // <j@x>, k@y gives the items "Doe, J" <j@x> and " k@y". Quote characters stay in their item.
    QStringList items;
    QString current;
    bool quoted = false;
    int angle = 0;
    for (const QChar c : list) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('<'))
            ++angle;
        else if (!quoted && c == QLatin1Char('>') && angle > 0)
            --angle;
        // The quote toggle runs before this test, so a separator inside quotes is kept as text.
        if (!quoted && angle == 0 && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            items << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last item is always added, so an empty list or a trailing separator yields an empty
    // item. Callers trim items and drop empty ones.
    items << current;
    return items;
}

// The value as a message can show it: control characters written out, and not too long.
QString shown(const QString& value)
{
    QString out;
    // Only the first 120 characters are shown, with each control character written out as an
    // escape so the message stays on one line.
    for (const QChar c : value.left(120)) {
        if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (StoredText::IsControl(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return value.size() > 120 ? out + QStringLiteral("...") : out;
}

// "local@domain" with nothing a header or the envelope would read as more than one address.
bool isPlainAddress(const QString& address)
{
    static const QString forbidden = QStringLiteral("<>()[],;:\\\"");
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // at <= 0 covers both a missing '@' (-1) and one at the start. The lastIndexOf test rejects a
    // second '@', as in a@b@c.
    if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@')) || at == address.size() - 1)
        return false;
    for (const QChar c : address)
        if (c.isSpace() || StoredText::IsControl(c) || forbidden.contains(c))
            return false;
    return true;
}

// The address of a list item: all of it, or what its angle brackets hold.
QString addressOf(const QString& item)
{
    // For "Ann <a@x>", lt is 4 and mid(5, 9 - 4 - 2) gives a@x. An item not ending in '>' is taken
    // whole.
    if (!item.endsWith(QLatin1Char('>')))
        return item;
    const qsizetype lt = item.lastIndexOf(QLatin1Char('<'));
    return lt < 0 ? item : item.mid(lt + 1, item.size() - lt - 2);
}

// A list item: a plain address, or a display name followed by one plain address in angle brackets.
bool isMailboxItem(const QString& item)
{
    if (!item.endsWith(QLatin1Char('>')))
        return isPlainAddress(item);
    const qsizetype lt = item.lastIndexOf(QLatin1Char('<'));
    if (lt < 0 || !isPlainAddress(item.mid(lt + 1, item.size() - lt - 2)))
        return false;
    // lt is the last '<', so an earlier bracket would sit in the name. For example, a <b> <c@x> is
    // refused here.
    const QString name = item.left(lt);
    return !name.contains(QLatin1Char('<')) && !name.contains(QLatin1Char('>'));
}

} // namespace

// The checks run in a fixed order: control characters, each address's length, the field's length,
// the address count, then each item's form. The first failure is the only one reported.
QString AddressFieldProblem(const QString& caption, const QString& value, TAddressKind kind)
{
    const QString quoted = QStringLiteral("The ") + caption + QStringLiteral(" \"") + shown(value) + '"';
    if (std::any_of(value.begin(), value.end(), StoredText::IsControl))
        return quoted +
               QStringLiteral(" cannot be used: it holds a line break or another control character.");
    QStringList items;
    for (const QString& raw : splitAddressList(value))
        if (const QString item = raw.trimmed(); !item.isEmpty())
            items << item;
    for (const QString& item : std::as_const(items)) {
        // The length is counted in UTF-8 bytes, so a non-ASCII character in an address counts two
        // to four times against MaxAddressLength.
        const qsizetype length = addressOf(item).toUtf8().size();
        if (length > MaxAddressLength)
            return quoted + QStringLiteral(" cannot be used: its address is %1 characters long, and an "
                                           "e-mail address has at most %2.")
                                .arg(length)
                                .arg(MaxAddressLength);
    }
    // The e-mail windows' fields hold no more: a longer value would be cut there without a word.
    if (value.size() > MaxAddressFieldLength)
        return quoted + QStringLiteral(" is %1 characters long; an address field holds at most %2.")
                            .arg(value.size())
                            .arg(MaxAddressFieldLength);
    // An empty Sender or Single field is reported without quoting its value. A List field may be
    // empty.
    if (kind != TAddressKind::List) {
        if (items.isEmpty())
            return QStringLiteral("The ") + caption + QStringLiteral(" is empty.");
        if (items.size() > 1)
            return quoted + QStringLiteral(" holds %1 addresses; it takes exactly one.").arg(items.size());
    }
    // Items are already trimmed. Only the Sender kind refuses a display name; Single and List
    // accept "Name <a@x>".
    for (const QString& item : std::as_const(items)) {
        if (kind == TAddressKind::Sender && !isPlainAddress(item))
            return quoted + QStringLiteral(" is not a single e-mail address.");
        if (kind != TAddressKind::Sender && !isMailboxItem(item))
            return quoted + QStringLiteral(" cannot be used: \"") + shown(item) +
                   QStringLiteral("\" is not an e-mail address.");
    }
    return QString();
}

// Scans every line of the written message, headers and bodies alike. Each line is measured without
// its LF or a CR directly before it.
QString HeaderLineProblem(const QByteArray& message)
{
    QByteArray header; // the header the current line belongs to
    qsizetype from = 0;
    while (from < message.size()) {
        qsizetype end = message.indexOf('\n', from);
        if (end < 0)
            end = message.size();
        qsizetype length = end - from;
        if (length > 0 && message.at(from + length - 1) == '\r')
            --length;
        // fromRawData copies nothing; line is only valid while message is unchanged.
        const QByteArray line = QByteArray::fromRawData(message.constData() + from, length);
        if (!line.isEmpty() && line.front() != ' ' && line.front() != '\t') {
            const qsizetype colon = line.indexOf(':');
            // A line that does not start with a space or tab begins a new header. Its name is the
            // text before the first colon, if that text is non-empty and has no space.
            // Continuation lines keep the previous name, and any other line clears it, so an
            // over-long body line is reported without a header name.
            header = colon > 0 && !line.left(colon).contains(' ') ? line.left(colon) : QByteArray();
        }
        if (length > MaxHeaderLineLength) {
            const QString size = QStringLiteral(" is %1 characters long; a line of an e-mail may have at most %2.")
                                     .arg(length)
                                     .arg(MaxHeaderLineLength);
            return header.isEmpty() ? QStringLiteral("A line of this e-mail") + size
                                    : QStringLiteral("The ") + QString::fromLatin1(header) +
                                          QStringLiteral(" header line of this e-mail") + size;
        }
        // When the last line has no LF, end is message.size(), so this step ends the loop.
        from = end + 1;
    }
    return QString();
}

// More lenient than AddressFieldProblem: the address is whatever lies between the last '<' and a
// later last '>'. One pair of surrounding quotes is removed from the name, but escapes inside it
// are kept. For example, "Doe, J" <j@x> gives the name Doe, J and the address j@x. Items with no
// address are dropped.
QList<TMailbox> ParseAddressList(const QString& list)
{
    QList<TMailbox> result;
    const QStringList items = splitAddressList(list);
    for (QString item : items) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        TMailbox box;
        const int lt = item.lastIndexOf(QLatin1Char('<'));
        const int gt = item.lastIndexOf(QLatin1Char('>'));
        if (lt >= 0 && gt > lt) {
            box.Address = item.mid(lt + 1, gt - lt - 1).trimmed();
            box.Name = item.left(lt).trimmed();
            if (box.Name.size() >= 2 && box.Name.startsWith(QLatin1Char('"')) &&
                box.Name.endsWith(QLatin1Char('"')))
                box.Name = box.Name.mid(1, box.Name.size() - 2);
        } else {
            box.Address = item;
        }
        if (!box.Address.isEmpty())
            result << box;
    }
    return result;
}

// The leading bytes are tested against four image signatures before the file extension is looked
// at. So the contents decide the type whatever the file is named, and only PDF and plain text are
// known by extension.
QByteArray ContentTypeForFile(const QString& path, const QByteArray& data)
{
    if (data.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "image/gif";
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (data.startsWith("BM"))
        return "image/bmp";
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return "application/pdf";
    if (ext == QLatin1String("txt"))
        return "text/plain";
    return "application/octet-stream";
}

// Assigning a default-constructed message resets every member, including Mailer and Parts.
void TMailMessage::Clear()
{
    *this = TMailMessage();
}

QString TMailMessage::AddressProblem() const
{
    // Each row holds the caption, a pointer to the field and the kind of field. The loop returns
    // the first non-empty problem, so later fields go unchecked.
    const std::tuple<const char*, const QString*, TAddressKind> fields[] = {
        {"sender address", &SenderAddress, TAddressKind::Sender},
        {"To address", &Recipients, TAddressKind::Single},
        {"CC address", &CCList, TAddressKind::List},
        {"BCC address", &BCCList, TAddressKind::List}};
    for (const auto& [caption, value, kind] : fields)
        if (QString problem = AddressFieldProblem(QLatin1String(caption), *value, kind); !problem.isEmpty())
            return problem;
    return QString();
}

QString TMailMessage::Problem() const
{
    const QString problem = AddressProblem();
    // The header-line check only runs once the addresses pass. It serialises with the current time
    // and a new Message-ID, and the bytes checked here are not kept.
    return problem.isEmpty() ? HeaderLineProblem(Serialise()) : problem;
}

// Includes BCC, which Serialise never writes into a header. Parsing uses the lenient
// ParseAddressList, and an address listed twice is returned twice.
QStringList TMailMessage::EnvelopeRecipients() const
{
    QStringList all;
    for (const QString* list : {&Recipients, &CCList, &BCCList})
        for (const TMailbox& box : ParseAddressList(*list))
            all << box.Address;
    return all;
}

namespace {

// Only printable ASCII passes: a tab, line break or DEL also counts as non-ASCII and sends the
// text to the encoded-word path.
bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x7F || c.unicode() < 0x20)
            return false;
    return true;
}

// Header text taken as it is: a control character would end the header line early.
QByteArray withoutControls(QByteArray bytes)
{
    // Bytes 0x80 and above are kept, so UTF-8 text survives; only C0 controls and DEL are removed.
    bytes.removeIf([](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7F; });
    return bytes;
}

// Each line holds 76 base64 characters and ends in CR LF. For example, 100 bytes become 136
// characters, written as lines of 76 and 60. Empty data gives no lines at all.
QByteArray foldBase64(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (int i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

QByteArray normaliseLineEnds(const QString& text)
{
    QString t = text;
    // CR LF must be folded before lone CR is replaced. Otherwise "a\r\nb" would become "a\n\nb"
    // and gain an empty line. "a\r\nb\rc" ends up as "a\r\nb\r\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray utf8 = t.toUtf8();
    utf8.replace("\n", "\r\n");
    return utf8;
}

QByteArray newBoundary()
{
    // Two random 64-bit numbers in base 36 follow a fixed prefix that starts with "=_".
    // Quoted-printable always follows '=' with hex digits or a line end, and base64 has no '_', so
    // no encoded body can contain the boundary.
    return "=_pellomar_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
           QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

QByteArray quotedParameter(const QString& value)
{
    // Printable ASCII without quote or backslash is quoted as it is. Anything else becomes
    // *=UTF-8'' plus percent-encoding. For example, "Bericht ü.pdf" gives
    // *=UTF-8''Bericht%20%C3%BC.pdf, and callers append it directly to the parameter name.
    if (isAscii(value) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\\')))
        return '"' + value.toLatin1() + '"';
    // RFC 2231 for names outside ASCII; mail clients read it for file names.
    return QByteArray("*=UTF-8''") + value.toUtf8().toPercentEncoding();
}

QByteArray leafPart(const TMimePart& part)
{
    QByteArray out;
    // Text parts always declare UTF-8 and quoted-printable; every other part is base64.
    if (part.isText()) {
        out += "Content-Type: " + withoutControls(part.ContentType) + "; charset=UTF-8\r\n";
        out += "Content-Transfer-Encoding: quoted-printable\r\n";
    } else {
        out += "Content-Type: " + withoutControls(part.ContentType);
        if (!part.FileName.isEmpty()) {
            const QByteArray p = quotedParameter(part.FileName);
            // An encoded value starts with '*', so it attaches as name*=... with no '='. A quoted
            // value needs name=.
            out += p.startsWith('*') ? "; name" + p : "; name=" + p;
        }
        out += "\r\nContent-Transfer-Encoding: base64\r\n";
    }
    if (!part.ContentID.isEmpty())
        out += "Content-ID: <" + withoutControls(part.ContentID) + ">\r\n";
    // A Content-Disposition is written for attachments, and as inline for parts with a Content-ID.
    // A non-attachment without an ID gets none.
    if (part.Attachment || !part.ContentID.isEmpty()) {
        out += part.Attachment ? "Content-Disposition: attachment" : "Content-Disposition: inline";
        if (!part.FileName.isEmpty()) {
            const QByteArray p = quotedParameter(part.FileName);
            out += p.startsWith('*') ? "; filename" + p : "; filename=" + p;
        }
        out += "\r\n";
    }
    out += "\r\n";
    // The extra CR LF after quoted-printable text puts the next boundary line on a line of its
    // own. foldBase64 output already ends with one, unless the data is empty.
    out +=
        part.isText() ? EncodeQuotedPrintable(normaliseLineEnds(part.Text)) + "\r\n" : foldBase64(part.Data);
    return out;
}

// A multipart level when subtype is set, otherwise a leaf that borrows a part; that part must
// outlive serialiseNode.
struct Node
{
    QByteArray subtype; // empty: a leaf
    const TMimePart* leaf = nullptr;
    QList<Node> children;
};

QByteArray serialiseNode(const Node& node)
{
    if (node.subtype.isEmpty())
        return leafPart(*node.leaf);
    // Each multipart level gets its own boundary, so nested levels never share one.
    const QByteArray boundary = newBoundary();
    QByteArray out = "Content-Type: multipart/" + node.subtype + "; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const Node& child : node.children)
        out += "--" + boundary + "\r\n" + serialiseNode(child);
    out += "--" + boundary + "--\r\n";
    return out;
}

Node group(const QByteArray& subtype, const QList<Node>& children)
{
    // A single child is returned unwrapped, which is how each level appears only when it holds
    // more than one node. Serialise always passes at least one child.
    if (children.size() == 1)
        return children.first();
    Node n;
    n.subtype = subtype;
    n.children = children;
    return n;
}

Node leafNode(const TMimePart& part)
{
    Node n;
    n.leaf = &part;
    return n;
}

QByteArray addressHeader(const char* name, const QString& list)
{
    const QList<TMailbox> boxes = ParseAddressList(list);
    // An empty or unparsable list writes no header line at all.
    if (boxes.isEmpty())
        return QByteArray();
    QByteArrayList encoded;
    for (const TMailbox& box : boxes)
        encoded << EncodeMailbox(box);
    // Mailboxes after the first go on continuation lines. For example, a@x, b@y gives "To:
    // a@x,\r\n b@y\r\n".
    return QByteArray(name) + ": " + encoded.join(",\r\n ") + "\r\n";
}

} // namespace

QByteArray EncodeHeaderWord(const QString& text)
{
    // Printable ASCII, including the empty string, is written as it is.
    if (isAscii(text))
        return text.toLatin1();
    // Encoded words of at most 75 characters, never splitting a UTF-8 sequence.
    QByteArrayList words;
    QByteArray chunk;
    for (int i = 0; i < text.size(); ++i) {
        QString ch = text.at(i);
        // A surrogate pair is taken together so that toUtf8 sees the whole character.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch += text.at(++i);
        const QByteArray bytes = ch.toUtf8();
        // (n + 2) / 3 * 4 is the base64 length of n bytes. The chunk is flushed before it would
        // pass 60 base64 characters, so it never holds more than 45 bytes. 60 plus the 12
        // characters of the =?UTF-8?B? ... ?= wrapping gives 72, within 75.
        if ((chunk.size() + bytes.size() + 2) / 3 * 4 > 60) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    // Each encoded word goes on its own folded line, starting with a space.
    return words.join("\r\n ");
}

QByteArray EncodeMailbox(const TMailbox& box)
{
    const QByteArray address = withoutControls(box.Address.toUtf8());
    if (box.Name.isEmpty())
        return address;
    QByteArray name;
    if (isAscii(box.Name)) {
        QString n = box.Name;
        // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes
        // are not doubled again. Ann "A" becomes "Ann \"A\"".
        n.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""));
        name = '"' + n.toLatin1() + '"';
    } else {
        // Non-ASCII names become encoded words without quotes around them.
        name = EncodeHeaderWord(box.Name);
    }
    return name + " <" + address + ">";
}

QByteArray EncodeQuotedPrintable(const QByteArray& data)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    int column = 0;
    auto put = [&](const QByteArray& token) {
        // Tokens are one or three characters and are never split. A soft break "=\r\n" goes in
        // before a token that would pass column 75, so no line exceeds 76 characters.
        if (column + token.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += token;
        column += token.size();
    };
    for (int i = 0; i < data.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(data.at(i));
        // A CR LF pair passes through as a hard line break and resets the column. A lone CR or LF
        // is encoded as =0D or =0A.
        if (c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n') {
            out += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        // A space or tab at the end of the data or before a CR is encoded, as in "a \r\n" becoming
        // "a=20\r\n", so that trailing white space is not lost. '=' is always encoded.
        const bool lineEnd = i + 1 >= data.size() || data.at(i + 1) == '\r';
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnd);
        // A dot at the start of a line is encoded too, so no server or client mistakes it for the end.
        if (plain && !(c == '.' && column == 0))
            put(QByteArray(1, char(c)));
        else
            put(QByteArray("=") + hex[c >> 4] + hex[c & 15]);
    }
    return out;
}

QByteArray RfcDate(const QDateTime& date)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // offsetFromUtc is in seconds. For example, 19800 is 330 minutes, which is written "+0530",
    // and -12600 gives "-0330". UTC gives "+0000".
    const int offset = date.offsetFromUtc();
    const int absMinutes = qAbs(offset) / 60;
    // Day and month names are fixed English, independent of locale. dayOfWeek runs from Monday =
    // 1, which matches the table index plus one.
    return QStringLiteral("%1, %2 %3 %4 %5 %6%7%8")
        .arg(QLatin1String(days[date.date().dayOfWeek() - 1]))
        .arg(date.date().day())
        .arg(QLatin1String(months[date.date().month() - 1]))
        .arg(date.date().year())
        .arg(date.time().toString(QStringLiteral("HH:mm:ss")))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absMinutes / 60, 2, 10, QLatin1Char('0'))
        .arg(absMinutes % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray TMailMessage::Serialise(const QDateTime& date, const QByteArray& messageId) const
{
    QByteArray h;
    h += "Date: " + RfcDate(date) + "\r\n";
    h += "From: " + EncodeMailbox({SenderName, SenderAddress}) + "\r\n";
    h += addressHeader("To", Recipients);
    h += addressHeader("Cc", CCList);
    h += "Subject: " + EncodeHeaderWord(Subject) + "\r\n";
    QByteArray id = messageId;
    if (id.isEmpty()) {
        // Without a given ID, one is made from the time in base 36, a random number and the text
        // after the sender's last '@'. A sender without '@' uses localhost.
        const int at = SenderAddress.lastIndexOf(QLatin1Char('@'));
        const QByteArray domain =
            at >= 0 ? withoutControls(SenderAddress.mid(at + 1).toUtf8()) : QByteArray("localhost");
        id = QByteArray::number(date.toMSecsSinceEpoch(), 36) + '.' +
             QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '@' + domain;
    }
    h += "Message-ID: <" + id + ">\r\n";
    if (!Mailer.isEmpty())
        h += "X-Mailer: " + EncodeHeaderWord(Mailer) + "\r\n";
    h += "MIME-Version: 1.0\r\n";

    const TMimePart* plain = nullptr;
    const TMimePart* html = nullptr;
    QList<Node> pictures, attachments;
    // Only the first text/plain and the first text/html that are not attachments become the texts;
    // the match is on the exact content type. Later ones, and parts without a Content-ID, become
    // attachments. Other parts with an ID become pictures.
    for (const TMimePart& part : Parts) {
        if (part.Attachment)
            attachments << leafNode(part);
        else if (part.ContentType == "text/plain" && !plain)
            plain = &part;
        else if (part.ContentType == "text/html" && !html)
            html = &part;
        else if (!part.ContentID.isEmpty())
            pictures << leafNode(part);
        else
            attachments << leafNode(part);
    }
    // Body is only used when Parts has no text at all. The local part stays alive until the
    // return, after serialiseNode has read it.
    TMimePart bodyPart;
    if (!plain && !html) {
        bodyPart.ContentType = "text/plain";
        bodyPart.Text = Body;
        plain = &bodyPart;
    }
    QList<Node> alternatives;
    if (plain)
        alternatives << leafNode(*plain);
    // Without HTML there is no related level: pictures go into mixed before the attachments, still
    // marked inline by their Content-ID. For example, Parts holding HTML, a logo with an ID and a
    // PDF give mixed(related(html, logo), pdf).
    if (html)
        alternatives << group("related", QList<Node>{leafNode(*html)} + pictures);
    else
        attachments = pictures + attachments;
    Node root = group("alternative", alternatives);
    if (!attachments.isEmpty())
        root = group("mixed", QList<Node>{root} + attachments);
    // The root part's Content-Type line becomes the last top-level header, followed by its blank
    // line and body. A message with just Body ends in a single text/plain leaf.
    return h + serialiseNode(root);
}
