/*
 * A five-page first-start wizard painted onto one background image: details, customer import,
 * product import, e-mail server, completion. The same two line edits serve as name and company on
 * page 0 and as e-mail and server on page 3, so Next copies their text into m_name, m_company,
 * m_email, m_server and m_port as it leaves a page. Next checks and acts on the current page, goOn
 * clears it and starts the timer, tick draws the walking figure for kWalkTicks frames and then
 * showPage paints the next page. Next does nothing while the figure walks, and on the last page it
 * hands the gathered answers to ApplyWizardAnswers.
 */
#include "setup/uStartupWizard.h"

#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/uPellomarShow.h"
#include "setup/uOptionsRules.h"
#include "setup/uWalkingFigure.h"
#include "transfer/uCustomerImport.h"
#include "transfer/uImportFromACT.h"
#include "transfer/uProductsImport.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace DialogKit;

namespace {

constexpr QRgb kCompletionText = 0xFF3458A8;
// With the timer's 20 ms interval, 16 ticks make each walk between pages last about 320 ms.
constexpr int kWalkTicks = 16;

// Indexed by m_page; Next never advances past the fifth page, so the index stays within these
// titles.
const char* const kTitles[] = {"Your Details", "Import Customers", "Import Products", "E-mail Server",
                               "Completion"};

// The two pictures of the left side: a small progress chart with ticked stages, and a hill the figure
// starts from.
void drawDecorations(QImage& image)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Panel(p, QRect(18, 56, 120, 100), InfoPanel);
    // Three rows: the first two are tinted and ticked as done, the third left white, and each
    // row's line is 12 pixels shorter than the one above (56, 44, 32).
    for (int i = 0; i < 3; ++i) {
        const QRectF box(32, 68 + i * 28, 92, 20);
        p.setPen(QPen(QColor::fromRgba(FieldBorder), 1));
        p.setBrush(i < 2 ? QColor(0xF4, 0xF8, 0xFF) : Qt::white);
        p.drawRoundedRect(box, 4, 4);
        if (i < 2) {
            p.setPen(QPen(QColor(0x3C, 0x9A, 0x4A), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(
                QPolygonF({QPointF(38, 78 + i * 28), QPointF(42, 82 + i * 28), QPointF(49, 72 + i * 28)}));
        }
        p.setPen(QPen(QColor::fromRgba(RuleColour), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(56, 78 + i * 28), QPointF(112 - i * 12, 78 + i * 28));
    }
    // The hill ends at x 150, where showEvent places the walking figure.
    QPainterPath hill;
    hill.moveTo(7, 236);
    hill.cubicTo(40, 170, 110, 168, 150, 236);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDA, 0xE2, 0xF4));
    p.drawPath(hill);
}

} // namespace

TfrmStartupWizard::TfrmStartupWizard(TSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("frmStartupWizard"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Startup Wizard"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    setFixedSize(488, 243);
    setFont(TahomaFont(8));

    // Every page paints into this one image, which imgMain shows as a pixmap; each change to it
    // needs refresh to appear.
    m_bitmap = Background(size(), QStringLiteral("Startup Wizard:"));
    drawDecorations(m_bitmap);
    // imgMain covers the whole dialog and is the parent of every control below.
    imgMain = place<QLabel>(this, "imgMain", QRect(QPoint(0, 0), size()));

    edUserName = Field(imgMain, "edUserName", QRect(160, 72, 281, 18), 255);
    edUserCompany = Field(imgMain, "edUserCompany", QRect(160, 128, 281, 18), 255);
    edSMTPPort = Field(imgMain, "edSMTPPort", QRect(320, 182, 50, 18), 5);
    radiobtnLeaveUntilLater = place<QRadioButton>(
        imgMain, "radiobtnLeaveUntilLater", QStringLiteral("Leave until later"), QRect(168, 80, 260, 20));
    radiobtnTextImport =
        place<QRadioButton>(imgMain, "radiobtnTextImport", QStringLiteral("Import from text or .csv file"),
                            QRect(168, 104, 260, 20));
    radiobtnACTImport = place<QRadioButton>(imgMain, "radiobtnACTImport", QStringLiteral("Import from ACT!"),
                                            QRect(168, 128, 260, 20));
    radiobtnLeaveUntilLater->setChecked(true);
    btnNext = place<QPushButton>(imgMain, "btnNext", QStringLiteral("Next"), QRect(402, 208, 75, 25));
    btnNext->setAutoDefault(false);
    connect(btnNext, &QPushButton::clicked, this, &TfrmStartupWizard::Next);
    timerBunny = new QTimer(this);
    timerBunny->setObjectName(QStringLiteral("timerBunny"));
    timerBunny->setInterval(20);
    connect(timerBunny, &QTimer::timeout, this, &TfrmStartupWizard::tick);
    // Key presses on these controls pass through eventFilter, which turns Return and Enter into a
    // focus move or Next.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edUserName, edUserCompany, edSMTPPort, radiobtnLeaveUntilLater,
                                         radiobtnTextImport, radiobtnACTImport, btnNext})
        w->installEventFilter(this);

    // Preloaded from the settings, so running the wizard again shows the current answers; the
    // e-mail values are held aside because their edits still show name and company.
    edUserName->setText(settings.Name);
    edUserCompany->setText(settings.Company);
    const TEmailAccount& account = settings.account(1);
    m_email = account.YourEmail;
    m_server = account.SMTPServer;
    m_port = account.SMTPPort;
    // Only name and company are visible at first; showPage shows what each page needs.
    for (QWidget* w : std::initializer_list<QWidget*>{edSMTPPort, radiobtnLeaveUntilLater, radiobtnTextImport,
                                                      radiobtnACTImport})
        w->hide();
    refresh();
}

bool TfrmStartupWizard::Walking() const
{
    return timerBunny->isActive();
}

void TfrmStartupWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later show events keep the current page and the figure's position.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The figure starts where the hill drawn by drawDecorations ends.
    m_figureX = 150;
    showPage();
    edUserName->setFocus();
}

void TfrmStartupWizard::refresh()
{
    imgMain->setPixmap(QPixmap::fromImage(m_bitmap));
}

void TfrmStartupWizard::frameControl(const QRect& area, const QString& caption, int margin)
{
    // Paints into m_bitmap only; callers need refresh afterwards for it to show.
    QPainter p(&m_bitmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect inner = area.adjusted(-margin, -margin, margin, margin);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(RuleColour));
    p.drawRoundedRect(QRectF(inner.adjusted(-1, -1, 1, 1)), 5, 5);
    p.fillRect(inner, Qt::white);
    const QFont font = TahomaFont(10, true);
    p.setFont(font);
    p.setPen(QColor::fromRgba(HeadingColour));
    // The baseline sits 4 pixels above the box plus the font's descent, so the caption's lowest
    // strokes clear the border.
    p.drawText(inner.left() - 1, inner.top() - 1 - 3 - QFontMetrics(font, &m_bitmap).descent(), caption);
}

void TfrmStartupWizard::showPage()
{
    {
        QPainter p(&m_bitmap);
        // Clears the page area and the title strip first, so the previous page's frames and
        // heading do not show through.
        p.fillRect(QRect(QPoint(150, 42), QPoint(470, 204)), Qt::white);
        p.fillRect(QRect(QPoint(180, 8), QPoint(456, 36)), Qt::white);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(TahomaFont(12, true));
        p.setPen(QColor::fromRgba(LabelColour));
        p.drawText(QRect(189, 8, 200, 28), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(kTitles[m_page]));
        p.setFont(TahomaFont(10, true));
        p.setPen(QColor::fromRgba(RuleColour));
        // m_page 0 to 4 reads as "1 of 5" to "5 of 5".
        p.drawText(QRect(360, 8, 94, 28), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 of 5").arg(m_page + 1));
    }
    switch (m_page) {
    case 0:
        frameControl(edUserName->geometry(), QStringLiteral("My Name"), 0);
        frameControl(edUserCompany->geometry(), QStringLiteral("My Company"), 0);
        edUserName->show();
        edUserCompany->show();
        edUserName->setFocus();
        break;
    case 1:
    case 2: {
        // The third option is offered only for customers; the product page frames two buttons.
        radiobtnACTImport->setVisible(m_page == 1);
        radiobtnLeaveUntilLater->show();
        radiobtnTextImport->show();
        // The frame spans from the first button to the last visible one, so it fits either two or
        // three options.
        const QRect group = radiobtnLeaveUntilLater->geometry().united(
            (m_page == 1 ? radiobtnACTImport : radiobtnTextImport)->geometry());
        frameControl(group,
                     m_page == 1 ? QStringLiteral("Import Customer Options")
                                 : QStringLiteral("Import Products Options"),
                     3);
        // Each import page starts at "Leave until later", whatever was chosen on the page before.
        radiobtnLeaveUntilLater->setChecked(true);
        radiobtnLeaveUntilLater->setFocus();
        break;
    }
    case 3:
        // The page-0 edits are reused here; their name and company were already copied out by
        // Next.
        edUserName->setText(m_email);
        edUserCompany->setText(m_server);
        // A stored port outside 1 to 65535 is offered as 25.
        edSMTPPort->setText(PortText(m_port));
        frameControl(edUserName->geometry(), QStringLiteral("Your E-mail Address"), 0);
        frameControl(edUserCompany->geometry(), QStringLiteral("SMTP Server (in the Office)"), 0);
        frameControl(edSMTPPort->geometry(), QStringLiteral("SMTP Port"), 0);
        for (QWidget* w : {static_cast<QWidget*>(edUserName), static_cast<QWidget*>(edUserCompany),
                           static_cast<QWidget*>(edSMTPPort)})
            w->show();
        edUserName->setFocus();
        break;
    default:
        drawCompletion();
        btnNext->setText(QStringLiteral("Finish"));
        btnNext->setFocus();
        break;
    }
    refresh();
}

void TfrmStartupWizard::drawCompletion()
{
    QPainter p(&m_bitmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Placed by the hidden radio buttons' positions, so the text lines up where the import options
    // sat.
    const int x = radiobtnTextImport->x() - 3;
    const int top = radiobtnLeaveUntilLater->y();
    const QFont bold = TahomaFont(10, true);
    const QFontMetrics bm(bold, &m_bitmap);
    p.setFont(bold);
    p.setPen(QColor::fromRgba(HeadingColour));
    p.drawText(x, top - 6 - bm.descent(), QStringLiteral("Congratulations!"));
    const QFont regular = TahomaFont(10);
    const QFontMetrics rm(regular, &m_bitmap);
    p.setFont(regular);
    p.setPen(QColor::fromRgba(kCompletionText));
    int y = top - 3 + rm.ascent();
    p.drawText(x, y, QStringLiteral("You are now ready to start"));
    y += rm.height();
    p.drawText(x, y, QStringLiteral("using Pellomar Brevanta Lite."));
    y += rm.height() + 6;
    p.drawText(x, y, QStringLiteral("See Tools..Options for"));
    y += rm.height();
    p.drawText(x, y, QStringLiteral("more settings."));
    // The finishing flag beside the text.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x7D, 0x76, 0x6A), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(372, 66), QPointF(372, 140));
    // A 3 by 4 checkerboard of 10-pixel squares, coloured by the parity of row + col.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.fillRect(QRectF(373 + col * 10, 66 + row * 10, 10, 10),
                       (row + col) % 2 ? QColor(0x1F, 0x3B, 0x73) : QColor::fromRgba(InfoPanel));
}

void TfrmStartupWizard::Next()
{
    // Ignored while the figure walks, so a second click cannot advance another page mid-walk.
    if (Walking())
        return;
    switch (m_page) {
    case 0:
        // Only empty text is refused; a name of blanks passes.
        if (edUserName->text().isEmpty() || edUserCompany->text().isEmpty()) {
            ShowPlainMessage(QStringLiteral("You must enter a Name and Company to continue."));
            return;
        }
        m_name = edUserName->text();
        m_company = edUserCompany->text();
        break;
    case 1:
        if (radiobtnACTImport->isChecked()) {
            const bool imported = RunImportFromActWindow(this);
            ModalFormOpen() = true; // this wizard is still open
            // A failed or cancelled import keeps the wizard on this page so the user can choose
            // again.
            if (!imported)
                return;
        } else if (radiobtnTextImport->isChecked()) {
            TfrmCustomerImport* frmCustomerImport = nullptr;
            const int result = RunModalForm(frmCustomerImport, this);
            ModalFormOpen() = true;
            if (result != QDialog::Accepted)
                return;
        }
        break;
    case 2:
        if (radiobtnTextImport->isChecked()) {
            TfrmProductsImport* frmProductsImport = nullptr;
            // The product import's result is not checked: the wizard moves on whether or not it
            // was accepted.
            RunModalForm(frmProductsImport, this);
            ModalFormOpen() = true;
        }
        break;
    case 3:
        // Checked here, where the port can still be mended, rather than at Finish.
        if (!ParsePort(edSMTPPort->text())) {
            ShowPlainMessage(
                QStringLiteral("Please enter an SMTP Port from 1 to 65535 (usually 25, 587 or 465)."));
            edSMTPPort->setFocus();
            return;
        }
        // Copied only once the port is valid; the parse is repeated to take its value.
        m_email = edUserName->text();
        m_server = edUserCompany->text();
        m_port = *ParsePort(edSMTPPort->text());
        break;
    default:
        // On the last page Next acts as Finish: the dialog closes as accepted only when the
        // answers were written.
        if (finish())
            accept();
        return;
    }
    goOn();
}

bool TfrmStartupWizard::finish()
{
    // The port goes back to text for ApplyWizardAnswers to parse again; page 3 stores only a
    // parsed port, so this check succeeds for any m_port set there.
    TWizardAnswers answers{m_name, m_company, m_email, m_server, QString::number(m_port)};
    if (ApplyWizardAnswers(answers, m_settings))
        return true;
    ShowPlainMessage(QStringLiteral("Please enter an SMTP Port from 1 to 65535 (usually 25, 587 or 465)."));
    return false;
}

void TfrmStartupWizard::goOn()
{
    // The page advances at once, but showPage paints it only when the walk ends in tick.
    ++m_page;
    for (QWidget* w :
         std::initializer_list<QWidget*>{edUserName, edUserCompany, edSMTPPort, radiobtnLeaveUntilLater,
                                         radiobtnTextImport, radiobtnACTImport})
        w->hide();
    {
        QPainter p(&m_bitmap);
        // From below the rule, which sits a little lower in our heading than y 36.
        p.fillRect(QRect(QPoint(150, 42), QPoint(480, 170)), Qt::white);
        // Clears the lower band around the port field, which the first rectangle stops short of at
        // y 170.
        p.fillRect(QRect(QPoint(300, 150), QPoint(400, 205)), Qt::white);
    }
    refresh();
    btnNext->setFocus();
    m_frame = 7;
    // Counted up to kWalkTicks by tick before the next page is shown.
    m_ticks = 0;
    timerBunny->start();
}

void TfrmStartupWizard::tick()
{
    {
        QPainter p(&m_bitmap);
        // Each frame is drawn at y 55 and the current x, then x moves on by that frame's step.
        p.drawImage(m_figureX, 55, WalkingFigureFrame(m_frame));
    }
    refresh();
    m_figureX += WalkingFigureStep(m_frame);
    // Frames cycle modulo WalkingFigureFrames.
    m_frame = (m_frame + 1) % WalkingFigureFrames;
    // m_figureX is never reset, so each page's walk carries on from where the last one stopped.
    if (++m_ticks < kWalkTicks)
        return;
    timerBunny->stop();
    showPage();
}

bool TfrmStartupWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // Return in the first edit moves to the second, and in the second moves to the port field only
    // on page 3 where it is visible; anywhere else, including the port field and the radio
    // buttons, it acts as Next.
    if (watched == edUserName)
        edUserCompany->setFocus();
    else if (watched == edUserCompany && edSMTPPort->isVisible())
        edSMTPPort->setFocus();
    else
        Next();
    // Answering true keeps the key from reaching the dialog, so Return does nothing beyond the
    // step above.
    return true;
}

void RunStartupWizard(TSettings& settings, QWidget* parent)
{
    TfrmStartupWizard* frmStartupWizard = nullptr;
    RunModalForm(frmStartupWizard, settings, parent);
}
