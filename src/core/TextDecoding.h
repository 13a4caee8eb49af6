#pragma once

#include <QByteArrayView>
#include <QString>

// Windows-1252 text (what Windows programs write when not told otherwise). Its five unused bytes keep
// their own code point, so every byte reads as a character of its own and can be written back.
QString FromWindows1252(QByteArrayView bytes);
