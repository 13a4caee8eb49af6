/*
 * Serves the contact manager's automation interfaces from local files: an ini file in the program
 * directory answers the application, view and command objects, and dBASE files read through
 * shapelib answer the database and contact objects. Each Create function first checks that the ini
 * file exists and throws TActError when it does not. The application object and the command object
 * each load their own copy of the ini when they are built, and command changes are saved at once.
 * A database object owns one dBASE handle and a contacts cursor over that file's records that are
 * not marked deleted; Open and Close reset the cursor along with the handle.
 */
#include "transfer/uActLink.h"

#include "core/IniFile.h"
#include "core/ProgramDir.h"
#include "core/TextDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVector>
#include <shapefil.h>

namespace {

// The stand-in's contact files: the dBASE column that holds each field number. Column names are at
// most ten characters, as dBASE allows.
const struct
{
    // Field number as Data and GetField take it; each number appears once in the table.
    int number;
    // Column name passed to DBFGetFieldIndex; a file without this column makes the field read as
    // empty.
    const char* column;
} kDbfColumns[] = {
    {25, "COMPANY"},  {26, "CONTACT"},    {27, "ADDRESS1"}, {28, "ADDRESS2"},   {29, "ADDRESS3"},
    {30, "CITY"},     {31, "STATE"},      {32, "ZIP"},      {33, "COUNTRY"},    {35, "PHONE"},
    {36, "FAX"},      {37, "HOME_PHONE"}, {38, "MOBILE"},   {40, "SALUTATION"}, {46, "TITLE"},
    {67, "HOMETOWN"}, {78, "FIRSTNAME"},  {79, "LASTNAME"}, {80, "PHONE_EXT"},  {89, "SPOUSE"},
    {94, "WEBSITE"},  {200, "EMAIL"},     {201, "NOTES"},
};

// Ini section holding DatabaseOpen and LockedViews.
const QString kApplication = QStringLiteral("Application");
// Ini section whose keys are field numbers as decimal text, read by every view.
const QString kContact = QStringLiteral("Contact");

// Checks only that the ini file exists, once, when an object is created; the program id goes into
// the error text.
void requireInstalled(const char* progId)
{
    if (!QFileInfo::exists(ActStandIn::filePath()))
        throw TActError(QStringLiteral("%1: ACT! is not installed.").arg(QLatin1String(progId)));
}

QString commandSection(const QString& name)
{
    return QStringLiteral("Command ") + name;
}

// Parses a comma list of view numbers, dropping empty pieces, pieces that are not integers, and
// repeats, in first-seen order: "2, 1,,2,x" gives 2,1.
QVector<int> viewList(const QString& text)
{
    QVector<int> views;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int view = part.trimmed().toInt(&ok);
        if (ok && !views.contains(view))
            views << view;
    }
    return views;
}

// Inverse of viewList without spaces: 2,1 gives "2,1", and an empty list gives an empty string,
// which viewList reads back as no views.
QString viewText(const QVector<int>& views)
{
    QStringList parts;
    for (int view : views)
        parts << QString::number(view);
    return parts.join(QLatin1Char(','));
}

// Contact files written by other programs are UTF-8 or, mostly, Windows-1252.
QString decodeDbfText(const char* raw)
{
    // A null pointer from shapelib reads as no text.
    const QByteArray bytes(raw ? raw : "");
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 are decoded again as Windows-1252 as a whole, so one bad byte
    // changes the decoding of the entire value.
    return utf8.hasError() ? FromWindows1252(bytes) : text;
}

class TStandInView : public IActView
{
public:
    // Keeps a reference, so the IniFile must outlive the view; here it belongs to the application
    // object.
    explicit TStandInView(const IniFile& ini) : m_ini(ini) {}
    QVariant GetField(int fieldNumber) override
    {
        // A missing key answers an empty string; the value is looked up in the ini at each call.
        return m_ini.readString(kContact, QString::number(fieldNumber), QString());
    }

private:
    const IniFile& m_ini;
};

class TStandInViews : public IActViews
{
public:
    explicit TStandInViews(const IniFile& ini) : m_view(ini) {}
    // The stand-in shows one contact, the same in every view.
    IActView& GetView(int) override { return m_view; }

private:
    TStandInView m_view;
};

class TStandInAppObject : public IActAppObject
{
public:
    // m_ini is declared before m_views, so it is built first and the views' reference points at a
    // constructed object; load runs after both, before any GetField can be called.
    TStandInAppObject() : m_ini(ActStandIn::filePath()), m_views(m_ini) { m_ini.load(); }
    // A missing DatabaseOpen key counts as closed.
    bool IsDBOpen() override { return m_ini.readBool(kApplication, QStringLiteral("DatabaseOpen"), false); }
    IActViews& Views() override { return m_views; }

private:
    IniFile m_ini;
    TStandInViews m_views;
};

class TStandInContacts : public IActContacts
{
public:
    // Rebuilds the cursor for a handle: clears position and lists, then indexes the live records
    // and the column of each field number. A null handle leaves an empty cursor, which is how
    // Close clears it; a real handle with fileSize 0 would hold no records.
    void open(DBFHandle dbf, qint64 fileSize = 0)
    {
        m_dbf = dbf;
        m_records.clear();
        m_columns.clear();
        m_position = 0;
        if (!m_dbf)
            return;
        // The header's count may claim far more records than the file holds; reading past the end gives
        // empty contacts, billions of them, so only the records the file holds count.
        const qint64 held = m_dbf->nRecordLength > 0
                                ? qMax<qint64>(0, (fileSize - m_dbf->nHeaderLength) / m_dbf->nRecordLength)
                                : 0;
        // A file of 10,200 bytes with a 200-byte header and 100-byte records holds 100 records, so
        // a header count of 5,000,000 gives 100; a record length of 0 gives none.
        const int count = int(qMin<qint64>(DBFGetRecordCount(m_dbf), held));
        // m_records holds file record indices, so position n maps to the nth live record, not to
        // record n.
        for (int i = 0; i < count; ++i)
            if (!DBFIsRecordDeleted(m_dbf, i))
                m_records << i;
        // Memo columns hold only a block number here (their text is in a separate file): they read as
        // empty rather than as that number.
        for (const auto& c : kDbfColumns) {
            const int column = DBFGetFieldIndex(m_dbf, c.column);
            // -1 marks both a missing column and a memo column; Data answers empty for either.
            const bool text = column >= 0 && DBFGetNativeFieldType(m_dbf, column) != 'M';
            m_columns.insert(c.number, text ? column : -1);
        }
    }
    int RecordCount() override { return int(m_records.size()); }
    void MoveFirst() override { m_position = 0; }
    void MoveNext() override
    {
        // Stops at one past the last record, so IsEOF stays true and further calls change nothing.
        if (m_position < m_records.size())
            ++m_position;
    }
    bool IsEOF() override { return m_position >= m_records.size(); }
    QVariant Data(int fieldNumber) override
    {
        const int column = m_columns.value(fieldNumber, -1);
        // Empty text for a closed file, a cursor at the end, or a field number not in the table.
        if (!m_dbf || IsEOF() || column < 0)
            return QString();
        // The current live record's column, read as a string through shapelib and decoded as
        // above.
        return decodeDbfText(DBFReadStringAttribute(m_dbf, m_records[m_position], column));
    }

private:
    DBFHandle m_dbf = nullptr;
    QVector<int> m_records; // the records not marked deleted
    QHash<int, int> m_columns;
    int m_position = 0;
};

class TStandInDatabase : public IActDatabase
{
public:
    ~TStandInDatabase() override { Close(); }
    // Closes any earlier file first. When DBFOpen fails the handle stays null, so IsOpen is false
    // and the cursor is empty; nothing is thrown here.
    void Open(const QString& path) override
    {
        Close();
        // Read-only; the path is converted with the platform's file-name encoding.
        m_dbf = DBFOpen(QFile::encodeName(path).constData(), "rb");
        m_path = path;
        m_contacts.open(m_dbf, QFileInfo(path).size());
    }
    bool IsOpen() override { return m_dbf != nullptr; }
    QString ActVersion() override { return QStringLiteral("Stand-in 1.0"); }
    QString Version() override { return QStringLiteral("Stand-in automation 1.0"); }
    QString DatabaseVersion() override
    {
        QFile file(m_path);
        char level = 0;
        // Reopens the file by path and reads its first byte; its low three bits are the level, so
        // a first byte of 0x83 reports level 3. Throws when no file is open or the byte cannot be
        // read.
        if (!IsOpen() || !file.open(QIODevice::ReadOnly) || !file.getChar(&level))
            throw TActError(QStringLiteral("No contact database is open."));
        return QStringLiteral("dBASE level %1").arg(level & 0x07);
    }
    IActContacts& Contact() override
    {
        // Throws rather than handing out an empty cursor when Open failed or was never called.
        if (!IsOpen())
            throw TActError(QStringLiteral("No contact database is open."));
        return m_contacts;
    }
    void Close() override
    {
        // The handle is closed before the cursor is reset and both end null, so Close may run more
        // than once, as Open and the destructor both call it.
        if (m_dbf)
            DBFClose(m_dbf);
        m_dbf = nullptr;
        m_contacts.open(nullptr);
    }

private:
    DBFHandle m_dbf = nullptr;
    QString m_path;
    TStandInContacts m_contacts;
};

class TStandInAuxCmds : public IActAuxCmds
{
public:
    // Loads its own copy of the ini when built; changes made to the file after that are not seen
    // by this object.
    TStandInAuxCmds() : m_ini(ActStandIn::filePath()) { m_ini.load(); }

    bool AuxCommandExists(const QString& name) override
    {
        // A command counts as existing only when its section has a CommandLine key.
        return m_ini.contains(commandSection(name), QStringLiteral("CommandLine"));
    }
    void AddAuxCommand(const QString& name, const QString& commandLine, const QString& workingFolder,
                       const QString& menuText, const QString& description, const QString& icon16,
                       const QString& icon32, int flags) override
    {
        // Writes all seven keys of the command's section and saves at once; Toolbar and ToolsMenu
        // keys are left as they were.
        const QString section = commandSection(name);
        m_ini.writeString(section, QStringLiteral("CommandLine"), commandLine);
        m_ini.writeString(section, QStringLiteral("WorkingFolder"), workingFolder);
        m_ini.writeString(section, QStringLiteral("MenuText"), menuText);
        m_ini.writeString(section, QStringLiteral("Description"), description);
        m_ini.writeString(section, QStringLiteral("Icon16"), icon16);
        m_ini.writeString(section, QStringLiteral("Icon32"), icon32);
        m_ini.writeInteger(section, QStringLiteral("Flags"), flags);
        save();
    }
    int AddAuxCommandToToolbar(int view, const QString& name) override
    {
        return place(view, name, QStringLiteral("Toolbar"), true);
    }
    int AddAuxCommandToToolsMenu(int view, const QString& name) override
    {
        return place(view, name, QStringLiteral("ToolsMenu"), true);
    }
    int RemoveAuxCommandFromToolbar(int view, const QString& name) override
    {
        return place(view, name, QStringLiteral("Toolbar"), false);
    }
    int RemoveAuxCommandFromToolsMenu(int view, const QString& name) override
    {
        return place(view, name, QStringLiteral("ToolsMenu"), false);
    }
    int DeleteAuxCommand(const QString& name) override
    {
        // An unknown command answers 1 and nothing is saved.
        if (!AuxCommandExists(name))
            return 1;
        // Erases the whole section, its toolbar and menu placements with it.
        m_ini.eraseSection(commandSection(name));
        save();
        return 0;
    }

private:
    // Shared by the four placing methods. Answers 1, changing nothing, when the command is unknown
    // or the view is listed in LockedViews; otherwise it adds or removes the view in the where
    // key, saves and answers 0. Adding a listed view or removing an unlisted one still rewrites
    // and saves. Example: Toolbar=0,1, adding view 2, writes 0,1,2.
    int place(int view, const QString& name, const QString& where, bool add)
    {
        if (!AuxCommandExists(name) ||
            viewList(m_ini.readString(kApplication, QStringLiteral("LockedViews"), QString())).contains(view))
            return 1;
        QVector<int> views = viewList(m_ini.readString(commandSection(name), where, QString()));
        if (add && !views.contains(view))
            views << view;
        if (!add)
            views.removeAll(view);
        m_ini.writeString(commandSection(name), where, viewText(views));
        save();
        return 0;
    }
    void save()
    {
        // A failed save throws TActError, while the in-memory copy already holds the change.
        if (!m_ini.save())
            throw TActError(QStringLiteral("The ACT! commands could not be saved."));
    }

    IniFile m_ini;
};

} // namespace

namespace ActStandIn {

QString filePath()
{
    // The ini file named FileName inside the program directory.
    return ProgramDir::file(QString::fromLatin1(FileName));
}

QString dbfColumn(int fieldNumber)
{
    // Linear search of kDbfColumns; an unknown number gives an empty string.
    for (const auto& c : kDbfColumns)
        if (c.number == fieldNumber)
            return QString::fromLatin1(c.column);
    return QString();
}

} // namespace ActStandIn

std::unique_ptr<IActAppObject> CreateActAppObject()
{
    // Each factory checks the ini file first, so a missing file throws TActError before any object
    // is built.
    requireInstalled(ActProgId::AppObject);
    return std::make_unique<TStandInAppObject>();
}

std::unique_ptr<IActDatabase> CreateActDatabase()
{
    requireInstalled(ActProgId::Database);
    return std::make_unique<TStandInDatabase>();
}

std::unique_ptr<IActAuxCmds> CreateActAuxCmds()
{
    requireInstalled(ActProgId::AuxCmds);
    return std::make_unique<TStandInAuxCmds>();
}
