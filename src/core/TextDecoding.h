#pragma once

#include <QByteArrayView>
#include <QString>

// Windows-1252 text (what Windows programs write when not told otherwise). Its five unused bytes keep
// their own code point, so every byte reads as a character of its own and can be written back.
QString FromWindows1252(QByteArrayView bytes);

// Bytes as UTF-8 when they are valid UTF-8 as a whole, else as Windows-1252. Decoded statelessly, so that
// a sequence cut off at the end (a Windows-1252 letter last) counts as invalid instead of being held
// back. An initial byte order mark is dropped.
QString FromUtf8OrWindows1252(QByteArrayView bytes);
