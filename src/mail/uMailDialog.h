#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

class QAction;
class QKeyEvent;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

// What the two e-mail dialogs share: the recipients, the subject, the account menu, the attachment
// and the two closing commands, on the program's framed background.
class TMailDialogBase : public QDialog
{
    Q_OBJECT
public:
    TMailDialogBase(const QString& objectName, const QString& caption, QWidget* parent);

    QLabel* imgMain; // the background picture with the field captions
    QToolBar* tbMain;
    QAction* TBItem1; // Don't Send E-mail
    QAction* TBItem2; // Send E-mail
    QLabel* imgHeader;
    QLineEdit* txtEmailTo;
    QLineEdit* txtEmailCC;
    QLineEdit* txtEmailSubject;
    QToolButton* elsb_EmailAccount;
    QMenu* popupmenuEmailAccount;
    QAction* tbiEmailAccount1;
    QAction* tbiEmailAccount2;
    QAction* tbiEmailAccount3;
    QToolButton* elsbAttachment;
    QLabel* lblAttachment;
    QPushButton* elbtnSendEmail;
    QPushButton* elbtnCancelEmail;
    QString AttachmentPath;

    QAction* accountItem(int n) const;
    // Captions and checks of the three account items, and the checked account's name on the header.
    void SetAccounts(const QStringList& captions, int checked);
    // Called with the account number when an account item is chosen; the owner answers by
    // SetAccounts with the account that is current afterwards.
    std::function<void(int)> OnAccountChosen;
    // The file dialog's answer; tests replace it.
    static std::function<QString(QWidget*)>& ChooseAttachmentFile();
    void ChooseAttachment();

protected:
    // Enter in a one-line field moves on; only the Send button or Ctrl+Enter sends.
    void keyPressEvent(QKeyEvent* event) override;
    // Places the common fields from the given top; the caller adds its own below.
    void placeFields(int top, int step);
    // Draws the field captions (part of the background picture).
    void drawCaption(int y, const QString& text);
    QImage m_background;

private:
    void drawHeader(const QString& accountName);
    void applyBackground();
};
