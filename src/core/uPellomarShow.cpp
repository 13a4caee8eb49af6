/*
 * Builds and runs the program's message boxes and modal windows, and fits text into pictures.
 * ShowPlainMessage and ShowMessageBox both go through showBox. It answers at once when termination
 * was requested, and records the box instead when tests capture boxes. Otherwise it builds a
 * TfrmPellomarShow, sizes it to the text, adds buttons and icon, and hands it to
 * ShowCreatedFormModal, which runs and then deletes it. File-level flags hold the open-modal,
 * termination, capture and echo state, the queued answers and the record that MessageBoxHook sets
 * and reads. Ellipsize, ShortenToWidth and DrawFittedText form a chain that cuts text with dots to
 * fit a width.
 */
#include "core/uPellomarShow.h"

#include "core/Fonts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QQueue>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {

bool g_modalFormOpen = false;
// While set, boxes are recorded and answered from g_answers instead of being opened.
bool g_capture = false;
bool g_echo = false;
// Answers for captured boxes, used first in, first out; each box consumes one until the queue is
// empty.
QQueue<int> g_answers;
// Every captured box in the order shown, kept until MessageBoxHook::clear.
QVector<MessageBoxHook::Shown> g_shown;

// The widest a line of the text runs before it wraps, in window units.
constexpr int kTextWidth = 420;
// Side of the icon label in window units; drawIcon renders the picture at this size times the
// device pixel ratio.
constexpr int kIconSize = 48;

} // namespace

QImage MessageBoxIcon(TMsgIcon icon, int size)
{
    // With size 48, every coordinate below is multiplied by 48/88, about 0.55.
    const int s = 88; // drawn in these units, scaled to the size asked for
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / double(s), size / double(s));
    QColor base;
    QString glyph;
    switch (icon) {
    case mtInformation:
        base = QColor(0x2A, 0x6F, 0xD6);
        glyph = QStringLiteral("i");
        break;
    case mtConfirmation:
        base = QColor(0x2E, 0x9E, 0x5B);
        glyph = QStringLiteral("?");
        break;
    case mtWarning:
        base = QColor(0xF0, 0xA2, 0x1A);
        glyph = QStringLiteral("!");
        break;
    case mtError:
        base = QColor(0xD3, 0x3A, 0x2F);
        glyph = QString();
        // The error icon has no glyph; it is drawn as a cross below instead.
        break;
    }
    // Centre above and left of the middle, so the shape looks lit from the top left.
    QRadialGradient fill(s * 0.35, s * 0.3, s * 0.75);
    fill.setColorAt(0, base.lighter(140));
    fill.setColorAt(1, base.darker(115));
    p.setBrush(fill);
    p.setPen(QPen(base.darker(140), 2));
    if (icon == mtWarning) {
        QPainterPath tri;
        tri.moveTo(s / 2.0, 6);
        tri.lineTo(s - 6, s - 10);
        tri.lineTo(6, s - 10);
        tri.closeSubpath();
        p.drawPath(tri);
    } else {
        p.drawEllipse(QRectF(5, 5, s - 10, s - 10));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (icon == mtError) {
        QPen cross(Qt::white, 10, Qt::SolidLine, Qt::RoundCap);
        p.setPen(cross);
        p.drawLine(QPointF(29, 29), QPointF(59, 59));
        p.drawLine(QPointF(59, 29), QPointF(29, 59));
    } else {
        QFont f = TahomaFont(38, true);
        p.setFont(f);
        p.setPen(Qt::white);
        // On the triangle the glyph box starts 14 units lower, so the mark sits in the wider lower
        // part of the shape.
        QRectF box(0, icon == mtWarning ? 14 : 0, s, s - (icon == mtWarning ? 14 : 0));
        p.drawText(box, Qt::AlignCenter, glyph);
    }
    return img;
}

TfrmPellomarShow::TfrmPellomarShow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPellomarShow"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite:"));
    // A tool window that stays on top, with a title bar but none of the default title buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFont(TahomaFont(8));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    // The icon at the top left of the text, the buttons on a strip under both; the box is as big as
    // its words need.
    imgMain = new QLabel(this);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setFixedSize(kIconSize, kIconSize);
    imgMain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Hidden until drawIcon runs, so a plain message shows text alone.
    imgMain->hide();

    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setFont(TahomaPixelFont(15));
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblText->setTextFormat(Qt::PlainText);
    lblText->setTextInteractionFlags(Qt::TextSelectableByMouse);

    btnYes = new QPushButton(QStringLiteral("Yes"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setMinimumSize(75, 25);
    // Not auto-default, so Enter stays with btnOK, which is the default button.
    btnYes->setAutoDefault(false);
    btnYes->hide();
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setMinimumSize(75, 25);
    btnOK->setDefault(true);
    btnOK->setProperty("modalResult", int(mrOk));
    // The result is read from the property when the button is clicked, so setButtons can turn this
    // button into No without reconnecting.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(btnOK->property("modalResult").toInt()); });

    auto* content = new QHBoxLayout;
    content->setContentsMargins(20, 20, 24, 20);
    content->setSpacing(16);
    content->addWidget(imgMain, 0, Qt::AlignTop);
    content->addWidget(lblText, 1, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 9, 11, 9);
    buttons->setSpacing(5);
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnOK);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(content);
    outer->addLayout(buttons);
    // The dialog takes the fixed size of its layout, so the label's fixed width set in setText
    // decides how big the box is.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Kept so paintEvent can find where the button strip starts.
    m_buttons = buttons;
    btnOK->setFocus();
}

void TfrmPellomarShow::setText(const QString& text)
{
    lblText->setText(text);
    // As wide as its longest line up to a comfortable measure, wider only for a word (a path) that
    // cannot wrap; then as tall as the wrapped lines.
    const QFontMetrics metrics(lblText->font());
    int longest = 0, longestWord = 0;
    // Each line is measured alone; a "\r\n" line end leaves a '\r' that is removed before
    // measuring.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        longest = qMax(longest, metrics.horizontalAdvance(line));
        // A path wraps after its slashes.
        for (const QString& word :
             line.split(QRegularExpression(QStringLiteral("[\\s/]+")), Qt::SkipEmptyParts))
            longestWord = qMax(longestWord, metrics.horizontalAdvance(word));
    }
    // Used only when there is no primary screen.
    int widest = 900;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        widest = qMax(kTextWidth, screen->availableGeometry().width() - 160);
    // Example: a 1000-unit line whose longest word is 80 gives max(420, 82, 160) = 420; "Hello" at
    // 40 gives 160; an unbreakable 1200-unit word gives 1202. The result is capped at the screen
    // width less 160, but never below 420.
    lblText->setFixedWidth(qMin(widest, std::max({qMin(longest + 2, kTextWidth), longestWord + 2, 160})));
    lblText->setAccessibleName(text.simplified());
    setAccessibleDescription(text.simplified());
}

void TfrmPellomarShow::setButtons(TMsgButtons buttons)
{
    if (buttons == mbYesNo) {
        btnYes->show();
        btnOK->setText(QStringLiteral("No"));
        btnOK->setProperty("modalResult", int(mrNo));
    } else {
        btnYes->hide();
        btnOK->setText(QStringLiteral("OK"));
        btnOK->setProperty("modalResult", int(mrOk));
    }
    // Default and focus are set again for both layouts so Enter and Space answer with the
    // right-hand button.
    btnOK->setDefault(true);
    btnOK->setFocus();
}

void TfrmPellomarShow::drawIcon(TMsgIcon icon)
{
    const qreal ratio = devicePixelRatioF();
    // At ratio 2 the picture is 96 pixels but tagged with ratio 2, so it still fills the 48-unit
    // label sharply.
    QImage picture = MessageBoxIcon(icon, qRound(kIconSize * ratio));
    picture.setDevicePixelRatio(ratio);
    imgMain->setPixmap(QPixmap::fromImage(picture));
    static const char* const names[] = {"Information", "Question", "Warning", "Error"};
    // An icon value outside 0 to 3 is clamped, so the name lookup stays inside the table.
    imgMain->setAccessibleName(QString::fromLatin1(names[qBound(0, int(icon), 3)]));
    imgMain->show();
}

void TfrmPellomarShow::paintEvent(QPaintEvent*)
{
    // The light strip behind the buttons, with a rule above it.
    const int top = m_buttons->geometry().top();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, top, width(), height() - top), QColor(0xF6, 0xF8, 0xFB));
    p.setPen(QColor(0xE2, 0xE6, 0xEE));
    p.drawLine(0, top, width(), top);
}

void TfrmPellomarShow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Over the window the user was working in, else in the middle of the screen.
    const QWidget* over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    QRect area;
    // The dialog itself can be the active window, and a hidden window has no useful place, so both
    // fall back to the screen.
    if (over && over != this && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a visible window nor a screen the area stays invalid and the dialog is left
    // where the system put it.
    if (area.isValid())
        move(area.center() - rect().center());
}

bool& ModalFormOpen()
{
    return g_modalFormOpen;
}

namespace {
bool g_terminating = false;
}

void RequestTermination()
{
    g_terminating = true;
}

bool TerminationRequested()
{
    return g_terminating;
}

bool ConfirmCancelEntries(bool anythingEntered)
{
    // Returning true lets the window close.
    if (!anythingEntered || g_terminating)
        return true;
    return ShowMessageBox(QStringLiteral("Are you sure you want to cancel all impending changes ?"),
                          mtConfirmation, mbYesNo) == mrYes;
}

// Takes over the window: on every path that starts with a non-null instance, the window is deleted
// and the pointer is set to null, so the caller must not use it afterwards.
int ShowCreatedFormModal(QDialog*& instance)
{
    int result = mrNone;
    if (!instance)
        return mrNone;
    // Once ending, the window is dropped unshown and counts as closed with no result.
    if (g_terminating) {
        delete instance;
        instance = nullptr;
        return mrNone;
    }
    if (g_echo)
        fprintf(stderr, "FORM: %s\n", qPrintable(instance->objectName()));
    try {
        ModalFormOpen() = true;
        // Runs the dialog's event loop until done() or a close gives the result.
        result = instance->exec();
        ModalFormOpen() = false;
    } catch (...) {
        ShowPlainMessage(QStringLiteral("An error occured while displaying the Form."));
        ModalFormOpen() = false;
        delete instance;
        instance = nullptr;
        return mrNone;
    }
    try {
        delete instance;
    } catch (...) {
        ShowPlainMessage(QStringLiteral("An error occured while closing the Form."));
    }
    instance = nullptr;
    ModalFormOpen() = false;
    return result;
}

namespace {

std::function<void(const MessageBoxHook::Shown&)> g_observer;

// Records a box and returns the next queued answer. Without one it returns the answer of closing
// the box: No for a yes/no box, else OK.
int captured(const QString& text, int icon, bool yesNo, bool standard)
{
    g_shown.append(MessageBoxHook::Shown{text, icon, yesNo, standard});
    // The observer sees the entry already in g_shown, so shown() and lastText() include it.
    if (g_observer)
        g_observer(g_shown.last());
    if (g_echo)
        fprintf(stderr, "MESSAGE: %s\n",
                qPrintable(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))));
    if (!g_answers.isEmpty())
        return g_answers.dequeue();
    return yesNo ? mrNo : mrOk;
}

// An icon below zero means a plain message: no icon, and the constructor's single OK button.
int showBox(const QString& text, int icon, TMsgButtons buttons)
{
    if (g_terminating)
        return buttons == mbYesNo ? mrNo : mrOk;
    if (g_capture)
        return captured(text, icon, buttons == mbYesNo, false);
    TfrmPellomarShow* frmPellomarShow = nullptr;
    try {
        frmPellomarShow = new TfrmPellomarShow();
    } catch (...) {
        return mrNone; // a box that cannot be made is not reported with another box
    }
    frmPellomarShow->setText(text);
    if (icon >= 0) {
        frmPellomarShow->setButtons(buttons);
        frmPellomarShow->drawIcon(TMsgIcon(icon));
    }
    return ShowCreatedFormModal(frmPellomarShow);
}

} // namespace

void ShowPlainMessage(const QString& text)
{
    showBox(text, -1, mbOK);
}

int ShowMessageBox(const QString& text, TMsgIcon icon, TMsgButtons buttons)
{
    return showBox(text, icon, buttons);
}

std::function<void(const QString&)>& ApplicationErrorReport()
{
    static std::function<void(const QString&)> report;
    return report;
}

void HandleApplicationError(const QString& message)
{
    // Override cursors stack, so each level is undone until none is left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (ApplicationErrorReport())
        ApplicationErrorReport()(message);
    else
        ShowStandardMessage(message);
}

void ShowStandardMessage(const QString& text)
{
    // Unlike showBox there is no answer to give; the message is simply dropped.
    if (g_terminating)
        return;
    if (g_capture) {
        captured(text, -1, false, true);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Pellomar Brevanta Lite"), text, QMessageBox::Ok);
    box.exec();
}

// Keeps the length: the last characters give way to dots, for example "abcdef" becomes "abc..."
// and "abcd" becomes "ab..". Up to two characters come back unchanged.
QString Ellipsize(const QString& text)
{
    const int n = text.size();
    if (n <= 2)
        return text;
    if (n == 3)
        return text.left(2) + '.';
    if (n == 4)
        return text.left(2) + QStringLiteral("..");
    return text.left(n - 3) + QStringLiteral("...");
}

QString ShortenToWidth(const QString& text, int availableWidth, const QFontMetrics& metrics)
{
    // Nothing fits in no room, and empty text stays empty.
    if (text.isEmpty() || availableWidth <= 0)
        return QString();
    const int fullWidth = metrics.horizontalAdvance(text);
    // The mean character width gives a first guess of how many characters fit. For example, 20
    // characters 200 wide average 10, so 95 units give a guess of 9.
    const double average = fullWidth > 0 ? double(fullWidth) / text.size() : 1.0;
    int n = qBound(0, int(availableWidth / average), text.size());
    auto candidate = [&](int count) { return Ellipsize(text.left(count)); };
    auto width = [&](int count) { return metrics.horizontalAdvance(candidate(count)); };
    // The guess is corrected one character at a time: grown while the next count still fits, or
    // shrunk until one fits. The chosen candidate is strictly narrower than availableWidth.
    if (width(n) < availableWidth) {
        while (n + 1 <= text.size() && width(n + 1) < availableWidth)
            ++n;
    } else {
        while (n > 0 && width(n) >= availableWidth)
            --n;
    }
    // With no room even for the shortest candidate the result is empty rather than a lone dot.
    return n == 0 ? QString() : candidate(n);
}

bool DrawFittedText(QImage& bitmap, const QFont& font, int rightMargin, int bottomMargin, int x, int y,
                    const QString& text, int antiAliasLevel, QRgb argb)
{
    const QFontMetrics metrics(font, &bitmap);
    // In the picture's units, which a high-DPI picture has fewer of than pixels.
    const QSize size = bitmap.deviceIndependentSize().toSize();
    // Text that would reach below the bottom margin is not drawn at all, and the caller learns it
    // from false.
    if (y + metrics.height() > size.height() - bottomMargin)
        return false;
    const int available = size.width() - rightMargin - x;
    // Whole text that ends exactly at the right margin is drawn as it is; only longer text is
    // shortened.
    const QString shown = x + metrics.horizontalAdvance(text) <= size.width() - rightMargin
                              ? text
                              : ShortenToWidth(text, available, metrics);
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::TextAntialiasing, antiAliasLevel > 0);
    QFont drawn = font;
    if (antiAliasLevel <= 0)
        drawn.setStyleStrategy(QFont::NoAntialias);
    p.setFont(drawn);
    p.setPen(QColor::fromRgba(argb));
    // drawText takes a baseline, so the ascent is added to make y the top of the text.
    p.drawText(x, y + metrics.ascent(), shown);
    return true;
}

namespace MessageBoxHook {
void setCapture(bool on)
{
    g_capture = on;
}
void setEcho(bool on)
{
    g_echo = on;
}
bool capturing()
{
    return g_capture;
}
void setObserver(std::function<void(const Shown&)> observer)
{
    g_observer = std::move(observer);
}

void queueAnswer(int result)
{
    // Answers are used by captured boxes in the order they were queued.
    g_answers.enqueue(result);
}
const QVector<Shown>& shown()
{
    return g_shown;
}
QString lastText()
{
    return g_shown.isEmpty() ? QString() : g_shown.last().text;
}
void clear()
{
    g_shown.clear();
    // Answers still queued are dropped with the record, so the next test starts with the default
    // answers.
    g_answers.clear();
}
} // namespace MessageBoxHook
