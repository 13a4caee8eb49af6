/*
 * Builds the update URLs from a host and a path, and screens every fetched or redirected address:
 * HTTPS anywhere, plain HTTP only to 127.0.0.1.
 */
#include "support/uSupportAddresses.h"

namespace SupportAddresses {

QString UpdateBase(bool alternate)
{
    const QString fromEnvironment = qEnvironmentVariable("PELLOMAR_UPDATE_BASE_URL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment.endsWith('/') ? fromEnvironment.chopped(1) : fromEnvironment;
    return QString::fromLatin1(alternate ? AlternateUpdateHost : UpdateHost);
}

QUrl UpdateDescriptionUrl(bool alternate)
{
    return QUrl(UpdateBase(alternate) +
                QString::fromLatin1(alternate ? AlternateDescriptionPath : UpdateDescriptionPath));
}

QUrl UpdateFileUrl(bool alternate, const QString& fileName)
{
    QUrl url(UpdateBase(alternate) + QString::fromLatin1(alternate ? AlternateFolderPath : UpdateFolderPath));
    url.setPath(url.path() + fileName);
    return url;
}

bool IsAllowedUpdateUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

bool IsAllowedRedirect(const QUrl& from, const QUrl& to)
{
    if (!IsAllowedUpdateUrl(to))
        return false;
    return !(from.scheme().toLower() == QLatin1String("https") &&
             to.scheme().toLower() != QLatin1String("https"));
}

} // namespace SupportAddresses
