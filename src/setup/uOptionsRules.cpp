/*
 * Pure helpers behind the options dialog and the startup wizard, kept free of widgets. They format
 * the order number preview, check typed SMTP ports and pick the port a form offers, keep the three
 * e-mail accounts to at most one default, and move account data between the form's text shape
 * (TAccountFields) and the stored account. StoreAccountFields and ApplyWizardAnswers both go
 * through ParsePort, and SmtpTestSentence turns a test outcome into the line the user reads.
 */
#include "setup/uOptionsRules.h"

#include "mail/uSmtp.h"

QString InternalOrderNumberPreview(const QString& prefix, int number)
{
    // Padded with zeros to a width of five, and longer numbers are kept whole: prefix "ORD" with
    // 42 gives "ORD00042", with 123456 gives "ORD123456".
    return prefix + QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

std::optional<int> ParsePort(const QString& text)
{
    const QString t = text.trimmed();
    // Each character must be an ASCII digit before toInt runs, so a sign such as "+80", inner
    // blanks and non-ASCII digits are refused; empty text skips the loop and fails in toInt.
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const int port = t.toInt(&ok);
    // ok is false when the digits overflow int, such as a long run of nines; the range check then
    // turns away "0" and "65536".
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QString PortText(int storedPort)
{
    // A stored 0 or 70000 is offered as "25", the same port StoreAccountFields falls back to.
    return storedPort >= 1 && storedPort <= 65535 ? QString::number(storedPort) : QStringLiteral("25");
}

int KeepFirstDefaultAccount(TEmailAccounts& accounts)
{
    // first stays 0 until a default is met, and every later flag is cleared: flags {false, true,
    // true} become {false, true, false} and 2 is answered.
    int first = 0;
    for (int n = 1; n <= 3; ++n) {
        TEmailAccount& a = accounts[size_t(n - 1)];
        if (a.AccountAsDefault && first == 0)
            first = n;
        else
            a.AccountAsDefault = false;
    }
    return first;
}

void MakeDefaultAccount(TEmailAccounts& accounts, int n)
{
    // An n outside 1 to 3 clears every default flag.
    for (int k = 1; k <= 3; ++k)
        accounts[size_t(k - 1)].AccountAsDefault = k == n;
}

QString AccountListCaption(int n, const TEmailAccount& account)
{
    QString caption = QStringLiteral("Account %1 - ").arg(n) + account.AccountName;
    if (account.AccountAsDefault)
        caption += QStringLiteral(" (Default)");
    return caption;
}

bool StoreAccountFields(const TAccountFields& fields, TEmailAccount& account,
                        const std::function<bool()>& acceptDefaultPort)
{
    account.AccountName = fields.AccountName;
    account.AccountAsDefault = fields.AccountAsDefault;
    account.SMTPServer = fields.SMTPServer;
    // Name, default flag and server are written before the port is judged, so a No answer leaves
    // those three stored.
    if (const auto port = ParsePort(fields.PortText)) {
        account.SMTPPort = *port;
    } else {
        if (!acceptDefaultPort())
            return false;
        account.SMTPPort = 25;
    }
    account.YourEmail = fields.YourEmail;
    account.UserName = fields.UserName;
    account.UserCC = fields.UserCC;
    // An out-of-range choice is clamped: -1 becomes 0 and 5 becomes 2.
    account.SMTPSecurity = qBound(0, fields.SMTPSecurity, 2);
    account.SMTPLogin = fields.SMTPLogin;
    return true;
}

TAccountFields AccountFieldsOf(const TEmailAccount& account)
{
    TAccountFields f;
    f.AccountName = account.AccountName;
    f.AccountAsDefault = account.AccountAsDefault;
    f.SMTPServer = account.SMTPServer;
    // The stored port becomes text as it is, even outside 1 to 65535; storing these fields back
    // would then ask about the default port.
    f.PortText = QString::number(account.SMTPPort);
    f.YourEmail = account.YourEmail;
    f.UserName = account.UserName;
    f.UserCC = account.UserCC;
    f.SMTPSecurity = account.SMTPSecurity;
    f.SMTPLogin = account.SMTPLogin;
    return f;
}

bool ApplyWizardAnswers(const TWizardAnswers& answers, TSettings& settings)
{
    // Parsed before anything is written, so an invalid port leaves the settings untouched.
    const auto port = ParsePort(answers.PortText);
    if (!port)
        return false;
    settings.Name = answers.Name;
    settings.Company = answers.Company;
    TEmailAccount& a = settings.account(1);
    a.YourEmail = answers.Email;
    // The wizard's name doubles as account 1's sender name; the other accounts and account 1's
    // remaining fields stay as they were.
    a.UserName = answers.Name;
    a.SMTPServer = answers.SMTPServer;
    a.SMTPPort = *port;
    return true;
}

QString SmtpTestSentence(const TSmtpOutcome& outcome, bool withLogin)
{
    // A failure takes its wording from loginRefused, then the server's detail is appended.
    if (!outcome.ok())
        return (outcome.loginRefused ? QStringLiteral("The server refused the log-in: ")
                                     : QStringLiteral("The test failed: ")) +
               outcome.detail;
    if (outcome.loggedIn)
        return QStringLiteral("Connected and logged in; the server answered: ") + outcome.detail;
    // A log-in the server does not offer is skipped silently by the library: say so.
    return (withLogin ? QStringLiteral("Connected, but the server offers no log-in; it answered: ")
                      : QStringLiteral("Connected (no log-in); the server answered: ")) +
           outcome.detail;
}
