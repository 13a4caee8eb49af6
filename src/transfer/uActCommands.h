#pragma once

#include <QString>
#include <QVector>

class QImage;
class TOrderHost;

// A command this program registers in ACT!: its name, the word after the program path on its command
// line, the views it goes on, its icon files (in the program directory) and its two texts.
struct TActCommand
{
    QString name;
    QString words;
    QVector<int> views;
    QString icon16, icon32;
    QString menuText, description;
};

// "Pellomar Brevanta Lite" (starts or shows the program) and "New Customer Order".
const TActCommand& PellomarActCommand();
const TActCommand& NewOrderActCommand();

// The full path of this program's executable, as ACT! starts it: an installed program lives apart from
// its program directory.
QString ActProgramFile();
// Names another program file in place of the executable (tests); empty: the executable.
QString& ActProgramFileOverride();

// Our own artwork for a command's icon files: the program's mark, or the mark with a plus for a new
// order, at 16 or 32 pixels.
QImage ActCommandIcon(bool newOrder, int size);
// Writes the four icon files into a folder; false when one could not be written.
bool WriteActIcons(const QString& folder);

// Registers a command and puts it on its views' toolbars and Tools menus; a command ACT! knows
// already is left as it is. False when a file is missing (message shown) or ACT! failed.
bool AddActCommand(const TActCommand& command);
// Takes a command off its views and deletes it; true also when ACT! did not know it.
bool RemoveActCommand(const TActCommand& command);

// Removes and adds both commands again, with the result shown.
void RegisterActLink();
// The same at start: where the contact manager is not installed, silently nothing.
void RegisterActLinkAtStart();
void DeregisterActLink();

// The key of the customer with that full name, company and e-mail (the highest when several), or -1.
int FindExistingCustomer(const QString& fullName, const QString& companyName, const QString& emailAddress);

// Handler of tmrNewOrderFromACT: the new order wizard for the contact on screen in ACT!, the contact
// stored as a customer first when it is not one yet. Nothing happens while a modal window is open.
void StartOrderFromAct(TOrderHost& main);

// The menu items (Tools: tbiRegAct, tbiDeRegAct; Customers: TBItem2) and the timer's handler.
void InstallActCommands(TOrderHost& main);
