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

// Why an address field cannot be used, as a sentence that names the field and shows its value; empty
// when it can. Every address must be one plain address ("name@domain", a display name before it in
// angle brackets where a list allows); no field may hold a control character (a line break would
// add header lines or a second message). A list field (To, CC) may hold several, a single one (the
// sender) exactly one, without a name. An empty list is no problem; an empty single field is.
QString AddressFieldProblem(const QString& caption, const QString& value, bool list);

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

    // The first problem of the sender, To, CC and BCC, in that order (AddressFieldProblem).
    QString AddressProblem() const;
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
