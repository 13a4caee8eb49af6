#pragma once

#include <QString>
#include <QStringList>

// Every password this run of the program has held (read from the keychain, typed, taken from the
// environment, used to log in), so that a report meant for others can leave each of them out.
namespace HeldPasswords {
void Remember(const QString& password);
QStringList All();
} // namespace HeldPasswords
