/*
 * Builds the fixed-size frame the mail dialogs share: a toolbar and a bottom pair of buttons that
 * close the dialog with result 6 (Send E-mail) or 7 (Don't Send E-mail), a header showing the
 * account name with a button that pops up the account menu, To, CC and Subject fields, and an
 * attachment chooser. Subclasses position the fields with placeFields and add captions with
 * drawCaption; both paint onto m_background, which a full-size label lowered behind every other
 * widget displays. SetAccounts sets the menu's texts and check and redraws the header; a choice
 * made in the menu goes to OnAccountChosen when one is set. The file chooser is a static function
 * that can be replaced.
 */
#include "mail/uMailDialog.h"

#include "core/DialogArt.h"
#include "core/Fonts.h"
#include "mail/uEmail.h"
#include "mail/uMime.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

namespace {

// Creates, names and positions a child widget. An empty rect leaves it zero-sized until
// placeFields gives it a geometry.
template <class T> T* place(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

// A 20x20 transparent icon: true draws the paperclip path, false a rounded rectangle crossed by a
// V.
QIcon glyph(bool paperclip)
{
    QPixmap pix(20, 20);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x31, 0x6A, 0xC5), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (paperclip) {
        QPainterPath clip;
        clip.moveTo(13, 6);
        clip.lineTo(13, 15);
        clip.arcTo(QRectF(7, 12, 6, 6), 0, -180);
        clip.lineTo(7, 4);
        clip.arcTo(QRectF(7, 1, 8, 6), 180, -180);
        clip.lineTo(15, 14);
        p.drawPath(clip);
    } else {
        p.drawRoundedRect(QRectF(2, 4, 16, 12), 2, 2);
        p.drawLine(QPointF(3, 5), QPointF(10, 11));
        p.drawLine(QPointF(10, 11), QPointF(17, 5));
    }
    return QIcon(pix);
}

} // namespace

TMailDialogBase::TMailDialogBase(const QString& objectName, const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlag(Qt::Tool);
    setFixedSize(721, 605);
    m_background = FramedDialogBackground(size());
    // Covers the whole dialog; applyBackground lowers it so the widgets created afterwards stay
    // visible above it.
    imgMain = place<QLabel>(this, "imgMain", rect());

    tbMain = place<QToolBar>(this, "tbMain", {14, 10, 400, 30});
    TBItem2 = tbMain->addAction(QStringLiteral("Send E-mail"));
    TBItem2->setObjectName(QStringLiteral("TBItem2"));
    TBItem1 = tbMain->addAction(QStringLiteral("Don't Send E-mail"));
    TBItem1->setObjectName(QStringLiteral("TBItem1"));
    connect(TBItem2, &QAction::triggered, this, [this] { done(6); });
    connect(TBItem1, &QAction::triggered, this, [this] { done(7); });

    imgHeader = place<QLabel>(this, "imgHeader", {14, 44, 693, 40});
    elsb_EmailAccount = place<QToolButton>(imgHeader, "elsb_EmailAccount", {655, 8, 32, 24});
    elsb_EmailAccount->setToolTip(QStringLiteral("E-mail Account"));
    elsb_EmailAccount->setIcon(glyph(false));
    // MakeAccountMenu fills these three slots; they are copied into fields so accountItem and
    // SetAccounts can reach them.
    QAction* items[3];
    popupmenuEmailAccount = MakeAccountMenu(
        this, this,
        [this](int account) {
            // The dialog only reports the choice; with no handler set, picking an account changes
            // only the menu's check.
            if (OnAccountChosen)
                OnAccountChosen(account);
        },
        items);
    tbiEmailAccount1 = items[0];
    tbiEmailAccount2 = items[1];
    tbiEmailAccount3 = items[2];
    connect(elsb_EmailAccount, &QToolButton::clicked, this, [this] {
        // Pops up just under the button, aligned with its left edge.
        popupmenuEmailAccount->popup(elsb_EmailAccount->mapToGlobal(QPoint(0, elsb_EmailAccount->height())));
    });

    txtEmailTo = place<QLineEdit>(this, "txtEmailTo", {});
    txtEmailCC = place<QLineEdit>(this, "txtEmailCC", {});
    txtEmailSubject = place<QLineEdit>(this, "txtEmailSubject", {});
    // An address value longer than a field is refused before it fills one (AddressFieldProblem).
    for (QLineEdit* e : {txtEmailTo, txtEmailCC, txtEmailSubject})
        e->setMaxLength(MaxAddressFieldLength);

    elsbAttachment = place<QToolButton>(this, "elsbAttachment", {440, 206, 28, 24});
    elsbAttachment->setToolTip(QStringLiteral("Attach a File"));
    elsbAttachment->setIcon(glyph(true));
    lblAttachment = place<QLabel>(this, "lblAttachment", {474, 208, 233, 20});
    lblAttachment->setText(QStringLiteral("No Attachment"));
    lblAttachment->setToolTip(QStringLiteral("No Attachment"));
    lblAttachment->setFont(TahomaFont(8));
    connect(elsbAttachment, &QToolButton::clicked, this, &TMailDialogBase::ChooseAttachment);

    elbtnSendEmail = place<QPushButton>(this, "elbtnSendEmail", {437, 558, 130, 28});
    elbtnSendEmail->setText(QStringLiteral("Send E-mail"));
    elbtnCancelEmail = place<QPushButton>(this, "elbtnCancelEmail", {577, 558, 130, 28});
    elbtnCancelEmail->setText(QStringLiteral("Don't Send E-mail"));
    connect(elbtnSendEmail, &QPushButton::clicked, this, [this] { done(6); });
    connect(elbtnCancelEmail, &QPushButton::clicked, this, [this] { done(7); });
    // No default button: a message half written must not go out on Enter.
    for (QPushButton* b : {elbtnSendEmail, elbtnCancelEmail}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Ctrl with either Return or keypad Enter sends, through these shortcuts and through
    // keyPressEvent alike; plain Enter never sends.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { done(6); });
    // The header shows no account name until SetAccounts is called.
    drawHeader(QString());
    applyBackground();
}

void TMailDialogBase::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter never reach QDialog's handler, so they cannot close the dialog through a
    // default button; other keys, Escape among them, still go to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ControlModifier)
            done(6);
        else if (qobject_cast<QLineEdit*>(focusWidget()))
            focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMailDialogBase::placeFields(int top, int step)
{
    const std::pair<QLineEdit*, const char*> fields[] = {
        {txtEmailTo, "To:"}, {txtEmailCC, "CC:"}, {txtEmailSubject, "Subject:"}};
    // Each field goes at x 110, and its caption is painted at the same y; for example top 104 and
    // step 36 give rows at 104, 140 and 176.
    for (const auto& [edit, caption] : fields) {
        edit->setGeometry(110, top, 597, 22);
        drawCaption(top, QLatin1String(caption));
        top += step;
    }
}

void TMailDialogBase::drawCaption(int y, const QString& text)
{
    // Captions are painted into the kept background, so they stay for the dialog's lifetime; a
    // second call at the same y paints over the first. Text fits in x 20..106, left of the fields
    // at x 110.
    QPainter p(&m_background);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(TahomaFont(9, true));
    p.setPen(QColor(0x1F, 0x3B, 0x73));
    p.drawText(QRect(20, y, 86, 22), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The painter has to finish before applyBackground converts the image, or the new text may be
    // missing from the pixmap.
    p.end();
    applyBackground();
}

void TMailDialogBase::applyBackground()
{
    imgMain->setPixmap(QPixmap::fromImage(m_background));
    imgMain->lower();
}

void TMailDialogBase::drawHeader(const QString& accountName)
{
    QImage bmp = ScreenImage(imgHeader->size());
    const QSize size = imgHeader->size();
    // Every pixel is filled here, so only the size and format of the image from ScreenImage carry
    // through.
    bmp.fill(0xFFEEF2FA);
    QPainter p(&bmp);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xA7, 0xBA, 0xE4));
    // The half-pixel offset puts the 1-pixel pen on pixel centres, so the rounded border lies
    // fully inside the image.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6, 6);
    p.setFont(TahomaFont(8));
    p.setPen(QColor(0xA9, 0xA9, 0x9F));
    p.drawText(QRect(12, 0, 90, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("E-mail Account:"));
    p.setFont(TahomaFont(12));
    p.setPen(Qt::black);
    p.drawText(QRect(110, 0, 530, size.height()), Qt::AlignLeft | Qt::AlignVCenter, accountName);
    p.end();
    imgHeader->setPixmap(QPixmap::fromImage(bmp));
}

QAction* TMailDialogBase::accountItem(int n) const
{
    // Any n outside 1..3 gives nullptr.
    return n == 1 ? tbiEmailAccount1 : n == 2 ? tbiEmailAccount2 : n == 3 ? tbiEmailAccount3 : nullptr;
}

void TMailDialogBase::SetAccounts(const QStringList& captions, int checked)
{
    // captions[n-1] belongs to account n; a missing entry gives empty text. A checked value
    // outside 1..3 leaves every item unchecked and the header name empty.
    for (int n = 1; n <= 3; ++n) {
        accountItem(n)->setText(captions.value(n - 1));
        accountItem(n)->setChecked(n == checked);
    }
    drawHeader(captions.value(checked - 1));
}

std::function<QString(QWidget*)>& TMailDialogBase::ChooseAttachmentFile()
{
    // Created once and shared; whatever is assigned through the returned reference is used by
    // every later ChooseAttachment, in every dialog.
    static std::function<QString(QWidget*)> chooser = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Attach a File"));
    };
    return chooser;
}

void TMailDialogBase::ChooseAttachment()
{
    const QString file = ChooseAttachmentFile()(this);
    // Cancelling the chooser gives an empty name, which clears any earlier attachment rather than
    // keeping it.
    if (file.isEmpty()) {
        AttachmentPath.clear();
        lblAttachment->setText(QStringLiteral("No Attachment"));
        lblAttachment->setToolTip(QStringLiteral("No Attachment"));
    } else {
        AttachmentPath = file;
        // The label shows only the file name; the tooltip holds the full path.
        lblAttachment->setText(QFileInfo(file).fileName());
        lblAttachment->setToolTip(file);
    }
}
