#pragma once

#include <QString>
#include <QUrl>

// Every address of the maker the program reaches: the update hosts, the web site and the mailboxes.
// The domains are reserved for examples until real ones exist.
namespace SupportAddresses {

inline const char* const UpdateHost = "https://www.example.com";
inline const char* const AlternateUpdateHost = "https://updates.example.com";
inline const char* const UpdateDescriptionPath = "/pellomar/update/pellomar_brevanta_lite_update.txt";
inline const char* const UpdateFolderPath = "/pellomar/update/";
inline const char* const AlternateDescriptionPath =
    "/internet_sites/tovrik/pellomar/update/pellomar_update.txt";
inline const char* const AlternateFolderPath = "/internet_sites/tovrik/pellomar/update/";
inline const char* const WebSite = "https://www.example.com/pellomar/";
inline const char* const SupportMailbox = "support@example.com";
inline const char* const FeatureRequestMailbox = "feature-requests@example.com";

// The host of the update: the one the setting chooses, or the base URL in PELLOMAR_UPDATE_BASE_URL
// (tests point it at a server on 127.0.0.1; a path in it goes before the update paths).
QString UpdateBase(bool alternate);
QUrl UpdateDescriptionUrl(bool alternate);
QUrl UpdateFileUrl(bool alternate, const QString& fileName);

// A program that is run after download must not come over a connection anyone on the way can change:
// HTTPS only, plain HTTP only to a test server on 127.0.0.1.
bool IsAllowedUpdateUrl(const QUrl& url);
// A redirect may not lead to a less safe address than the one it came from.
bool IsAllowedRedirect(const QUrl& from, const QUrl& to);

} // namespace SupportAddresses
