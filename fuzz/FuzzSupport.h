#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <cstddef>
#include <cstdint>

// Shared set-up of the fuzz targets: a Qt application object (offscreen), the fixed regional values, a
// program directory in a temporary folder, and the splitting of one input into several fields.
namespace Fuzz {

// Once, from LLVMFuzzerInitialize.
void init(int* argc, char*** argv);

// The temporary program directory (removed when the target ends normally).
QString programDir();
// A file in the temporary folder of this run, for readers that only read files.
QString scratchFile(const QString& name);
// Writes the bytes to the file, replacing it; aborts when it cannot (a broken run, not a finding).
void writeFile(const QString& path, const QByteArray& bytes);

// One input cut into fields at the byte 0xFF, which never occurs in UTF-8 text; missing fields are
// empty, so any input gives every field.
class Fields
{
public:
    Fields(const uint8_t* data, size_t size);
    QByteArray bytes(int index) const { return index < m_fields.size() ? m_fields.at(index) : QByteArray(); }
    QString text(int index) const { return QString::fromUtf8(bytes(index)); }
    // A small number from the field's first byte (0 for an empty field).
    int number(int index, int modulo) const;

private:
    QByteArrayList m_fields;
};

// Stops the run with a message: libFuzzer records the input as a crash.
[[noreturn]] void fail(const char* what, const QByteArray& detail = QByteArray());
inline void check(bool condition, const char* what, const QByteArray& detail = QByteArray())
{
    if (!condition)
        fail(what, detail);
}

} // namespace Fuzz
