#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

// SMTP passwords: in the system keychain (Secret Service through QtKeychain), never in the settings
// file; a password the user did not ask to remember, or one that could not be stored, lives for this
// session only.
namespace SmtpPasswords {
QString KeyFor(const QString& login, const QString& server);
// The password known for the key: this session's first, then the keychain's. Empty when none.
QString Find(const QString& key);
// Keeps the password for the session and, when asked, in the keychain. False when the keychain could
// not take it (the password is then kept for the session only); error says why.
bool Store(const QString& key, const QString& password, bool remember, QString* error = nullptr);
// Forgets the password everywhere (after the server refused it).
void Forget(const QString& key);
// Drops what this session knows, so the next Find asks the keychain.
void ForgetSession();
// Answers the keychain gives for a read (for tests and the message on failure).
QString LastError();
} // namespace SmtpPasswords

// Asks for the password of an account's log-in.
class TfrmSmtpPassword : public QDialog
{
    Q_OBJECT
public:
    TfrmSmtpPassword(const QString& login, const QString& server, QWidget* parent = nullptr);
    QString Password() const;
    bool Remember() const;

    QLabel* lblPrompt;
    QLineEdit* edPassword;
    QCheckBox* cbRememberPassword;
};
