#pragma once

#include "core/uRecords.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

// The contact manager's automation objects, reduced to the members this program calls. The objects
// are created by program id; creating one fails with TActError when the contact manager is not
// installed, and so does any call that the contact manager cannot carry out.
class TActError : public std::runtime_error
{
public:
    explicit TActError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The program ids.
namespace ActProgId {
inline const char* const AppObject = "ACTOLE.APPOBJECT";
inline const char* const Database = "ACTOLE.DATABASE";
inline const char* const AuxCmds = "ACTOLE.AUXCMDS";
} // namespace ActProgId

class IActView
{
public:
    virtual ~IActView() = default;
    virtual QVariant GetField(int fieldNumber) = 0;
};

class IActViews
{
public:
    virtual ~IActViews() = default;
    virtual IActView& GetView(int index) = 0;
};

// "ACTOLE.APPOBJECT": the running contact manager.
class IActAppObject
{
public:
    virtual ~IActAppObject() = default;
    virtual bool IsDBOpen() = 0;
    virtual IActViews& Views() = 0;
};

class IActContacts
{
public:
    virtual ~IActContacts() = default;
    virtual int RecordCount() = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveNext() = 0;
    virtual bool IsEOF() = 0;
    virtual QVariant Data(int fieldNumber) = 0;
    // Beyond the automation members: why the contacts offered are fewer than the file names (a header
    // that claims more records than the file holds, a record that cannot be read); empty when none.
    virtual QString ReadingProblem() { return QString(); }
};

// "ACTOLE.DATABASE": a contact database file.
class IActDatabase
{
public:
    virtual ~IActDatabase() = default;
    virtual void Open(const QString& path) = 0;
    virtual bool IsOpen() = 0;
    virtual QString ActVersion() = 0;
    virtual QString Version() = 0;
    virtual QString DatabaseVersion() = 0;
    virtual IActContacts& Contact() = 0;
    virtual void Close() = 0;
};

// "ACTOLE.AUXCMDS": the commands the contact manager offers on its toolbars and Tools menus. The
// results of the placing and deleting members are 0 on success.
class IActAuxCmds
{
public:
    virtual ~IActAuxCmds() = default;
    virtual bool AuxCommandExists(const QString& name) = 0;
    virtual void AddAuxCommand(const QString& name, const QString& commandLine, const QString& workingFolder,
                               const QString& menuText, const QString& description, const QString& icon16,
                               const QString& icon32, int flags) = 0;
    virtual int AddAuxCommandToToolbar(int view, const QString& name) = 0;
    virtual int AddAuxCommandToToolsMenu(int view, const QString& name) = 0;
    virtual int RemoveAuxCommandFromToolbar(int view, const QString& name) = 0;
    virtual int RemoveAuxCommandFromToolsMenu(int view, const QString& name) = 0;
    virtual int DeleteAuxCommand(const QString& name) = 0;
};

// Creates an automation object; throws TActError when the contact manager is not installed.
std::unique_ptr<IActAppObject> CreateActAppObject();
std::unique_ptr<IActDatabase> CreateActDatabase();
std::unique_ptr<IActAuxCmds> CreateActAuxCmds();

// The stand-in contact manager that serves these objects on this platform. It is "installed" when its
// file "ACTStandIn.ini" is in the program directory:
//
//   [Application]
//   DatabaseOpen=1            ; IsDBOpen
//   LockedViews=3,4           ; views whose toolbar and Tools menu refuse changes (answer 1)
//   [Contact]                 ; the contact on screen, what every view's GetField answers
//   25=Brightwater Supplies   ; field number = value, the numbers of ActContactFields
//   26=Ann Carter
//   ...
//   [Command <name>]          ; one section per registered command, written by AddAuxCommand
//   CommandLine=...           ; and the other arguments of AddAuxCommand:
//   WorkingFolder=, MenuText=, Description=, Icon16=, Icon32=, Flags=
//   Toolbar=0,1,2             ; the views whose toolbar shows it
//   ToolsMenu=1,2             ; the views whose Tools menu shows it
//
// Contact databases are dBASE files (.dbf) read with shapelib; ActDbfColumns gives the column that
// holds each field number. Deleted records are skipped; a column the file lacks reads as empty.
namespace ActStandIn {
inline const char* const FileName = "ACTStandIn.ini";
QString filePath();
// The dBASE column of a field number, empty for a number without one.
QString dbfColumn(int fieldNumber);
} // namespace ActStandIn

// The contact fields this program reads, by number, with the customer column each fills.
struct TActContactField
{
    int number;
    QString TCustomerFields::*column;
};
inline const TActContactField ActContactFields[] = {
    {25, &TCustomerFields::CompanyName},   {26, &TCustomerFields::FullName},
    {27, &TCustomerFields::Address1},      {28, &TCustomerFields::Address2},
    {29, &TCustomerFields::Address3},      {30, &TCustomerFields::City},
    {31, &TCustomerFields::Region},        {32, &TCustomerFields::PostalCode},
    {33, &TCustomerFields::Country},       {35, &TCustomerFields::WorkPhone},
    {36, &TCustomerFields::FaxNumber},     {37, &TCustomerFields::HomePhone},
    {38, &TCustomerFields::MobilePhone},   {40, &TCustomerFields::Salutation},
    {46, &TCustomerFields::Title},         {67, &TCustomerFields::Hometown},
    {78, &TCustomerFields::FirstName},     {79, &TCustomerFields::LastName},
    {80, &TCustomerFields::WorkExtension}, {89, &TCustomerFields::SpouseName},
    {94, &TCustomerFields::WebSite},       {200, &TCustomerFields::EmailAddress},
    {201, &TCustomerFields::Notes}};

// A customer's texts from a contact's fields, each value converted to text.
template <class ReadField> TCustomerFields ReadActCustomer(ReadField&& field)
{
    TCustomerFields customer;
    for (const TActContactField& f : ActContactFields)
        customer.*f.column = field(f.number).toString();
    return customer;
}
