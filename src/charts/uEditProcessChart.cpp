/*
 * Edits a progress chart in a dialog that works on its own chart, EditorChart, so the source is
 * untouched unless the dialog is accepted. The stage controls and preview come from TStagePages
 * and are placed over rectangles painted into a background image. RunChartEditor creates the form,
 * loads the source into it, copies the edited stages into the caller's chart on acceptance and
 * returns whether Finish was pressed.
 */
#include "charts/uEditProcessChart.h"

#include "charts/uStagePage.h"
#include "charts/uStateCharts.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/uPellomarShow.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>

using namespace DialogKit;

TfrmEditProcessChart::TfrmEditProcessChart(QWidget* parent)
    : QDialog(parent), EditorChart(std::make_unique<TGraphicalStateChart>(nullptr, nullptr, false))
{
    setObjectName(QStringLiteral("frmEditProcessChart"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Edit Progress Chart"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    setFixedSize(710, 477);
    setFont(TahomaFont(8));

    // The background carries the labels and frames; each control below is placed on the rectangle
    // painted for it, e.g. the spin box over the field frame at (163,56,28,18).
    QImage background =
        Background(size(), QStringLiteral("Edit this Progress Chart:"), QStringLiteral("1 of 1"));
    {
        QPainter p(&background);
        p.setRenderHint(QPainter::TextAntialiasing);
        Label(p, 40, 58, QStringLiteral("Number of Stages"), true);
        FieldFrame(p, QRect(163, 56, 28, 18));
        Panel(p, QRect(12, 84, 448, 358), StagePanel);
        Panel(p, QRect(463, 52, 238, 383), PreviewPanel, QStringLiteral("Preview"));
    }
    imgMain = place<QLabel>(this, "imgMain", QRect(QPoint(0, 0), size()));
    imgMain->setPixmap(QPixmap::fromImage(background));

    StagePages = new TStagePages(this, QStringLiteral("imgviewChart"));
    seNumStages = StagePages->seNumStages;
    seNumStages->setGeometry(163, 56, 28, 18);
    pcMain = StagePages->pcMain;
    pcMain->setGeometry(21, 96, 430, 337);
    imgviewChartScroll = StagePages->PreviewScroll;
    imgviewChartScroll->setGeometry(472, 80, 220, 345);
    imgviewChart = StagePages->Preview;
    StagePages->SetChart(EditorChart.get());

    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), QRect(544, 445, 75, 25));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    btnFinish = place<QPushButton>(this, "btnFinish", QStringLiteral("Finish"), QRect(622, 445, 75, 25));
    connect(btnFinish, &QPushButton::clicked, this, &TfrmEditProcessChart::onFinish);
    // Neither button takes Enter as default, so Enter in a stage field does not close the dialog.
    for (QPushButton* button : {btnCancel, btnFinish})
        button->setAutoDefault(false);
}

TfrmEditProcessChart::~TfrmEditProcessChart() = default;

void TfrmEditProcessChart::LoadForEditing(const TGraphicalStateChart& source)
{
    // The flag stays set through the copy, stage count, control fill and preview, and is cleared
    // only after all of them.
    StagePages->FillingControls = true;
    EditorChart->CopyStagesFrom(source);
    SetStageCount(int(EditorChart->Stages.size()));
    StagePages->FillControls();
    RedrawPreview();
    StagePages->FillingControls = false;
}

void TfrmEditProcessChart::SetStageCount(int n)
{
    StagePages->SetStageCount(n);
}

void TfrmEditProcessChart::RedrawPreview()
{
    StagePages->RedrawPreview();
}

void TfrmEditProcessChart::onFinish()
{
    // Texts still in the controls are written into EditorChart before acceptance, so the accepted
    // handler copies them too.
    StagePages->StoreTexts();
    accept();
}

bool RunChartEditor(const TGraphicalStateChart& source, TGraphicalStateChart& edited, QWidget* parent)
{
    TfrmEditProcessChart* frm = nullptr;
    CreateFormChecked(frm, parent);
    // CreateFormChecked may leave frm null; the editor then reports not finished.
    if (!frm)
        return false;
    frm->LoadForEditing(source);
    // The dialog is freed as soon as it closes: keep what it answered.
    TfrmEditProcessChart* dialog = frm;
    QObject::connect(frm, &QDialog::accepted,
                     [&edited, dialog] { edited.CopyStagesFrom(*dialog->EditorChart); });
    const bool wasOpen = ModalFormOpen();
    ModalFormOpen() = true;
    const bool finished = ShowCreatedFormModal(frm) == QDialog::Accepted;
    // A window that was open before (the options dialog) still is.
    if (wasOpen)
        ModalFormOpen() = true;
    return finished;
}
