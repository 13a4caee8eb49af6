/*
 * Binds each key of the settings file to one field of TSettings through a single table, so that
 * Load and Save read and write the same keys, in the same sections and in the same order, and a
 * field added to the table is both loaded and saved. The table holds raw pointers into the
 * TSettings it was built from, so it is built again for each call and is good only while that
 * object lives. LoadCompanyLogo picks the image used on printouts, and currency falls back to the
 * desktop's symbol when none is set.
 */
#include "core/Settings.h"

#include "core/DateTimeUtils.h"
#include "core/IniFile.h"
#include "core/ProgramDir.h"
#include "core/uPellomarShow.h"

#include <QFileInfo>
#include <QImage>
#include <functional>
#include <vector>

namespace {

// One entry of the table: the section and key in the file, and the field that holds the value.
// Load and Save cast field back to the type named by kind, so kind must match the field's real
// type.
struct SettingKey
{
    QString section;
    QString key;
    enum Kind { Text, Integer, Boolean } kind;
    void* field;
};

// The file's keys in the order they are read and written.
std::vector<SettingKey> settingKeys(TSettings& s)
{
    std::vector<SettingKey> keys;
    auto text = [&](const char* sec, const QString& key, QString& f) {
        keys.push_back({sec, key, SettingKey::Text, &f});
    };
    auto integer = [&](const char* sec, const QString& key, int& f) {
        keys.push_back({sec, key, SettingKey::Integer, &f});
    };
    auto boolean = [&](const char* sec, const QString& key, bool& f) {
        keys.push_back({sec, key, SettingKey::Boolean, &f});
    };
    // Adds count integer keys named stem plus 1 to count, each bound to the matching element of
    // values; for example DemoProductID1 to DemoProductID8 for the eight product slots.
    auto numbered = [&](const char* sec, const char* stem, int* values, int count) {
        for (int i = 0; i < count; ++i)
            integer(sec, stem + QString::number(i + 1), values[i]);
    };

    // Accounts 1 to 3 get the same seven keys with their number appended, such as SMTPServer2 for
    // the second account; account(n) maps n to Accounts[n-1].
    for (int n = 1; n <= 3; ++n) {
        TEmailAccount& a = s.account(n);
        const QString d = QString::number(n);
        text("E-mail", "AccountName" + d, a.AccountName);
        boolean("E-mail", "AccountAsDefault" + d, a.AccountAsDefault);
        text("E-mail", "SMTPServer" + d, a.SMTPServer);
        integer("E-mail", "SMTPPort" + d, a.SMTPPort);
        text("E-mail", "YourEmail" + d, a.YourEmail);
        text("E-mail", "UserName" + d, a.UserName);
        text("E-mail", "UserCC" + d, a.UserCC);
    }
    text("Regional Settings", "CurrencySymbol", s.CurrencySymbol);
    integer("Paper", "Size", s.Size);
    integer("Order Settings", "DefaultLeadTimeDays", s.DefaultLeadTimeDays);
    boolean("Preferences", "UseCustomCompanyLogo", s.UseCustomCompanyLogo);
    text("Preferences", "CustomCompanyLogoPath", s.CustomCompanyLogoPath);
    boolean("Preferences", "StretchCompanyLogo", s.StretchCompanyLogo);
    boolean("Preferences", "ShowTutorial", s.ShowTutorial);
    boolean("Preferences", "ShowTips", s.ShowTips);
    numbered("DemoEntry", "DemoCustomerID", s.DemoCustomerID.data(), 3);
    numbered("DemoEntry", "DemoStateID", s.DemoStateID.data(), 3);
    numbered("DemoEntry", "DemoProductID", s.DemoProductID.data(), 8);
    numbered("DemoEntry", "DemoOrderID", s.DemoOrderID.data(), 3);
    numbered("DemoEntry", "DemoOrderItemID", s.DemoOrderItemID.data(), 8);
    numbered("DemoEntry", "DemoTaskItemID", s.DemoTaskItemID.data(), 7);
    boolean("DemoEntry", "DemoEntryAdded", s.DemoEntryAdded);
    boolean("Order Settings", "GenerateInternalOrderNo", s.GenerateInternalOrderNo);
    integer("Order Settings", "NextInternalOrderNo", s.NextInternalOrderNo);
    text("Order Settings", "InternalOrderPrefix", s.InternalOrderPrefix);
    text("Registration", "Name", s.Name);
    text("Registration", "Company", s.Company);
    boolean("WebUpdate", "UseAlternateWebUpdate", s.UseAlternateWebUpdate);
    boolean("WebUpdate", "WeeklyCheck", s.WeeklyCheck);
    integer("WebUpdate", "LastWeeklyCheck", s.LastWeeklyCheck);
    boolean("Preferences", "FirstRun", s.FirstRun);
    boolean("Preferences", "RegisterAct", s.RegisterAct);
    text("Preferences", "CustomerOrderReportTitle", s.CustomerOrderReportTitle);
    boolean("Preferences", "PellomarDebugMode", s.PellomarDebugMode);
    text("Preferences", "CompanyAddress1", s.CompanyAddress1);
    text("Preferences", "CompanyAddress2", s.CompanyAddress2);
    text("Preferences", "CompanyAddress3", s.CompanyAddress3);
    text("Preferences", "CompanyCity", s.CompanyCity);
    text("Preferences", "CompanyRegion", s.CompanyRegion);
    text("Preferences", "CompanyPostcode", s.CompanyPostcode);
    text("Preferences", "CompanyCountry", s.CompanyCountry);
    text("Preferences", "CompanyTel", s.CompanyTel);
    text("Preferences", "CompanyFax", s.CompanyFax);
    boolean("Preferences", "PrintOrderPricesAndTotals", s.PrintOrderPricesAndTotals);
    text("Preferences", "OrderPrintoutAdditionalText", s.OrderPrintoutAdditionalText);
    // Our own keys after the table's, so an older file reads as before.
    for (int n = 1; n <= 3; ++n)
        integer("E-mail", "SMTPSecurity" + QString::number(n), s.account(n).SMTPSecurity);
    for (int n = 1; n <= 3; ++n)
        text("E-mail", "SMTPLogin" + QString::number(n), s.account(n).SMTPLogin);
    // Name appears both here and under Registration; the section in each entry keeps the two keys
    // apart.
    text("Database", "Engine", s.DatabaseEngine);
    text("Database", "Host", s.DatabaseHost);
    integer("Database", "Port", s.DatabasePort);
    text("Database", "Name", s.DatabaseName);
    text("Database", "User", s.DatabaseUser);
    integer("Database", "Link", s.DatabaseLink);
    text("Database", "CertificateAuthority", s.DatabaseCaFile);
    return keys;
}

} // namespace

// The first account starts as the default one, and LastWeeklyCheck starts as today's whole day
// number rather than 0.
TSettings::TSettings()
{
    Accounts[0].AccountAsDefault = true;
    LastWeeklyCheck = WholeDays(Now());
}

void TSettings::Load(const QString& fileName)
{
    IniFile ini(fileName);
    ini.load();
    // Resetting every field to the constructor's values first means that a key missing from the
    // file leaves that value rather than whatever this object held before, since each read below
    // passes the current field as its fallback.
    const TSettings defaults;
    *this = defaults;
    for (const SettingKey& k : settingKeys(*this)) {
        switch (k.kind) {
        case SettingKey::Text: {
            QString& f = *static_cast<QString*>(k.field);
            f = ini.readString(k.section, k.key, f);
            break;
        }
        case SettingKey::Integer: {
            int& f = *static_cast<int*>(k.field);
            f = ini.readInteger(k.section, k.key, f);
            break;
        }
        case SettingKey::Boolean: {
            bool& f = *static_cast<bool*>(k.field);
            f = ini.readBool(k.section, k.key, f);
            break;
        }
        }
    }
}

bool TSettings::Save(const QString& fileName, QString* error) const
{
    IniFile ini(fileName);
    // Loading the existing file first keeps the sections and keys that are not in the table; the
    // writes below replace only the table's keys.
    ini.load();
    // settingKeys needs a non-const TSettings to hand out field pointers, so this const method
    // builds the table over a copy and only reads through it.
    TSettings copy = *this;
    for (const SettingKey& k : settingKeys(copy)) {
        switch (k.kind) {
        case SettingKey::Text:
            ini.writeString(k.section, k.key, *static_cast<QString*>(k.field));
            break;
        case SettingKey::Integer:
            ini.writeInteger(k.section, k.key, *static_cast<int*>(k.field));
            break;
        case SettingKey::Boolean:
            ini.writeBool(k.section, k.key, *static_cast<bool*>(k.field));
            break;
        }
    }
    return ini.save(error);
}

// Any failure, including a logo file that exists but does not decode, ends in one message box and
// leaves bitmap as it was, because the throw comes before bitmap is assigned.
void LoadCompanyLogo(const TSettings& settings, QImage& bitmap)
{
    try {
        const QString custom = settings.CustomCompanyLogoPath;
        const QString fallback = ProgramDir::file(ProgramFiles::DefaultLogo);
        QString chosen;
        // A custom logo counts only when the option is on, the path is not empty and the file
        // exists; a custom path that is set but missing falls back to the program directory's
        // default logo without a message.
        if (settings.UseCustomCompanyLogo && !custom.isEmpty() && QFileInfo::exists(custom))
            chosen = custom;
        else if (QFileInfo::exists(fallback))
            chosen = fallback;
        if (!chosen.isEmpty()) {
            QImage loaded(chosen);
            if (loaded.isNull())
                throw std::runtime_error("unreadable logo");
            bitmap = loaded.convertToFormat(QImage::Format_ARGB32);
            return;
        }
        // With no logo file at all, an empty bitmap becomes a 1x1 image so that fill has a pixel
        // to paint; a bitmap that already has a size keeps it and is painted white.
        if (bitmap.isNull())
            bitmap = QImage(1, 1, QImage::Format_ARGB32);
        bitmap.fill(Qt::white);
    } catch (...) {
        ShowPlainMessage(QStringLiteral("An error occurred while accessing the Company Logo.\r\n\r\nPlease "
                                        "contact Tovrik Ltd for support."));
    }
}

QString TSettings::currency() const
{
    return CurrencySymbol.isEmpty() ? Regional::current().CurrencySymbol : CurrencySymbol;
}
