#include "core/uDatabaseTarget.h"

#include "core/HeldPasswords.h"
#include "core/Keychain.h"
#include "core/ProgramDir.h"
#include "core/Settings.h"

#include <QFileInfo>
#include <QUrl>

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
    return target;
}

void ToSettings(const TDatabaseTarget& target, TSettings& settings)
{
    settings.DatabaseEngine = target.server() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
    settings.DatabaseHost = target.Host;
    settings.DatabasePort = target.Port;
    settings.DatabaseName = target.Name;
    settings.DatabaseUser = target.User;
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
    return target;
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
