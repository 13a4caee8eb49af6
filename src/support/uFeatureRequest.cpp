/*
 * Collects a feature request in a fixed-size dialog and mails it to the feature-request mailbox
 * through the program's current e-mail account. RunFeatureRequest creates the dialog and copies
 * its text, attachment path and CC choice when it finishes. It hands them to SendFeatureRequest
 * only on the mrYes result. The dialog itself sends nothing: its Send button re-checks the
 * attachment with CheckFeatureRequestAttachment and ends with mrYes. SendFeatureRequest fills the
 * e-mail controller's shared message, sends it, clears its parts and logs the sent mail.
 */
#include "support/uFeatureRequest.h"

#include "core/DateTimeUtils.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/OrderHost.h"
#include "core/uPellomarShow.h"
#include "mail/uEmail.h"
#include "mail/uMailDialog.h"
#include "support/uSupportAddresses.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using DialogKit::place;

namespace {

// The attachment label shows this as both caption and tool tip whenever no file is chosen, and
// clearAttachment restores both.
const QString kNoAttachment = QStringLiteral("No Attachment");

// A paper clip for the attachment button.
QIcon paperClipIcon()
{
    // Drawn in code at 20 by 20 pixels on a transparent background: an antialiased rounded outline
    // with two inner strokes and no fill.
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3861BE), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6, 2, 8, 16), 4, 4);
    p.drawLine(QPointF(9, 6), QPointF(9, 14));
    p.drawLine(QPointF(11, 4.5), QPointF(11, 14));
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

// A path that is not an existing regular file, such as a folder or a file removed since it was
// chosen, is Missing. Only a file above MaxFeatureRequestAttachment is TooLarge, so one of exactly
// 1048576 bytes passes.
TAttachmentCheck CheckFeatureRequestAttachment(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return TAttachmentCheck::Missing;
    return info.size() > MaxFeatureRequestAttachment ? TAttachmentCheck::TooLarge : TAttachmentCheck::Ok;
}

QString ShortenAttachmentPath(const QString& path)
{
    // Example: a 100-character path becomes its first 34 characters, three dots and its last 34,
    // 71 characters in all, while a 71-character path is shown whole.
    if (path.size() < 72)
        return path;
    return path.left(34) + QStringLiteral("...") + path.right(34);
}

TfrmFeatureRequest::TfrmFeatureRequest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFeatureRequest"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Feature Request"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setFixedSize(750, 400);
    setFont(TahomaFont(8));

    // The note and the two captions are painted once into the background image rather than made
    // into widgets, and imgMain, which spans the whole dialog, shows that image.
    QImage background = DialogKit::Background(size(), QStringLiteral("Feature Request"));
    {
        QPainter p(&background);
        p.setRenderHint(QPainter::TextAntialiasing);
        DialogKit::Note(
            p, {28, 48, 694, 30},
            QStringLiteral("Tell us what would make Pellomar Brevanta Lite work better for you. Your "
                           "request is sent by e-mail through your current e-mail account; you may "
                           "attach one file of up to 1 MB."));
        DialogKit::Label(p, 28, 84, QStringLiteral("Your Feature Request:"), true);
        DialogKit::Label(p, 28, 338, QStringLiteral("Attachment:"), true);
    }
    // Created before the other widgets so that, as an earlier sibling, it stays beneath them.
    imgMain = place<QLabel>(this, "imgMain", {0, 0, 750, 400});
    imgMain->setPixmap(QPixmap::fromImage(background));

    memoFeatureRequestText = place<QPlainTextEdit>(this, "memoFeatureRequestText", {28, 102, 694, 222});
    memoFeatureRequestText->setFont(TahomaFont(9));
    elsbAttachment = place<QToolButton>(this, "elsbAttachment", {104, 332, 26, 26});
    elsbAttachment->setIcon(paperClipIcon());
    elsbAttachment->setAutoRaise(true);
    elsbAttachment->setToolTip(QStringLiteral("Attach a File (Max. 1 MB)"));
    lblAttachment = place<QLabel>(this, "lblAttachment", kNoAttachment, {136, 338, 420, 14});
    lblAttachment->setToolTip(kNoAttachment);
    cbCCMyself = place<QCheckBox>(this, "cbCCMyself", QStringLiteral("CC to myself"), {28, 366, 140, 20});
    // Checked by default, and RunFeatureRequest also starts from true before the dialog reports
    // back.
    cbCCMyself->setChecked(true);
    cbCCMyself->setToolTip(QStringLiteral("Send a copy of this Feature Request E-mail to myself"));
    btnSend = place<QPushButton>(this, "btnSend", QStringLiteral("Send"), {562, 364, 75, 25});
    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), {643, 364, 75, 25});
    // No button is default or auto-default, so Enter does not press Send or Cancel.
    btnSend->setDefault(false);
    btnSend->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(elsbAttachment, &QToolButton::clicked, this, &TfrmFeatureRequest::onAttachmentClicked);
    connect(btnSend, &QPushButton::clicked, this, &TfrmFeatureRequest::onSendClicked);
    // Cancel rejects, so RunFeatureRequest sees a result other than mrYes and sends nothing.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmFeatureRequest::clearAttachment()
{
    AttachmentPath.clear();
    lblAttachment->setText(kNoAttachment);
    lblAttachment->setToolTip(kNoAttachment);
}

void TfrmFeatureRequest::onAttachmentClicked()
{
    // Closing the chooser without a file clears any earlier choice rather than keeping it.
    const QString file = TMailDialogBase::ChooseAttachmentFile()(this);
    if (file.isEmpty()) {
        clearAttachment();
        return;
    }
    // The full path is kept for sending and shown in the tool tip, while the label gets the
    // shortened form.
    AttachmentPath = file;
    lblAttachment->setText(ShortenAttachmentPath(file));
    lblAttachment->setToolTip(file);
}

void TfrmFeatureRequest::onSendClicked()
{
    // The file is checked again at send time because it may have been removed or grown since it
    // was chosen. On a failed check the attachment is dropped and the dialog stays open, so the
    // user can attach another file or send without one.
    if (!AttachmentPath.isEmpty()) {
        switch (CheckFeatureRequestAttachment(AttachmentPath)) {
        case TAttachmentCheck::Missing:
            clearAttachment();
            ShowPlainMessage(QStringLiteral("Your attached file cannot be included with this message."));
            return;
        case TAttachmentCheck::TooLarge:
            clearAttachment();
            ShowPlainMessage(QStringLiteral("Your attached file is greater than 1 MB and may not be sent."));
            return;
        case TAttachmentCheck::Ok:
            break;
        }
    }
    // RunFeatureRequest compares the result against mrYes, not against Accepted.
    done(mrYes);
}

bool SendFeatureRequest(TOrderHost& main, const QString& text, bool ccMyself, const QString& attachmentPath)
{
    // The account must be configured before anything is built; a refusal from
    // EnsureEmailConfigured ends the send with false.
    TEmailController& mail = *main.Mail();
    if (!mail.EnsureEmailConfigured())
        return false;
    const TEmailAccount account = main.Settings.account(mail.CurrentEmailAccount);
    // The subject carries the sender's address and the current date and time in the given format.
    const QString subject = QStringLiteral("Feature Request from ") + account.YourEmail +
                            QStringLiteral(" on ") + FormatDateTime(QStringLiteral("dddddd tttt"), Now());
    // Any of these missing ends with a message and false before the shared message is touched. A
    // port of 0 passes this test; only a negative one fails.
    if (account.SMTPServer.isEmpty() || account.SMTPPort < 0 || account.UserName.isEmpty() ||
        account.YourEmail.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Your E-mail options have not been configured for this account."));
        return false;
    }
    // The controller's shared Message is filled field by field. Parts is appended to, so it has to
    // be empty on entry; the clears after a send and after a failed attachment keep it so.
    mail.PrepareMessage(account.SMTPServer, account.SMTPPort, account.UserName, account.YourEmail);
    mail.SetServerAccount(account);
    TMailMessage& message = mail.Message;
    message.Body = text;
    TMimePart plain;
    plain.ContentType = "text/plain";
    plain.Text = text;
    message.Parts << plain;
    // With the box unchecked the CC list is emptied, so a CC left on the controller from an
    // earlier message is not reused.
    message.CCList = ccMyself ? account.YourEmail : QString();
    message.BCCList.clear();
    message.Subject = subject;
    // The whole file is read into memory. The size limit is enforced by the dialog, not here.
    if (!attachmentPath.isEmpty()) {
        QFile file(attachmentPath);
        if (!file.open(QIODevice::ReadOnly)) {
            // Gone since the dialog checked it: say so rather than send the request without it.
            ShowPlainMessage(QStringLiteral("Your attached file cannot be included with this message."));
            message.Parts.clear();
            return false;
        }
        TMimePart part;
        part.ContentType = "application/octet-stream";
        // The single attachment always gets the content ID attach_1 and goes out as generic binary
        // data under its file name without the folder.
        part.ContentID = "attach_1";
        part.Attachment = true;
        part.FileName = QFileInfo(attachmentPath).fileName();
        part.Data = file.readAll();
        message.Parts << part;
    }
    // The request always goes to the fixed feature-request mailbox, and the user's own address can
    // only be added as CC.
    message.Recipients = QString::fromLatin1(SupportAddresses::FeatureRequestMailbox);
    const bool sent = mail.SendPreparedMessage(
        QStringLiteral("Error occurred while E-mailing Data File.  Please check your Email options."));
    // Cleared whether or not the send worked, so these parts never carry over to the next message
    // built on the same controller.
    message.Parts.clear();
    if (!sent)
        return false;
    // Only a sent request is logged, and EmailLogged is emitted after the row is added.
    TEmailLogRow row;
    row.To = QString::fromLatin1(SupportAddresses::FeatureRequestMailbox);
    // The From column joins the user name and the address in angle brackets, with no space between
    // them.
    row.From = account.UserName + QStringLiteral("<") + account.YourEmail + QStringLiteral(">");
    row.CC = account.UserCC;
    row.BCC = account.YourEmail;
    row.Title = subject;
    row.Body = text;
    row.HTMLBody = text;
    mail.LogSentEmail(row);
    emit mail.EmailLogged();
    ShowPlainMessage(QStringLiteral("The Feature Request has been sent."));
    return true;
}

void RunFeatureRequest(TOrderHost& main)
{
    // CreateFormChecked may leave the pointer null, in which case nothing is shown or sent.
    TfrmFeatureRequest* frmFeatureRequest = nullptr;
    CreateFormChecked(frmFeatureRequest, &main);
    if (!frmFeatureRequest)
        return;
    // ModalFormOpen stays true while the dialog is up and while the request is sent, and both
    // result paths reset it below.
    ModalFormOpen() = true;
    // Read before the dialog is released.
    QString text, attachment;
    bool ccMyself = true;
    // The locals are captured by reference. finished is emitted during ShowCreatedFormModal, while
    // they still exist, and the dialog is the context object, so the connection ends with the
    // dialog.
    QObject::connect(frmFeatureRequest, &QDialog::finished, frmFeatureRequest, [&](int) {
        text = frmFeatureRequest->memoFeatureRequestText->toPlainText();
        attachment = frmFeatureRequest->AttachmentPath;
        ccMyself = frmFeatureRequest->cbCCMyself->isChecked();
    });
    const int result = ShowCreatedFormModal(frmFeatureRequest);
    if (result == mrYes) {
        // The return value is not used here; SendFeatureRequest shows its own messages.
        SendFeatureRequest(main, text, ccMyself, attachment);
        main.setEnabled(true);
    }
    ModalFormOpen() = false;
}
