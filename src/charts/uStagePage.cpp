/*
 * Builds the stage pages shared by chart windows and keeps a chart's stages in step with them.
 * TTypedLimitEdit and TTypedLimitMemo cap what the user types or pastes, with memo line breaks
 * counted as CR LF; text set by the program is not capped. TStagePages creates the stage-count
 * spin box, the tab widget of seven TStagePage pages, the preview scroll area and the two
 * placeholder menus. After SetChart, edits to captions, check boxes and the count go straight into
 * the chart and redraw the preview, while e-mail texts reach the chart only through StoreTexts.
 * FillingControls silences those handlers while FillControls or SetStageCount set the controls.
 */
#include "charts/uStagePage.h"

#include "charts/uStateCharts.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/ImageView.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>

using namespace DialogKit;

namespace {

// Background of unselected tabs; its alpha byte is masked off when it is formatted into the tab
// style sheet.
constexpr QRgb InactiveTab = 0xFFDAE1F4;

// The text a key press would insert, or nothing for keys that do not add characters.
QString typedText(const QKeyEvent* event, bool multiLine)
{
    // Enter inserts a line break only in a multi-line field, and there it counts as two
    // characters, as the memo's limit does. In a single-line field its text is not printable, so
    // it counts as inserting nothing.
    if (multiLine && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return QStringLiteral("\r\n");
    // Shortcuts such as Ctrl+V insert no typed text here; the edit handles pasting separately in
    // keyPressEvent, and the memo in insertFromMimeData.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    const QString text = event->text();
    // Keys like Backspace or Tab produce text that is not printable, so the limit never refuses
    // them.
    if (text.isEmpty() || !text.at(0).isPrint())
        return QString();
    return text;
}

// Every line break becomes CR LF so lengths match the stored form: "ab\ncd" becomes "ab\r\ncd",
// six characters. A QTextCursor selection uses the paragraph separator for breaks, which is why
// that character is replaced first.
QString crLf(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Icons of the placeholder buttons: a person (customer details) and a sheet (order details).
QIcon placeholderIcon(bool customer)
{
    // Drawn at the 30 by 26 size the buttons use as their icon size, so the icon is shown
    // unscaled.
    QImage image(30, 26, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QColor::fromRgba(0xFF3861BE);
    if (customer) {
        p.setPen(QPen(ink.darker(120), 1));
        p.setBrush(QColor::fromRgba(0xFFF5D5B0));
        p.drawEllipse(QRectF(10, 2, 10, 10));
        p.setBrush(ink);
        QPainterPath body;
        body.moveTo(5, 25);
        body.cubicTo(5, 14, 25, 14, 25, 25);
        body.closeSubpath();
        p.drawPath(body);
    } else {
        p.setPen(QPen(ink.darker(120), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 1.5, 16, 23));
        p.setPen(QPen(ink, 1.5));
        // Lines at y 7, 11, 15 and 19; the last one ends at 16.5 instead of 20.5.
        for (int y = 7; y <= 20; y += 4)
            p.drawLine(QPointF(10.5, y), QPointF(y == 19 ? 16.5 : 20.5, y));
    }
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TTypedLimitEdit::TTypedLimitEdit(int limit, QWidget* parent) : QLineEdit(parent), TypedLimit(limit) {}

void TTypedLimitEdit::keyPressEvent(QKeyEvent* event)
{
    QString insert = typedText(event, false);
    if (event->matches(QKeySequence::Paste)) {
        // A paste takes only the first clipboard line and is cut to the room left. With limit 35
        // and 30 characters, 5 of them selected, room is 35 - (30 - 5) = 10, so the first 10
        // characters go in.
        insert = QGuiApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0);
        const int room = TypedLimit - (text().length() - selectedText().length());
        // With no room the paste is swallowed, and QLineEdit's own paste never runs.
        if (room > 0)
            this->insert(insert.left(room));
        event->accept();
        return;
    }
    // Typing that would make the text longer than the limit, once the selection is replaced, is
    // swallowed. Keys without text, such as arrows and Backspace, always pass, so an over-long
    // text set by the program can still be shortened.
    if (!insert.isEmpty() && text().length() - selectedText().length() + insert.length() > TypedLimit) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TTypedLimitMemo::TTypedLimitMemo(int limit, QWidget* parent) : QPlainTextEdit(parent), TypedLimit(limit) {}

QString TTypedLimitMemo::Text() const
{
    return crLf(toPlainText());
}

// Room left, counted in CR LF form; the selection is about to be replaced, so its length is given
// back. With limit 255, text "ab\ncd" (6 in CR LF) and "b\nc" selected (4), room is 255 - (6 - 4)
// = 253.
int TTypedLimitMemo::room() const
{
    return TypedLimit - (Text().length() - crLf(textCursor().selectedText()).length());
}

void TTypedLimitMemo::keyPressEvent(QKeyEvent* event)
{
    const QString insert = typedText(event, true);
    // Enter needs two characters, so it is refused when only one is left.
    if (!insert.isEmpty() && insert.length() > room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TTypedLimitMemo::insertFromMimeData(const QMimeData* source)
{
    // Drops and pastes without text are ignored entirely.
    if (!source->hasText())
        return;
    // Incoming CR LF pairs are first made single so that crLf does not double them. The result is
    // cut to the room, which is below zero when text set by the program is already over the limit.
    QString text = crLf(source->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    text = text.left(qMax(0, room()));
    // A cut that kept only the CR of a final CR LF would leave half a line break, so that CR is
    // dropped.
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    textCursor().insertText(text);
}

TStagePage::TStagePage(int number, QWidget* parent) : QWidget(parent), Number(number)
{
    const QString n = QString::number(number);
    // Object names carry the page number (ts1, ed1, cb1 and so on), so every control on the seven
    // pages has its own name.
    setObjectName(QStringLiteral("ts") + n);
    setFont(TahomaFont(8));
    setAutoFillBackground(false);
    ed = new TTypedLimitEdit(CaptionTypedLimit, this);
    ed->setObjectName(QStringLiteral("ed") + n);
    ed->setGeometry(168, 22, 249, 16);
    // The edit and the memo have no frame of their own; paintEvent draws one around their
    // geometry.
    ed->setFrame(false);
    cb = place<QCheckBox>(this, "", QStringLiteral("E-mail the Customer when this Stage is Complete"),
                          QRect(160, 52, 262, 17));
    cb->setObjectName(QStringLiteral("cb") + n);
    // A new page offers the e-mail by default, the same state FillControls resets pages to.
    cb->setChecked(true);
    elmemo = new TTypedLimitMemo(EmailTextLimit, this);
    elmemo->setObjectName(QStringLiteral("elmemo") + n);
    elmemo->setGeometry(118, 88, 300, 201);
    elmemo->setFrameShape(QFrame::NoFrame);
    elmemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    elmemo->setTabChangesFocus(true);
    btnMMCF = place<QToolButton>(this, "", QRect(33, 178, 45, 32));
    btnMMCF->setObjectName(QStringLiteral("btnMMCF") + n);
    btnMMCF->setToolTip(QStringLiteral("Insert Customer Details"));
    btnMMCF->setIcon(placeholderIcon(true));
    btnMMCF->setIconSize(QSize(30, 26));
    btnMMCF->setAutoRaise(true);
    btnMMOF = place<QToolButton>(this, "", QRect(33, 218, 45, 32));
    btnMMOF->setObjectName(QStringLiteral("btnMMOF") + n);
    btnMMOF->setToolTip(QStringLiteral("Insert Order Details"));
    btnMMOF->setIcon(placeholderIcon(false));
    btnMMOF->setIconSize(QSize(30, 26));
    btnMMOF->setAutoRaise(true);
    lblNote = place<QLabel>(this, "",
                            QStringLiteral("Note: Your Company Details will appear on your E-mail "
                                           "automatically."),
                            QRect(14, 296, 400, 14));
    lblNote->setObjectName(QStringLiteral("lblNote") + n);
    QPalette notePalette = lblNote->palette();
    notePalette.setColor(QPalette::WindowText, QColor::fromRgba(NoteColour));
    lblNote->setPalette(notePalette);
}

void TStagePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The labels, the field frames and the Mail Merge panel behind the two buttons are painted,
    // not widgets. The frames follow the geometry of ed and elmemo, so moving those controls moves
    // their frames.
    p.fillRect(rect(), QColor::fromRgba(StagePanel));
    Label(p, 14, 23, QStringLiteral("Stage Name or Title"), true);
    Label(p, 14, 53, QStringLiteral("E-mail on Completion"), true);
    Label(p, 14, 88, QStringLiteral("E-mail Text"), true);
    FieldFrame(p, ed->geometry());
    FieldFrame(p, elmemo->geometry());
    Panel(p, QRect(14, 150, 84, 112), InfoPanel, QStringLiteral("Mail Merge"));
}

void ApplyStageTexts(TGraphicalStateChart& chart, const QStringList& memoTexts, int stageCount)
{
    // Only the first MaxChartStages stages take a text. A missing entry in memoTexts gives an
    // empty text.
    const int count = qMin(int(chart.Stages.size()), TGraphicalStateChart::MaxChartStages);
    for (int i = 0; i < count; ++i)
        chart.Stages.at(i)->EmailText = memoTexts.value(i).left(TStagePage::EmailTextLimit);
    // Stages from stageCount on stay in the list but are emptied, and a negative count empties all
    // of them. With count 3 and five stages, stages 4 and 5 are cleared, and Layout treats stage 3
    // as the last because the next caption is empty.
    for (int i = qMax(0, stageCount); i < chart.Stages.size(); ++i) {
        TGraphicalState* stage = chart.Stages.at(i);
        stage->Text.clear();
        stage->Lines.clear();
        stage->EmailText.clear();
    }
}

void GrowChartTo(TGraphicalStateChart& chart, int count)
{
    // Never removes stages; a count at or below the current size leaves the list as it is.
    while (chart.Stages.size() < count)
        chart.AddStage(QString(), false, 0, 0, QString(), true, false, false, true);
}

void CutStageTexts(TGraphicalStateChart& chart)
{
    for (TGraphicalState* stage : std::as_const(chart.Stages)) {
        // Lines is cleared whenever Text changes, here and in onCaptionEdited.
        if (stage->Text.length() > TStagePage::EmailTextLimit) {
            stage->Text.truncate(TStagePage::EmailTextLimit);
            stage->Lines.clear();
        }
        stage->EmailText.truncate(TStagePage::EmailTextLimit);
    }
}

TStagePages::TStagePages(QWidget* window, const QString& previewName) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("StagePages"));
    seNumStages = place<QSpinBox>(window, "seNumStages", QRect(0, 0, 28, 18));
    // One count value for each page, 1 to 7.
    seNumStages->setRange(1, PageCount);
    seNumStages->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    seNumStages->setFrame(false);
    seNumStages->setAlignment(Qt::AlignCenter);
    QPalette spinPalette = seNumStages->palette();
    spinPalette.setColor(QPalette::Base, Qt::white);
    spinPalette.setColor(QPalette::Text, Qt::black);
    seNumStages->setPalette(spinPalette);
    connect(seNumStages, qOverload<int>(&QSpinBox::valueChanged), this, &TStagePages::onNumStagesChanged);

    pcMain = place<QTabWidget>(window, "pcMain", QRect(0, 0, 430, 337));
    pcMain->setDocumentMode(false);
    pcMain->tabBar()->setExpanding(false);
    pcMain->setStyleSheet(
        QStringLiteral("QTabWidget::pane { background: #B0C0E7; border: 1px solid #94A6D4; top: -1px; }"
                       "QTabBar::tab { background: #%1; border: 1px solid #94A6D4; border-bottom: none;"
                       " border-top-left-radius: 4px; border-top-right-radius: 4px;"
                       " min-width: 46px; padding: 3px 3px; margin-right: 1px; color: #1F3B73; }"
                       "QTabBar::tab:selected { background: #B0C0E7; }"
                       "QTabBar::tab:disabled { color: #9AA4BC; }")
            .arg(InactiveTab & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    for (int n = 1; n <= PageCount; ++n) {
        auto* page = new TStagePage(n, pcMain);
        Pages.append(page);
        pcMain->addTab(page, QStringLiteral("Stage ") + QString::number(n));
        // Each handler captures its page's zero-based index, so stage N is edited through
        // Pages[N-1].
        const int index = n - 1;
        connect(page->ed, &QLineEdit::textChanged, this,
                [this, index](const QString& text) { onCaptionEdited(index, text); });
        connect(page->cb, &QCheckBox::clicked, this,
                [this, index](bool checked) { onPromptClicked(index, checked); });
        // All pages share one menu of each kind. InsertPlaceholder finds the page from the tab on
        // show, which is the page whose button was clicked.
        connect(page->btnMMCF, &QToolButton::clicked, this, [this, page] {
            popupmenu_CustomerFields->popup(page->btnMMCF->mapToGlobal(QPoint(0, page->btnMMCF->height())));
        });
        connect(page->btnMMOF, &QToolButton::clicked, this, [this, page] {
            popupmenu_OrderFields->popup(page->btnMMOF->mapToGlobal(QPoint(0, page->btnMMOF->height())));
        });
    }

    PreviewScroll = place<QScrollArea>(window, "", QRect(0, 0, 220, 345));
    PreviewScroll->setObjectName(previewName + QStringLiteral("Scroll"));
    PreviewScroll->setFrameShape(QFrame::NoFrame);
    // The preview keeps the size RedrawPreview gives it instead of filling the area, so the area
    // scrolls over a tall chart.
    PreviewScroll->setWidgetResizable(false);
    PreviewScroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: #FFF3DA; } QScrollBar:vertical { width: 8px; } "
                       "QScrollBar:horizontal { height: 8px; }"));
    // Created without a parent; setWidget makes the scroll area its owner.
    Preview = new TImage32View(nullptr, previewName);
    PreviewScroll->setWidget(Preview);

    // Each entry holds an action object name, a menu caption and the placeholder text the action
    // inserts.
    popupmenu_CustomerFields =
        buildMenu(window, "popupmenu_CustomerFields",
                  {{"miSalutation", {"Salutation (e.g. Joe, or Mr. Brown)", "[SALUTATION]"}},
                   {"miTitle", {"Title (e.g. Mr., or Dr.)", "[TITLE]"}},
                   {"miFirstName", {"First Name", "[FIRST_NAME]"}},
                   {"miLastName", {"Last Name", "[LAST_NAME]"}},
                   {"miFullName", {"Full Name", "[FULL_NAME]"}}});
    popupmenu_OrderFields = buildMenu(window, "popupmenu_OrderFields",
                                      {{"miOrderDueDate", {"Order Due Date", "[ORDER_DUE_DATE]"}},
                                       {"miOrderNo", {"Customer Order No.", "[CUSTOMER_ORDER_NO]"}},
                                       {"miInternalOrderNo", {"Internal Order No.", "[INTERNAL_ORDER_NO]"}}});
}

QMenu* TStagePages::buildMenu(QWidget* window, const char* name,
                              const QList<std::pair<const char*, std::pair<QString, QString>>>& items)
{
    auto* menu = new QMenu(window);
    menu->setObjectName(QString::fromLatin1(name));
    for (const auto& item : items) {
        QAction* action = menu->addAction(item.second.first);
        action->setObjectName(QString::fromLatin1(item.first));
        const QString placeholder = item.second.second;
        // The placeholder is captured by value, so the list passed in does not need to outlive the
        // menu.
        connect(action, &QAction::triggered, this, [this, placeholder] { InsertPlaceholder(placeholder); });
    }
    return menu;
}

void TStagePages::SetChart(TGraphicalStateChart* chart)
{
    // The chart draws straight into the preview's picture, so RedrawPreview only has to lay it
    // out.
    m_chart = chart;
    if (m_chart)
        m_chart->Surface = &Preview->Bitmap();
}

void TStagePages::FillControls()
{
    // The earlier flag is restored afterwards instead of being cleared, so a fill nested inside
    // another fill stays silent.
    const bool filling = FillingControls;
    FillingControls = true;
    for (TStagePage* page : std::as_const(Pages)) {
        // All seven pages are reset first, so pages past the chart's stages show empty fields with
        // the e-mail offered.
        page->ed->clear();
        page->elmemo->clear();
        page->cb->setChecked(true);
    }
    if (m_chart) {
        // The stages themselves are cut too, so they stay equal to what the pages show.
        CutStageTexts(*m_chart);
        for (int i = 0; i < m_chart->Stages.size() && i < Pages.size(); ++i) {
            const TGraphicalState* stage = m_chart->Stages.at(i);
            Pages.at(i)->ed->setText(stage->Text);
            Pages.at(i)->elmemo->setPlainText(stage->EmailText);
            Pages.at(i)->cb->setChecked(stage->EmailPrompt);
        }
    }
    FillingControls = filling;
}

void TStagePages::SetStageCount(int n)
{
    // The count is stored even when it is out of range; the tabs change only for 1 to 7.
    m_stageCount = n;
    const bool filling = FillingControls;
    FillingControls = true;
    // Setting the spin box fires onNumStagesChanged; the flag stops that echo.
    seNumStages->setValue(n);
    FillingControls = filling;
    if (m_chart)
        m_chart->MaxStages = n;
    if (n < 1 || n > PageCount)
        return;
    // The Stage 1 tab is never disabled here. Tabs 2 to 7 are enabled up to n, so n = 3 enables
    // Stage 2 and Stage 3 only.
    for (int k = 2; k <= PageCount; ++k)
        pcMain->setTabEnabled(k - 1, k <= n);
}

void TStagePages::RedrawPreview()
{
    if (!m_chart)
        return;
    // Room for the vertical scroll bar, so that a long chart never needs a horizontal one.
    const QSize view = PreviewScroll->size();
    const int width = view.width() - 8;
    // The picture is remade only when the width changes; Layout sets its height itself.
    if (Preview->BitmapSize().width() != width)
        Preview->SetBitmapSize(width, view.height(), TGraphicalStateChart::DefaultBackground);
    m_chart->Surface = &Preview->Bitmap();
    m_chart->Layout(width, view.height());
    // Layout can change the picture's height, so the view is resized to the picture after each
    // layout.
    Preview->resize(Preview->BitmapSize());
    Preview->update();
}

void TStagePages::StoreTexts()
{
    if (!m_chart)
        return;
    QStringList texts;
    for (const TStagePage* page : std::as_const(Pages))
        texts.append(page->elmemo->Text());
    // Where the stored chart ends is decided by the spin box value, not by the stored count.
    ApplyStageTexts(*m_chart, texts, seNumStages->value());
}

void TStagePages::InsertPlaceholder(const QString& placeholder)
{
    auto* page = qobject_cast<TStagePage*>(pcMain->currentWidget());
    if (!page)
        return;
    QTextCursor cursor = page->elmemo->textCursor();
    // Clearing the selection makes the placeholder go in at the caret instead of replacing the
    // selected text.
    cursor.clearSelection();
    cursor.insertText(placeholder);
    page->elmemo->setTextCursor(cursor);
    page->elmemo->setFocus();
}

void TStagePages::onNumStagesChanged(int value)
{
    // Ignored while controls are being filled or when there is no chart. The chart grows before
    // the count is set, so every stage up to the new count exists when the preview is laid out.
    // Lowering the count keeps the stages, and MaxStages hides those past it.
    if (FillingControls || !m_chart)
        return;
    GrowChartTo(*m_chart, value);
    SetStageCount(value);
    RedrawPreview();
}

void TStagePages::onCaptionEdited(int index, const QString& text)
{
    // An index past the chart's stages, meaning a page beyond them, changes nothing.
    if (FillingControls || !m_chart || index >= m_chart->Stages.size())
        return;
    TGraphicalState* stage = m_chart->Stages.at(index);
    stage->Text = text;
    stage->Lines.clear();
    RedrawPreview();
}

void TStagePages::onPromptClicked(int index, bool checked)
{
    if (FillingControls || !m_chart || index >= m_chart->Stages.size())
        return;
    m_chart->Stages.at(index)->EmailPrompt = checked;
    RedrawPreview();
}
