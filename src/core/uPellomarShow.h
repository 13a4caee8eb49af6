#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QString>
#include <QVector>
#include <functional>
#include <utility>

class QLabel;
class QLayout;
class QPushButton;

enum TMsgIcon { mtInformation = 0, mtConfirmation = 1, mtWarning = 2, mtError = 3 };
enum TMsgButtons { mbOK, mbYesNo };
enum TModalResult { mrNone = 0, mrOk = 1, mrYes = 6, mrNo = 7 };

// The program's own message box: a text with its icon beside it and one or two buttons, sized to the text.
class TfrmPellomarShow : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPellomarShow(QWidget* parent = nullptr);
    void setText(const QString& text);
    void setButtons(TMsgButtons buttons);
    void drawIcon(TMsgIcon icon);

    QLabel* imgMain;
    QLabel* lblText;
    QPushButton* btnYes;
    QPushButton* btnOK;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLayout* m_buttons = nullptr;
};

// Set while a modal window run through the helpers below is open.
bool& ModalFormOpen();

// Once the program has been asked to end (a termination signal), no further modal window or message
// box opens: each answers at once as if closed, so no start-up step can hold a windowless process.
void RequestTermination();
bool TerminationRequested();

void ShowPlainMessage(const QString& text);
int ShowMessageBox(const QString& text, TMsgIcon icon, TMsgButtons buttons);
// Cancel (or Escape) of a window that holds entries not yet stored: asks "Are you sure you want to
// cancel all impending changes ?" and answers whether the window may close. Without entries, or once
// the program is ending, it closes without asking.
bool ConfirmCancelEntries(bool anythingEntered);
// The application's handler of errors that escape an action: the cursor goes back to normal and the
// error is shown; the program goes on.
void HandleApplicationError(const QString& message);
// Where that handler reports once the error report window exists (the window sets it); unset, a plain
// message is shown.
std::function<void(const QString&)>& ApplicationErrorReport();

// The platform's standard message dialog (second-instance notice, debug checkpoints).
void ShowStandardMessage(const QString& text);

int ShowCreatedFormModal(QDialog*& instance);

template <class T, class... Args> void CreateFormChecked(T*& instance, Args&&... args)
{
    try {
        instance = new T(std::forward<Args>(args)...);
        instance->setAttribute(Qt::WA_DeleteOnClose, false);
    } catch (...) {
        instance = nullptr;
        ShowPlainMessage(QStringLiteral("An error occured while creating the Form."));
    }
}

template <class T> int ShowCreatedFormModal(T*& instance)
{
    QDialog* dialog = instance;
    const int result = ShowCreatedFormModal(dialog);
    instance = nullptr;
    return result;
}

template <class T, class... Args> int RunModalForm(T*& instance, Args&&... args)
{
    CreateFormChecked(instance, std::forward<Args>(args)...);
    if (!instance)
        return mrNone;
    ModalFormOpen() = true;
    return ShowCreatedFormModal(instance);
}

// The pictures of the message box: information, confirmation, warning, error (our own artwork), size
// pixels square.
QImage MessageBoxIcon(TMsgIcon icon, int size = 88);

// Draws text (top-left at x,y) on a bitmap without running past the right margin, shortened with dots
// where needed. False when the text does not fit above the bottom margin.
bool DrawFittedText(QImage& bitmap, const QFont& font, int rightMargin, int bottomMargin, int x, int y,
                    const QString& text, int antiAliasLevel, QRgb argb);
QString ShortenToWidth(const QString& text, int availableWidth, const QFontMetrics& metrics);
QString Ellipsize(const QString& text);

// Lets tests answer message boxes instead of opening them, and read what was shown.
namespace MessageBoxHook {
struct Shown
{
    QString text;
    int icon = -1; // -1: plain message, no icon
    bool yesNo = false;
    bool standard = false; // the platform's dialog
};
void setCapture(bool on);
// Also writes every captured text, and the name of every modal window opened, to standard error (for
// scripted runs of the program).
void setEcho(bool on);
bool capturing();
void queueAnswer(int result);
// Called with every captured box as it is shown (a test looks at the screen behind it).
void setObserver(std::function<void(const Shown&)> observer);
const QVector<Shown>& shown();
QString lastText();
void clear();
} // namespace MessageBoxHook
