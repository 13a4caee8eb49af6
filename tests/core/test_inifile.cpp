/*
 * Tests how IniFile loads, looks up, edits and saves settings files: the encodings it accepts
 * (UTF-8 with or without marks, Windows-1252, UTF-16), how it reads quotes and blanks, line ends,
 * case-insensitive names, and large files. Each test writes raw bytes into a temporary program
 * directory with writeRaw, loads them with `load()`, reads and writes through the IniFile, and
 * calls `save()`. It then checks the saved bytes with readRaw and isUtf8, and loads a second
 * IniFile from the same file to confirm that a round trip reads the same.
 */
#include "TestSupport.h"

#include "core/IniFile.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QtTest>

namespace {

// QVERIFY and QCOMPARE return only from this helper, so a failed write marks the test failed while
// the calling test goes on running.
void writeRaw(const QString& fileName, const QByteArray& bytes)
{
    QFile raw(fileName);
    QVERIFY(raw.open(QIODevice::WriteOnly));
    QCOMPARE(raw.write(bytes), bytes.size());
}

// Yields an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readRaw(const QString& fileName)
{
    QFile raw(fileName);
    return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
}

// Puts a U+FEFF mark first, then writes each UTF-16 code unit as two bytes in the chosen order.
// For example, 'A' (0x0041) gives 41 00 little-endian and 00 41 big-endian. A lone surrogate in
// the text is a code unit like any other and passes through unchanged.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (QChar c : QChar(0xFEFF) + text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return bytes;
}

bool isUtf8(const QByteArray& bytes)
{
    // Stateless keeps no partial sequence over for a later call, so bytes cut off at the end count
    // as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    // A U+FEFF left at the start of the decoded text also fails the check.
    return !decoder.hasError() && !text.startsWith(QChar(0xFEFF));
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitTestEnvironment(); }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("name");
        // Both characters lie in the Latin-1 range, so `toLatin1` writes each as one byte, which
        // Windows-1252 reads the same way. For example, £ is C2 A3 in UTF-8 and A3 in
        // Windows-1252.
        const QString pound = QString(QChar(0xA3));
        const QString mueller = QStringLiteral("M") + QChar(0xFC) + QStringLiteral("ller");
        const QString text = QStringLiteral("[Regional Settings]\r\nCurrencySymbol=") + pound +
                             QStringLiteral("\r\n[Customer]\r\nName=") + mueller + QStringLiteral("\r\n");
        // The default "$" in `encodings()` means a lost first section would show up as "$" rather
        // than the pound sign.
        QTest::newRow("utf-8") << text.toUtf8() << pound << mueller;
        QTest::newRow("utf-8 with bom") << "\xEF\xBB\xBF" + text.toUtf8() << pound << mueller;
        QTest::newRow("windows-1252") << text.toLatin1() << pound << mueller;
        QTest::newRow("windows-1252 after a bom") << "\xEF\xBB\xBF" + text.toLatin1() << pound << mueller;
        // An editor that adds its mark to a file that has one: the first section must not be lost.
        QTest::newRow("utf-8 after two boms")
            << "\xEF\xBB\xBF\xEF\xBB\xBF" + text.toUtf8() << pound << mueller;
        QTest::newRow("windows-1252 after two boms")
            << "\xEF\xBB\xBF\xEF\xBB\xBF" + text.toLatin1() << pound << mueller;
        // utf16 adds its own mark, and the text already starts with U+FEFF, so this row begins
        // with two marks.
        QTest::newRow("utf-16le after two boms") << utf16(QChar(0xFEFF) + text, false) << pound << mueller;
        // One invalid sequence makes the whole file Windows-1252, even where it looked like UTF-8.
        QTest::newRow("mostly utf-8")
            << QByteArray(
                   "[Regional Settings]\r\nCurrencySymbol=\xC2\xA3\r\n[Customer]\r\nName=M\xFCller\r\n")
            << QString(QChar(0xC2)) + pound << mueller;
        // Bytes 0x80, 0x9F, 0x93 and 0x94 map to €, Ÿ and the curly quotes. 0x81 and 0x9D, which
        // Windows-1252 leaves unassigned, must come back as U+0081 and U+009D. The last line has
        // no line end.
        QTest::newRow("windows-1252 upper controls")
            << QByteArray(
                   "[Regional Settings]\r\nCurrencySymbol=\x80\x9F\r\n[Customer]\r\nName=\x93M\x81\x9D\x94")
            << QString(QChar(0x20AC)) + QChar(0x178)
            << QString(QChar(0x201C)) + 'M' + QChar(0x81) + QChar(0x9D) + QChar(0x201D);
        QTest::newRow("utf-16le") << utf16(text, false) << pound << mueller;
        QTest::newRow("utf-16be") << utf16(text, true) << pound << mueller;
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, symbol);
        QFETCH(QString, name);
        TempProgramDir dir;
        const QString file = dir.file("settings.ini");
        writeRaw(file, bytes);
        IniFile ini(file);
        ini.load();
        QCOMPARE(ini.readString("Regional Settings", "CurrencySymbol", "$"), symbol);
        QCOMPARE(ini.readString("Customer", "Name", ""), name);
        // Writing a non-ASCII value forces `save()` to encode new text as well as text that was
        // loaded.
        ini.writeString("Customer", "City", QStringLiteral("K") + QChar(0xF6) + QStringLiteral("ln"));
        QVERIFY(ini.save());
        // Always written as UTF-8 without a byte order mark.
        const QByteArray saved = readRaw(file);
        QVERIFY(isUtf8(saved));
        // The saved file is exactly `text()` encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(saved), ini.text());
        IniFile again(file);
        again.load();
        QCOMPARE(again.readString("Regional Settings", "CurrencySymbol", "$"), symbol);
        QCOMPARE(again.readString("Customer", "Name", ""), name);
        QCOMPARE(again.text(), ini.text());
    }

    void windows1252KeepsEveryByte()
    {
        TempProgramDir dir;
        const QString file = dir.file("settings.ini");
        QByteArray value;
        // Starting at 0x21 leaves out the space and control bytes, which would be trimmed. The
        // value still mixes bytes such as C2 C3 that are not valid UTF-8, so the file is read as
        // Windows-1252.
        for (int b = 0x21; b <= 0xFF; ++b)
            value += char(b);
        writeRaw(file, "[S]\r\nAll=" + value + "\r\n");
        IniFile ini(file);
        ini.load();
        const QString read = ini.readString("S", "All", "");
        // The value has 223 characters, and the character for byte b sits at index b - 0x21. For
        // example, 0x80 sits at index 95 and must be €.
        QCOMPARE(read.size(), value.size());
        QCOMPARE(QSet<QChar>(read.begin(), read.end()).size(), value.size()); // no two bytes alike
        QVERIFY(!read.contains(QChar(QChar::ReplacementCharacter)));
        QCOMPARE(read.at(0x80 - 0x21), QChar(0x20AC));
        QCOMPARE(read.at(0x81 - 0x21), QChar(0x81));
        QCOMPARE(read.at(0x8C - 0x21), QChar(0x152));
        QCOMPARE(read.at(0xA3 - 0x21), QChar(0xA3));
        QVERIFY(ini.save());
        QVERIFY(isUtf8(readRaw(file)));
        IniFile again(file);
        again.load();
        QCOMPARE(again.readString("S", "All", ""), read);
    }

    // UTF-16 that cannot be written as UTF-8 without inventing characters is left alone.
    void brokenUtf16IsNotOverwritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 0xD800 is a high surrogate with no low one after it.
        const QString text = QStringLiteral("[S]\r\nK=a") + QChar(0xD800) + QStringLiteral("b\r\n");
        QTest::newRow("lone surrogate") << utf16(text, false);
        // The trailing 'x' leaves half a code unit, so the byte count is odd.
        QTest::newRow("odd length") << utf16(QStringLiteral("[S]\r\nK=ab\r\n"), true) + 'x';
    }

    void brokenUtf16IsNotOverwritten()
    {
        QFETCH(QByteArray, bytes);
        TempProgramDir dir;
        const QString file = dir.file("settings.ini");
        writeRaw(file, bytes);
        IniFile ini(file);
        ini.load();
        QVERIFY(ini.readString("S", "K", "").startsWith('a'));
        ini.writeString("S", "New", "1");
        // `save()` reports failure, and the bytes on disk stay exactly as written.
        QVERIFY(!ini.save());
        QCOMPARE(readRaw(file), bytes);
    }

    void quotesAndWhitespace_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");
        QTest::newRow("double quotes")
            << QByteArray("Path=\"/home/a/My Logo.bmp\"") << QString("/home/a/My Logo.bmp");
        QTest::newRow("single quotes") << QByteArray("Path='Sales'") << QString("Sales");
        // Only one matching pair at the two ends is removed, so ""x"" reads as "x" with its inner
        // quotes.
        QTest::newRow("one pair only") << QByteArray("Path=\"\"x\"\"") << QString("\"x\"");
        QTest::newRow("empty quotes") << QByteArray("Path=''") << QString("");
        QTest::newRow("lone quote") << QByteArray("Path=\"") << QString("\"");
        // Quotes that do not match, or that stand alone, are kept as part of the value.
        QTest::newRow("unlike quotes") << QByteArray("Path=\"x'") << QString("\"x'");
        QTest::newRow("opening quote only") << QByteArray("Path=\"x") << QString("\"x");
        QTest::newRow("inner quotes") << QByteArray("Path=a \"b\" c") << QString("a \"b\" c");
        // Blanks and tabs around the key and outside the quotes are trimmed. Blanks inside the
        // quotes stay.
        QTest::newRow("quotes inside blanks") << QByteArray("  Path \t=  \"a b\"  \t") << QString("a b");
        QTest::newRow("blanks inside quotes") << QByteArray("Path=\" a \"") << QString(" a ");
        QTest::newRow("blanks around") << QByteArray(" Path = v w ") << QString("v w");
        // Only the first '=' splits the key from the value.
        QTest::newRow("second equals") << QByteArray("Path= a=b ") << QString("a=b");
        // The DOS end-of-file byte 0x1A is dropped.
        QTest::newRow("dos end of file mark") << QByteArray("Path=v\x1A") << QString("v");
    }

    void quotesAndWhitespace()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        TempProgramDir dir;
        const QString file = dir.file("settings.ini");
        writeRaw(file, "[Preferences]\r\n" + line + "\r\n");
        IniFile ini(file);
        ini.load();
        // Section and key names are matched regardless of case.
        QCOMPARE(ini.readString("preferences", "PATH", "default"), value);
        // The value is kept as it stands in the file, so another save reads the same.
        ini.writeString("Preferences", "Other", "1");
        QVERIFY(ini.save());
        IniFile again(file);
        again.load();
        QCOMPARE(again.readString("Preferences", "Path", "default"), value);
    }

    void valuesSurviveWriting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        // Shows how `writeString` stores each value so that reading gives it back. Values that
        // reading would change, because they sit in matching quotes or have outer blanks, are
        // wrapped in double quotes. For example, "x" in quotes is stored as ""x"", and reading
        // strips one pair. Unlike quotes, a lone quote and the empty string are stored as they
        // stand.
        QTest::newRow("plain") << "a \"b\" c"
                               << "a \"b\" c";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("lone quote") << "\""
                                    << "\"";
        QTest::newRow("unlike quotes") << "'a\""
                                       << "'a\"";
        QTest::newRow("double quoted") << "\"x\""
                                       << "\"\"x\"\"";
        QTest::newRow("single quoted") << "'x'"
                                       << "\"'x'\"";
        QTest::newRow("empty quotes") << "\"\""
                                      << "\"\"\"\"";
        QTest::newRow("leading blank") << " lead"
                                       << "\" lead\"";
        QTest::newRow("trailing tab") << "trail\t"
                                      << "\"trail\t\"";
    }

    void valuesSurviveWriting()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        TempProgramDir dir;
        const QString file = dir.file("settings.ini");
        // No `load()` here and no file yet; the ini starts empty and is read back before saving.
        IniFile ini(file);
        ini.writeString("S", "K", value);
        QCOMPARE(ini.readString("S", "K", "default"), value);
        QVERIFY(ini.save());
        QCOMPARE(readRaw(file), ("[S]\r\nK=" + stored + "\r\n").toUtf8());
        IniFile again(file);
        again.load();
        QCOMPARE(again.readString("S", "K", "default"), value);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // All four rows must save to the same CRLF text. Saving puts one blank line before every
        // section after the first, even when the input has none, as in this row. It also ends the
        // last line of the mixed row.
        QTest::newRow("cr lf") << QByteArray("[A]\r\nx=1\r\n; note\r\ny=2\r\n[B]\r\nz=3\r\n");
        QTest::newRow("lf") << QByteArray("[A]\nx=1\n; note\ny=2\n[B]\nz=3\n");
        QTest::newRow("cr") << QByteArray("[A]\rx=1\r; note\ry=2\r[B]\rz=3\r");
        QTest::newRow("mixed") << QByteArray("[A]\rx=1\n; note\r\ny=2\n\r[B]\r\r\nz=3");
    }

    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        TempProgramDir dir;
        const QString file = dir.file("settings.ini");
        writeRaw(file, bytes);
        IniFile ini(file);
        ini.load();
        QCOMPARE(ini.readString("A", "x", ""), QString("1"));
        QCOMPARE(ini.readString("A", "y", ""), QString("2"));
        QCOMPARE(ini.readString("B", "z", ""), QString("3"));
        QVERIFY(ini.save());
        QCOMPARE(readRaw(file), QByteArray("[A]\r\nx=1\r\n; note\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"));
    }

    // Sections and keys are found by name after removals and additions; order is that of the file.
    void editsKeepOrderAndLookups()
    {
        TempProgramDir dir;
        const QString file = dir.file("settings.ini");
        // The "top" key comes before any header and lives in the section named "". "[a]" repeats
        // "[A]" in another case, and "C1" repeats "c1".
        writeRaw(file, "top=0\r\n[A]\r\na1=1\r\n; note\r\na2=2\r\n[B]\r\nb1=1\r\n[C]\r\nc1=1\r\nC1=dup\r\n"
                       "[a]\r\na3=3\r\n");
        IniFile ini(file);
        ini.load();
        QCOMPARE(ini.readString("", "TOP", ""), QString("0"));
        // The keys of both spellings of A are merged into one section in file order.
        QCOMPARE(ini.sectionKeys("A"), QStringList({"a1", "a2", "a3"}));
        ini.eraseSection("b");
        QVERIFY(!ini.contains("B", "b1"));
        QCOMPARE(ini.readString("c", "C1", ""), QString("1")); // the first of two wins
        ini.writeString("C", "c2", "x");
        // An existing key keeps the spelling it has in the file: the text shows "a1=9", not
        // "A1=9".
        ini.writeString("A", "A1", "9");
        // B was erased, so writing to it makes a new section, which goes at the end.
        ini.writeString("B", "b2", "new");
        ini.writeString("", "top", "5");
        QCOMPARE(ini.readString("a", "a1", ""), QString("9"));
        QCOMPARE(ini.readString("C", "c2", ""), QString("x"));
        QCOMPARE(ini.readString("b", "B2", ""), QString("new"));
        // The merged A is written once, where [A] first stood, so a3 moves under it. Both C1 lines
        // are kept.
        QCOMPARE(ini.text(),
                 QString("top=5\r\n\r\n[A]\r\na1=9\r\n; note\r\na2=2\r\na3=3\r\n\r\n[C]\r\nc1=1\r\n"
                         "C1=dup\r\nc2=x\r\n\r\n[B]\r\nb2=new\r\n"));
    }

    // Erasing is a constant step, so erasing every other of 20,000 sections is quick (the test's own
    // time limit is the bound: each erase renumbered every section once).
    void eraseManySections()
    {
        TempProgramDir dir;
        const QString file = dir.file("settings.ini");
        QByteArray bytes = "top=1\r\n";
        for (int s = 0; s < 20000; ++s)
            bytes += "[S" + QByteArray::number(s) + "]\r\nk=" + QByteArray::number(s) + "\r\n";
        writeRaw(file, bytes);
        IniFile ini(file);
        ini.load();
        for (int s = 0; s < 20000; s += 2)
            ini.eraseSection("s" + QString::number(s));
        ini.eraseSection("S0"); // already gone
        // Erasing "" removes the keys that come before the first header.
        ini.eraseSection("");
        for (int s = 0; s < 20000; ++s)
            QCOMPARE(ini.readString("S" + QString::number(s), "k", "-"), s % 2 ? QString::number(s) : "-");
        QVERIFY(!ini.contains("", "top"));
        // A section made again after its erasure is new: it goes to the end, without its old keys.
        ini.writeString("S4", "n", "again");
        QCOMPARE(ini.sectionKeys("S4"), QStringList{"n"});
        QVERIFY(ini.save());

        QByteArray expected;
        // Nothing comes before [S1], because the top keys were erased. The blank-line rule applies
        // from the second section on.
        for (int s = 1; s < 20000; s += 2)
            expected += (s > 1 ? "\r\n[S" : "[S") + QByteArray::number(s) +
                        "]\r\nk=" + QByteArray::number(s) + "\r\n";
        expected += "\r\n[S4]\r\nn=again\r\n";
        QCOMPARE(readRaw(file), expected);
        IniFile again(file);
        again.load();
        QCOMPARE(again.text(), ini.text());
    }

    // Loading and writing take time in step with the size of the file; the test's own time limit is
    // the bound (a whole-section search per key took minutes here).
    void bigFile()
    {
        TempProgramDir dir;
        const QString file = dir.file("settings.ini");
        QByteArray bytes;
        for (int s = 0; s < 1000; ++s) {
            bytes += "[Section" + QByteArray::number(s) + "]\r\n";
            for (int k = 0; k < 100; ++k)
                bytes += "Key" + QByteArray::number(k) + '=' + QByteArray::number(s * 100 + k) + "\r\n";
        }
        // One long section, as a damaged file may hold.
        bytes += "[Flat]\r\n";
        for (int k = 0; k < 100000; ++k)
            bytes += "Line" + QByteArray::number(k) + "=v" + QByteArray::number(k) + "\r\n";
        // This line repeats Line5 in another case. The first of the two wins, and sectionKeys
        // lists the key once, which is why the count is 100000.
        bytes += "line5=later\r\n";
        writeRaw(file, bytes);

        IniFile ini(file);
        ini.load();
        QCOMPARE(ini.readString("section0", "KEY0", ""), QString("0"));
        QCOMPARE(ini.readString("Section500", "key42", ""), QString("50042"));
        QCOMPARE(ini.readString("Section999", "Key99", ""), QString("99999"));
        QCOMPARE(ini.readString("flat", "line99999", ""), QString("v99999"));
        QCOMPARE(ini.readString("Flat", "Line5", ""), QString("v5"));
        QCOMPARE(ini.sectionKeys("Flat").size(), 100000);
        for (int k = 0; k < 100000; ++k) {
            // Existing keys are updated in place and keep the spelling "Line". The Extra keys are
            // added after them, which gives the positions checked below.
            ini.writeString("Flat", "line" + QString::number(k), "w" + QString::number(k));
            ini.writeString("Flat", "Extra" + QString::number(k), QString::number(k));
        }
        QVERIFY(ini.save());

        IniFile again(file);
        again.load();
        const QStringList keys = again.sectionKeys("Flat");
        // 100000 updated keys plus 100000 new ones. The repeated line5 is not counted.
        QCOMPARE(keys.size(), 200000);
        QCOMPARE(keys.first(), QString("Line0"));
        QCOMPARE(keys.at(99999), QString("Line99999"));
        QCOMPARE(keys.at(100000), QString("Extra0"));
        QCOMPARE(keys.last(), QString("Extra99999"));
        QCOMPARE(again.readString("FLAT", "line7", ""), QString("w7"));
        QCOMPARE(again.readString("Section999", "Key99", ""), QString("99999"));
    }
};

QTEST_MAIN(TestIniFile)
#include "test_inifile.moc"
