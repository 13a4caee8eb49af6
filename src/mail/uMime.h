#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One part of a message: a text (HTML or plain), an inline picture (with a Content-ID) or an attachment.
struct TMimePart
{
    QByteArray ContentType; // without parameters for text: the charset is always UTF-8
    QString Text;           // text parts
    QByteArray Data;        // pictures and attachments
    QByteArray ContentID;   // without the angle brackets; empty for none
    QString FileName;       // attachments and pictures; empty for none
    bool Attachment = false;

    bool isText() const { return ContentType.startsWith("text/"); }
};

// A mailbox from an address list: display name (may be empty) and address.
struct TMailbox
{
    QString Name;
    QString Address;
};

// Splits "A <a@x>, b@y; "C, D" <c@z>" at commas and semicolons outside quotes and angle brackets.
QList<TMailbox> ParseAddressList(const QString& list);

// What an address field may hold.
enum class TAddressKind {
    Sender, // exactly one plain address ("name@domain"), no display name: the account's own
    Single, // exactly one address, a display name before it in angle brackets allowed: To
    List,   // any number of such addresses, or none: CC
};

// The most an address field of the e-mail windows holds, the longest address the mail system takes
// (RFC 5321) and the longest header line (RFC 5322), without its line end.
constexpr int MaxAddressFieldLength = 255;
constexpr int MaxAddressLength = 254;
constexpr int MaxHeaderLineLength = 998;

// Why an address field cannot be used, as a sentence that names the field and shows its value; empty
// when it can. Every send checks its fields with it, so that a value holding a list (an imported
// customer record, say) can never add recipients: a Sender or Single field holds exactly one address.
// No field may hold a control character (a line break would add header lines or a second message),
// an address longer than MaxAddressLength, or more than a field holds (MaxAddressFieldLength), which
// a field would otherwise cut without a word. An empty List is no problem; an empty single field is.
QString AddressFieldProblem(const QString& caption, const QString& value, TAddressKind kind);

// The first header line of a written message (its own or a part's) longer than MaxHeaderLineLength,
// as a sentence naming the header; empty when there is none.
QString HeaderLineProblem(const QByteArray& message);

// The content type for a file, judged by its contents first (a logo named .jpg may be a bitmap).
QByteArray ContentTypeForFile(const QString& path, const QByteArray& data);

// The message the composing windows fill and the SMTP client sends.
struct TMailMessage
{
    QString SenderName;
    QString SenderAddress;
    QString Recipients; // To, as typed
    QString CCList;
    QString BCCList;
    QString Subject;
    QString Body;
    QString Mailer;
    QList<TMimePart> Parts;

    void Clear(); // headers, body, address lists and parts

    // The first problem of the sender, To, CC and BCC, in that order (AddressFieldProblem; To takes
    // one address, CC and BCC a list).
    QString AddressProblem() const;
    // The address problem, or else that of a header line of the message as it would be written.
    QString Problem() const;
    // Every envelope recipient of To, CC and BCC.
    QStringList EnvelopeRecipients() const;
    // The whole message as it goes over the wire (CR LF line ends; the SMTP layer does dot-stuffing).
    // Texts are UTF-8 in quoted-printable; pictures sit in a related part beside the HTML, so the
    // layout is mixed( alternative( plain, related( html, pictures ) ), attachments ), each level
    // only where it has something to hold.
    QByteArray Serialise(const QDateTime& date = QDateTime::currentDateTime(),
                         const QByteArray& messageId = QByteArray()) const;
};

// Header helpers (RFC 2047 / RFC 5322), exposed for tests.
QByteArray EncodeHeaderWord(const QString& text);
QByteArray EncodeMailbox(const TMailbox& mailbox);
QByteArray EncodeQuotedPrintable(const QByteArray& data);
QByteArray RfcDate(const QDateTime& date);
