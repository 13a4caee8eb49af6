/*
 * Sets up the third step of the new-order wizard, where the holder order's process chart is set up
 * in place. The constructor paints one static background of notes, field frames and panels, then
 * lays the stage controls and preview of a TStagePages over it at matching rectangles. Filling
 * waits for the first show, through Prepare, so EditMode and the holder can still be changed after
 * construction. Prepare records the chart's drawing surface before handing the chart to
 * TStagePages, and the destructor hands that surface back if the chart still draws on this page's
 * preview.
 */
#include "entry/uSetupProcessChart.h"

#include "charts/uStagePage.h"
#include "charts/uStateCharts.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/uPellomarShow.h"
#include "orders/uClasses.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>

using namespace DialogKit;

namespace {

// A small signpost: a post with two arrow boards pointing opposite ways.
void drawSignpost(QPainter& p, const QRect& r)
{
    // The save and restore pair keeps the pen, brush and antialiasing set here from leaking into
    // the caller's later Note and Label drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor wood(0x9C, 0x6B, 0x3C);
    p.setPen(Qt::NoPen);
    p.setBrush(wood);
    // The post is 6 px wide and centred, running from 4 px below the top to the bottom of r.
    p.drawRoundedRect(QRectF(r.center().x() - 3, r.top() + 4, 6, r.height() - 4), 2, 2);
    p.setBrush(QColor(0x60, 0x60, 0x60, 60));
    // A translucent ellipse at the foot of the post serves as its shadow.
    p.drawEllipse(QRectF(r.center().x() - 16, r.bottom() - 4, 32, 7));
    // Both boards are 52 by 16 with an 8 px point. With r at (44,56,64,84) the centre x is 75, so
    // the right-pointing board spans 53 to 105 and the left-pointing one spans 45 to 97, tipped at
    // 45.
    auto board = [&](qreal top, bool right, QRgb fill) {
        const qreal left = right ? r.center().x() - 22 : r.center().x() - 30;
        const qreal w = 52, h = 16;
        QPainterPath path;
        if (right) {
            path.moveTo(left, top);
            path.lineTo(left + w - 8, top);
            path.lineTo(left + w, top + h / 2);
            path.lineTo(left + w - 8, top + h);
            path.lineTo(left, top + h);
        } else {
            path.moveTo(left + 8, top);
            path.lineTo(left + w, top);
            path.lineTo(left + w, top + h);
            path.lineTo(left + 8, top + h);
            path.lineTo(left, top + h / 2);
        }
        path.closeSubpath();
        p.setPen(QPen(QColor::fromRgba(FieldBorder), 1));
        p.setBrush(QColor::fromRgba(fill));
        p.drawPath(path);
    };
    // The upper board points right and the lower board points left, 22 px further down.
    board(r.top() + 8, true, 0xFF3861BE);
    board(r.top() + 30, false, StagePanel);
    p.restore();
}

} // namespace

TfrmSetupProcessChartStages::TfrmSetupProcessChartStages(TOrder* holderOrder, bool editMode, QWidget* parent)
    : QDialog(parent), EditMode(editMode), m_holder(holderOrder)
{
    setObjectName(QStringLiteral("frmSetupProcessChartStages"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: New Order  Step 3 of 4"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(710, 594);
    setFont(TahomaFont(8));

    // Everything static is drawn once into this image, so no widget is needed for the notes,
    // frames or panel borders.
    QImage background =
        Background(size(), QStringLiteral("Add a new Order: Setup Chart"), QStringLiteral("3 of 4"));
    {
        QPainter p(&background);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawSignpost(p, QRect(44, 56, 64, 84));
        const int x = 128, w = 540;
        Note(p, QRect(x, 56, w, 30),
             QStringLiteral("The order progress chart depicts the lifecycle of your customer's order, from "
                            "its first acknowledgement to its dispatch."));
        Note(p, QRect(x, 88, w, 30),
             QStringLiteral("When you track the progress of an order, double-click a stage, or press Space "
                            "on it, to mark it complete."));
        Note(p, QRect(x, 120, w, 30),
             QStringLiteral("A stage with E-mail on Completion checked brings up the e-mail preview form, "
                            "pre-loaded with that stage's e-mail text and merged with any mail merge fields "
                            "present."));
        // The frame drawn here sits exactly where seNumStages is placed later, at (163,176,28,18).
        Label(p, 40, 178, QStringLiteral("Number of Stages"), true);
        FieldFrame(p, QRect(163, 176, 28, 18));
        // The stage panel surrounds pcMain at (15,216), and the preview panel surrounds the scroll
        // area at (468,200). Moving a widget means moving its painted frame too.
        Panel(p, QRect(6, 204, 448, 356), StagePanel);
        Panel(p, QRect(459, 172, 239, 381), PreviewPanel, QStringLiteral("Preview"));
    }
    // The background label is created before the other children, so every later widget stacks
    // above it.
    imgMain3 = place<QLabel>(this, "imgMain3", QRect(QPoint(0, 0), size()));
    imgMain3->setPixmap(QPixmap::fromImage(background));

    // The edit heading is a layer over the new-order heading.
    QImage heading(348, 26, QImage::Format_ARGB32);
    heading.fill(Qt::white);
    {
        QPainter p(&heading);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = TahomaFont(14, true);
        p.setFont(font);
        p.setPen(QColor::fromRgba(HeadingColour));
        // The baseline is the ascent less one, so the glyph tops land one pixel above the image's
        // top edge.
        p.drawText(1, 12 - 13 + QFontMetrics(font, &heading).ascent(),
                   QStringLiteral("Edit an existing Order: Setup Charts"));
    }
    imgEditHeading = place<QLabel>(this, "imgEditHeading", QRect(37, 13, 348, 26));
    imgEditHeading->setPixmap(QPixmap::fromImage(heading));
    // Prepare sets this again, because EditMode may change before the first show.
    imgEditHeading->setVisible(EditMode);

    StagePages = new TStagePages(this, QStringLiteral("imgProcessChart"));
    seNumStages = StagePages->seNumStages;
    seNumStages->setGeometry(163, 176, 28, 18);
    pcMain = StagePages->pcMain;
    pcMain->setGeometry(15, 216, 430, 337);
    imgProcessChartScroll = StagePages->PreviewScroll;
    imgProcessChartScroll->setGeometry(468, 200, 221, 345);
    imgProcessChart = StagePages->Preview;

    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), QRect(540, 562, 75, 25));
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSetupProcessChartStages::reject);
    btnNext = place<QPushButton>(this, "btnNext", QStringLiteral("Next ...>"), QRect(618, 562, 75, 25));
    connect(btnNext, &QPushButton::clicked, this, &TfrmSetupProcessChartStages::onNext);
    // With no auto-default button, pressing Enter in the stage fields presses neither Next nor
    // Cancel.
    for (QPushButton* button : {btnCancel, btnNext})
        button->setAutoDefault(false);
}

// m_setupChart is null until Prepare has run, so a page that was never shown touches no chart.
TfrmSetupProcessChartStages::~TfrmSetupProcessChartStages()
{
    // The chart outlives this page: it goes back to the picture it drew on before.
    if (m_setupChart && m_setupChart->Surface == &imgProcessChart->Bitmap())
        m_setupChart->Surface = m_previousSurface;
}

void TfrmSetupProcessChartStages::showEvent(QShowEvent* event)
{
    Prepare();
    QDialog::showEvent(event);
}

void TfrmSetupProcessChartStages::Prepare()
{
    // Later shows, and pages without a holder order, keep whatever was filled before.
    if (m_shown || !m_holder)
        return;
    TGraphicalStateChart* chart = m_holder->Chart();
    if (!EditMode) {
        // LoadTemplate appends: the new order's chart starts from no stages.
        chart->ClearStages();
        chart->LoadTemplate(ChartTemplateFile());
    }
    m_setupChart = chart;
    // The surface is recorded before SetChart, so the destructor can hand it back if the chart
    // then draws on the preview's bitmap.
    m_previousSurface = chart->Surface;
    imgEditHeading->setVisible(EditMode);
    // The flag brackets the filling and the stage count, and it is cleared before the single
    // preview redraw.
    StagePages->FillingControls = true;
    StagePages->SetChart(chart);
    StagePages->FillControls();
    StagePages->SetStageCount(int(chart->Stages.size()));
    StagePages->FillingControls = false;
    StagePages->RedrawPreview();
    m_shown = true;
}

void TfrmSetupProcessChartStages::reject()
{
    // ConfirmCancelEntries decides whether the dialog closes. Escape reaches this slot as well, so
    // declining keeps the page open either way.
    if (ConfirmCancelEntries(m_holder != nullptr))
        QDialog::reject();
}

void TfrmSetupProcessChartStages::onNext()
{
    // The edited texts are stored before accept, so the caller sees them once exec returns
    // Accepted.
    StagePages->StoreTexts();
    accept();
}
