/*
 * Builds the order update preview on the shared mail dialog: the To, CC and Subject fields, then a
 * comment line, a chart checkbox and a read-only HTML view. Each edit of the comment and each
 * click of the checkbox rebuilds the preview from TemplateText and Inputs, and copies the comment
 * through CommentsTarget when it is set. Open drops the attachment and relies on clearing the
 * comment line to trigger that rebuild.
 */
#include "mail/uEmailDisplay.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QToolButton>

TfrmEmailDisplay::TfrmEmailDisplay(QWidget* parent)
    : TMailDialogBase(QStringLiteral("frmEmailDisplay"),
                      QStringLiteral("Pellomar Brevanta Lite: E-mail Preview"), parent)
{
    // Fields start at y 104 with a 36-pixel step (To 104, CC 140, Subject 176), so the comment row
    // at 212 continues the same spacing.
    placeFields(104, 36);
    memAdditionalComments = new QLineEdit(this);
    memAdditionalComments->setObjectName(QStringLiteral("memAdditionalComments"));
    memAdditionalComments->setGeometry(110, 212, 597, 22);
    memAdditionalComments->setMaxLength(255);
    drawCaption(212, QStringLiteral("Comments:"));
    elcb_IncludeProcessChart = new QCheckBox(QStringLiteral("Include Order Process Chart"), this);
    elcb_IncludeProcessChart->setObjectName(QStringLiteral("elcb_IncludeProcessChart"));
    elcb_IncludeProcessChart->setGeometry(110, 252, 300, 20);
    elcb_IncludeProcessChart->setChecked(true);
    // The base dialog places the attachment button and label at y 206/208; they move down to share
    // the checkbox's row.
    elsbAttachment->move(440, 250);
    lblAttachment->move(474, 252);
    drawCaption(288, QStringLiteral("Preview:"));
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(11, 314, 698, 210);
    // Clicking a link in the preview leaves the built HTML in place instead of navigating.
    WebBrowser1->setOpenLinks(false);
    connect(memAdditionalComments, &QLineEdit::textChanged, this, &TfrmEmailDisplay::RebuildPreview);
    // clicked is emitted only for user clicks, so the setChecked above does not rebuild before the
    // template and inputs are set.
    connect(elcb_IncludeProcessChart, &QCheckBox::clicked, this, &TfrmEmailDisplay::RebuildPreview);
}

void TfrmEmailDisplay::Open()
{
    WebBrowser1->resize(698, 210);
    AttachmentPath.clear();
    // Clearing a non-empty line emits textChanged, which already rebuilds; calling RebuildPreview
    // only when the line is empty gives exactly one rebuild either way.
    if (memAdditionalComments->text().isEmpty())
        RebuildPreview();
    else
        memAdditionalComments->clear();
}

void TfrmEmailDisplay::RebuildPreview()
{
    // Copied on every change, so the target holds the latest comment even when the dialog is then
    // closed without sending.
    if (CommentsTarget)
        *CommentsTarget = memAdditionalComments->text();
    // A copy, so Inputs keeps its own comments and chart choice; only these two fields come from
    // the widgets.
    TOrderUpdateInputs in = Inputs;
    in.comments = memAdditionalComments->text();
    in.includeChart = elcb_IncludeProcessChart->isChecked();
    ShowPreviewHtml(BuildOrderUpdateHtml(TemplateText, THtmlForm::Preview, in));
}

void TfrmEmailDisplay::ShowPreviewHtml(const QString& html)
{
    WebBrowser1->clear();
    WebBrowser1->document()->clear();
    WebBrowser1->setHtml(html);
}
