#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// An INI file with Windows profile-string rules: the first "=" splits key and value, blanks around keys
// and values do not count, values are stored as they are, a value enclosed in one pair of like quotes
// reads without them, section and key names compare without regard to case, a section appears once
// and a new key goes to the end of its section.
// The file is read as UTF-8 when it is valid UTF-8, else as Windows-1252, or as UTF-16 after a byte
// order mark; lines end in CR, LF or CR LF. It is written as UTF-8 with CR LF line ends.
class IniFile
{
public:
    explicit IniFile(const QString& fileName);

    // Reads the file if it exists; a missing or unreadable file is empty.
    void load();
    // Writes a new file and then replaces the old one, so a crash never leaves half a file. A file whose
    // text could not be read as it stands (broken UTF-16) is left alone and the result is false.
    bool save() const;

    QString fileName() const { return m_fileName; }
    bool contains(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    // Line breaks in the value become spaces; a value that would read back otherwise is put in quotes.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    QStringList sectionKeys(const QString& section) const;
    void eraseSection(const QString& section);
    QString text() const;

private:
    struct Entry
    {
        QString key;
        QString value;          // as it stands in the file, quotes included
        bool isComment = false; // any line kept verbatim
    };
    struct Section
    {
        QString name;
        QVector<Entry> entries;
        QHash<QString, int> keyIndex; // case-folded key -> its entry
        bool erased = false;          // left in place so that erasing stays cheap; never written
    };
    int findSection(const QString& name) const;
    const Entry* findEntry(const QString& section, const QString& key) const;
    int sectionFor(const QString& name);

    QString m_fileName;
    QVector<Section> m_sections;        // the first may be nameless: lines before any section
    QHash<QString, int> m_sectionIndex; // case-folded name -> its section
    bool m_readAsItStands = true;       // no character of the text read was made up
};
