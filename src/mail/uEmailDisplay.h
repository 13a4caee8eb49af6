#pragma once

#include "mail/uMailDialog.h"
#include "mail/uTemplates.h"

class QCheckBox;
class QTextBrowser;

// The preview of an order update e-mail before it goes out.
class TfrmEmailDisplay : public TMailDialogBase
{
    Q_OBJECT
public:
    explicit TfrmEmailDisplay(QWidget* parent = nullptr);

    QLineEdit* memAdditionalComments;
    QCheckBox* elcb_IncludeProcessChart;
    QTextBrowser* WebBrowser1;

    // What the preview is built from; comments go to *commentsTarget at every change.
    QString TemplateText;
    TOrderUpdateInputs Inputs;
    QString* CommentsTarget = nullptr;

    // Empties the comment line, which rebuilds the preview.
    void Open();
    void RebuildPreview();
    void ShowPreviewHtml(const QString& html);
};
