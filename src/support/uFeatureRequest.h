#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TOrderHost;

// The largest attachment a feature request takes.
constexpr qint64 MaxFeatureRequestAttachment = 1048576;

enum class TAttachmentCheck { Ok, Missing, TooLarge };
TAttachmentCheck CheckFeatureRequestAttachment(const QString& path);
// The caption of a chosen file: the full path when shorter than 72 characters, else its ends.
QString ShortenAttachmentPath(const QString& path);

// The feature request dialog: the request text, a copy to the sender and one small attachment.
class TfrmFeatureRequest : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFeatureRequest(QWidget* parent = nullptr);

    QString AttachmentPath;

    QLabel* imgMain;
    QPlainTextEdit* memoFeatureRequestText;
    QCheckBox* cbCCMyself;
    QToolButton* elsbAttachment;
    QLabel* lblAttachment;
    QPushButton* btnSend;
    QPushButton* btnCancel;

private:
    void onAttachmentClicked();
    void onSendClicked();
    void clearAttachment();
};

// Sends the request through the current e-mail account and logs it; false when nothing was sent.
bool SendFeatureRequest(TOrderHost& main, const QString& text, bool ccMyself, const QString& attachmentPath);
// The main window's handler of elsbFeatureRequest.
void RunFeatureRequest(TOrderHost& main);
