#include "core/uDatabaseTarget.h"

#include "core/HeldPasswords.h"
#include "core/Keychain.h"
#include "core/ProgramDir.h"
#include "core/Settings.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace {
const QString kService = QStringLiteral("Pellomar Brevanta Lite Database");
}

namespace DatabaseTargets {

TDatabaseTarget FromSettings(const TSettings& settings)
{
    TDatabaseTarget target;
    if (settings.DatabaseEngine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        target.Engine = TDbEngine::PostgreSQL;
    target.Host = settings.DatabaseHost.trimmed();
    target.Port = settings.DatabasePort;
    target.Name = settings.DatabaseName.trimmed();
    target.User = settings.DatabaseUser.trimmed();
    if (settings.DatabaseLink == int(TDbLink::Encrypted) || settings.DatabaseLink == int(TDbLink::Verified))
        target.Link = TDbLink(settings.DatabaseLink);
    target.CaFile = settings.DatabaseCaFile.trimmed();
    return target;
}

void ToSettings(const TDatabaseTarget& target, TSettings& settings)
{
    settings.DatabaseEngine = target.server() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    settings.DatabaseHost = target.Host;
    settings.DatabasePort = target.Port;
    settings.DatabaseName = target.Name;
    settings.DatabaseUser = target.User;
    settings.DatabaseLink = int(target.Link);
    settings.DatabaseCaFile = target.CaFile;
}

TDatabaseTarget FromUrl(const QString& url)
{
    TDatabaseTarget target;
    const QUrl u(url);
    if (u.scheme() != QLatin1String("postgresql") && u.scheme() != QLatin1String("postgres"))
        return target;
    target.Engine = TDbEngine::PostgreSQL;
    target.Host = u.host();
    target.Port = u.port(5432);
    target.Name = u.path().mid(1);
    target.User = u.userName();
    target.Password = u.password();
    HeldPasswords::Remember(target.Password);
    const QUrlQuery query(u);
    const QString mode = query.queryItemValue(QStringLiteral("sslmode"));
    if (mode == QLatin1String("require"))
        target.Link = TDbLink::Encrypted;
    else if (mode == QLatin1String("verify-full") || mode == QLatin1String("verify-ca"))
        target.Link = TDbLink::Verified;
    target.CaFile = query.queryItemValue(QStringLiteral("sslrootcert"), QUrl::FullyDecoded);
    return target;
}

QString LinkOptions(const TDatabaseTarget& target)
{
    switch (target.Link) {
    case TDbLink::Default:
        break;
    case TDbLink::Encrypted:
        return QStringLiteral(";sslmode=require");
    case TDbLink::Verified: {
        QString options = QStringLiteral(";sslmode=verify-full");
        if (!target.CaFile.isEmpty()) {
            QString quoted = target.CaFile;
            quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
            options += QStringLiteral(";sslrootcert='%1'").arg(quoted);
        }
        return options;
    }
    }
    return QString();
}

QString ConnectOptions(const TDatabaseTarget& target)
{
    return QStringLiteral("connect_timeout=5;options=-cclient_min_messages=warning") + LinkOptions(target);
}

QString LinkProblem(const TDatabaseTarget& target)
{
    if (!target.server() || target.Link != TDbLink::Verified)
        return QString();
    if (target.CaFile.isEmpty())
        return QStringLiteral("Please choose the certificate authority file the server's certificate is checked "
                              "against.");
    // The driver takes the options as one line split at semicolons.
    if (target.CaFile.contains(QLatin1Char(';')))
        return QStringLiteral("The certificate authority file %1 cannot be used from a folder whose path holds "
                              "a semicolon.")
            .arg(target.CaFile);
    const QFileInfo file(target.CaFile);
    if (!file.isFile() || !file.isReadable())
        return QStringLiteral("The certificate authority file %1 cannot be read.").arg(target.CaFile);
    return QString();
}

QString RefusedLink(const TDatabaseTarget& target, const QString& reason)
{
    // The client library's words, the same from version 15 on.
    if (reason.contains(QLatin1String("does not match host name")))
        return QStringLiteral("The server's certificate could not be verified, as it is not made out for the "
                              "name %1.")
            .arg(target.Host);
    if (reason.contains(QLatin1String("certificate verify failed")))
        return QStringLiteral("The server's certificate could not be verified with the chosen certificate "
                              "authority.");
    if (reason.contains(QLatin1String("root certificate file")))
        return QStringLiteral("The certificate authority file %1 cannot be read.").arg(target.CaFile);
    if (reason.contains(QLatin1String("does not support SSL")))
        return QStringLiteral("The server does not offer an encrypted link, which this connection requires.");
    return reason;
}

QString PasswordKey(const TDatabaseTarget& target)
{
    return QStringLiteral("%1@%2:%3/%4").arg(target.User, target.Host.toLower()).arg(target.Port).arg(target.Name);
}

QString ReadPassword(const TDatabaseTarget& target)
{
    return Keychain::Read(kService, PasswordKey(target));
}

bool StorePassword(const TDatabaseTarget& target, QString* error)
{
    if (target.Password.isEmpty()) {
        Keychain::Remove(kService, PasswordKey(target)); // none stored is as good as removed
        return true;
    }
    return Keychain::Write(kService, PasswordKey(target), target.Password, error);
}

} // namespace DatabaseTargets

TDatabaseTarget ConfiguredDatabaseTarget()
{
    const QString url = qEnvironmentVariable("PELLOMAR_DATABASE");
    if (!url.isEmpty())
        return DatabaseTargets::FromUrl(url);
    const QString file = ProgramDir::file(ProgramFiles::Settings);
    if (!QFileInfo::exists(file))
        return TDatabaseTarget();
    TSettings settings;
    settings.Load(file);
    TDatabaseTarget target = DatabaseTargets::FromSettings(settings);
    if (target.server())
        target.Password = DatabaseTargets::ReadPassword(target);
    return target;
}
