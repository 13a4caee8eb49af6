/*
 * Keeps SMTP passwords in a per-process hash in front of the system keychain, keyed by login and
 * normalised server name, and provides the dialog that asks for a password. Find checks the hash
 * first, then reads the keychain and caches what it gets. Store always caches and passes the
 * password to HeldPasswords, and writes to the keychain only when asked. Forget clears both
 * places. Read and write failures go into one shared error string. The dialog collects the
 * password and the check box but stores nothing itself.
 */
#include "mail/uPasswords.h"

#include "core/DialogArt.h"
#include "core/Fonts.h"
#include "core/HeldPasswords.h"
#include "core/Keychain.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every key is filed in the keychain under this one service name.
const QString kService = QStringLiteral("Pellomar Brevanta Lite SMTP");

// Created on first use and kept for the whole process, holding every password of this session by
// key.
QHash<QString, QString>& session()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

// Set only on a failed read or write; success leaves an earlier failure in place.
QString& lastError()
{
    static QString error;
    return error;
}

} // namespace

namespace SmtpPasswords {

QString KeyFor(const QString& login, const QString& server)
{
    return login + QLatin1Char('@') + server.trimmed().toLower();
}

QString Find(const QString& key)
{
    // A cached value, even an empty one, is returned without asking the keychain again until
    // ForgetSession.
    if (session().contains(key))
        return session().value(key);
    QString error;
    const QString password = Keychain::Read(kService, key, &error);
    // On a read error nothing is cached, so the next Find asks the keychain again.
    if (!error.isEmpty()) {
        lastError() = error;
        return QString();
    }
    session().insert(key, password);
    return password;
}

bool Store(const QString& key, const QString& password, bool remember, QString* error)
{
    // The password is cached before the keychain write, so it is usable this session even when
    // that write fails. Not remembering leaves any earlier keychain entry as it was.
    session().insert(key, password);
    HeldPasswords::Remember(password);
    if (!remember)
        return true;
    QString failure;
    if (!Keychain::Write(kService, key, password, &failure)) {
        lastError() = failure;
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

void Forget(const QString& key)
{
    session().remove(key);
    Keychain::Remove(kService, key);
}

void ForgetSession()
{
    session().clear();
}

QString LastError()
{
    return lastError();
}

} // namespace SmtpPasswords

TfrmSmtpPassword::TfrmSmtpPassword(const QString& login, const QString& server, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSmtpPassword"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: E-mail Password"));
    setFixedSize(380, 170);
    QPalette pal = palette();
    // Painted from the dialog's size, so it must follow setFixedSize; autoFill then paints the
    // Window brush.
    pal.setBrush(QPalette::Window, QPixmap::fromImage(FramedDialogBackground(size())));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 22, 26, 18);
    lblPrompt = new QLabel(QStringLiteral("Password for %1 on %2:").arg(login, server), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setFont(TahomaFont(9));
    lblPrompt->setWordWrap(true);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    cbRememberPassword = new QCheckBox(QStringLiteral("Remember this password"), this);
    cbRememberPassword->setObjectName(QStringLiteral("cbRememberPassword"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(lblPrompt);
    column->addWidget(edPassword);
    column->addWidget(cbRememberPassword);
    column->addStretch();
    column->addWidget(buttons);
}

QString TfrmSmtpPassword::Password() const
{
    return edPassword->text();
}

bool TfrmSmtpPassword::Remember() const
{
    return cbRememberPassword->isChecked();
}
