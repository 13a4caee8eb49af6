#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The report lines, each function appending in the order the report is read.
namespace ErrorReport {
// The whole report for an error: the error, the program, its settings file and the computer.
QStringList Lines(const QString& message, const QString& settingsPath);
void AppendFileToReport(QStringList& lines, const QString& path);
void AppendSystemInformation(QStringList& lines);
// The text with "(hidden)" for the password of every address written "scheme://user:password@host" (a
// password written with a blank, a quote or "<" included) or "user:password@host", and for every password
// given (those the program holds) in any case, percent-encoded, HTML-escaped or base64-encoded: anywhere
// when it has four characters or more, else where it stands as a whole value (a line; after "=", ":",
// " - ", a quote or the word password, up to a blank, a quote, a separator or the line's end).
QString HideSecrets(const QString& text, const QStringList& passwords);
// "name=value", with the value hidden for names that suggest a password, secret, token, key or credential.
QString EnvironmentLine(const QString& entry);
} // namespace ErrorReport

// The error report window: one for the program's life, opened for every error no handler caught.
class TfrmExceptionHandler : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExceptionHandler(QWidget* parent = nullptr);
    ~TfrmExceptionHandler() override;

    // Fills the report and shows the window modally. While it is open, a further error is added to the
    // report on show instead.
    void ShowErrorReport(const QString& message);
    // "Exit Pellomar" (tests replace it).
    static std::function<void()>& ExitProgram();

    QLabel* imgMain;
    QLabel* lblMailLink;
    QPushButton* btnCopyToClipboard;
    QPlainTextEdit* elmemErrorReport;
    QPushButton* btnContinue;
    QPushButton* btnExit;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void copyToClipboard();
    bool m_open = false;
};

// The window of the running program; none before it is created or after it is gone.
extern TfrmExceptionHandler* frmExceptionHandler;
