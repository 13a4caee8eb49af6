#pragma once

#include "core/Settings.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

using TEmailAccounts = std::array<TEmailAccount, 3>;

// The internal order number as proposed: the prefix, then the number with at least five digits.
QString InternalOrderNumberPreview(const QString& prefix, int number);

// A port typed by the user: a whole number from 1 to 65535, surrounding blanks allowed; nothing else.
std::optional<int> ParsePort(const QString& text);
// The port a form offers for a stored one: any valid port as it is, else 25.
QString PortText(int storedPort);

// The first account (1, 2, 3) marked default stays the only default one; answers its number, 0 if none.
int KeepFirstDefaultAccount(TEmailAccounts& accounts);
// Makes account n (1 to 3) the only default account.
void MakeDefaultAccount(TEmailAccounts& accounts, int n);
// "Account n - name", with " (Default)" for the default account.
QString AccountListCaption(int n, const TEmailAccount& account);

// What the account fields of the options dialog hold.
struct TAccountFields
{
    QString AccountName;
    bool AccountAsDefault = false;
    QString SMTPServer;
    QString PortText;
    QString YourEmail;
    QString UserName;
    QString UserCC;
    int SMTPSecurity = 0;
    QString SMTPLogin;
};

// Stores the fields into the copy of an account. A port that is not valid asks acceptDefaultPort: true
// stores 25 and goes on, false stops there (the later fields are not stored) and answers false.
bool StoreAccountFields(const TAccountFields& fields, TEmailAccount& account,
                        const std::function<bool()>& acceptDefaultPort);
TAccountFields AccountFieldsOf(const TEmailAccount& account);

// What the startup wizard gathered, written into the settings at Finish. False (and nothing written)
// when the port is not valid.
struct TWizardAnswers
{
    QString Name, Company, Email, SMTPServer, PortText;
};
bool ApplyWizardAnswers(const TWizardAnswers& answers, TSettings& settings);

struct TSmtpOutcome;
// One line on what the server answered to the "Test" of an account.
QString SmtpTestSentence(const TSmtpOutcome& outcome, bool withLogin);
