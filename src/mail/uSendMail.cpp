/*
 * Lays out the send window: the shared address fields from the base dialog, an attachment row with
 * its caption, and a message editor below them that wraps at its width.
 */
#include "mail/uSendMail.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

TfrmSendMail::TfrmSendMail(QWidget* parent)
    : TMailDialogBase(QStringLiteral("frmSendMail"), QStringLiteral("Pellomar Brevanta Lite: Send E-mail"),
                      parent)
{
    // 104 + 3 × 36 = 212, the row where the attachment button and caption below are placed.
    placeFields(104, 36);
    elsbAttachment->move(110, 212);
    lblAttachment->move(144, 214);
    drawCaption(212, QStringLiteral("Attachment:"));
    drawCaption(250, QStringLiteral("Message:"));
    memEmail = new QPlainTextEdit(this);
    memEmail->setObjectName(QStringLiteral("memEmail"));
    memEmail->setGeometry(11, 276, 698, 266);
    memEmail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}
