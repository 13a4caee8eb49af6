/*
 * Registers this program's two commands with the ACT! contact manager, removes them again, draws
 * their icon files and opens the new order wizard for the contact shown in ACT!. Registration
 * removes each command before adding it, so a changed path or icon replaces the old entry. Each
 * view change ACT! refuses is shown as a message, and the work goes on. The two TActCommand values
 * are function-local statics, and WriteActIcons tells them apart by address. InstallActCommands
 * connects the menu items and the tmrNewOrderFromACT timeout to these functions.
 */
#include "transfer/uActCommands.h"

#include "core/OrderHost.h"
#include "core/ProgramDir.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uMainAddAnOrder.h"
#include "entry/uOrderWizard.h"
#include "support/uSupportCommands.h"
#include "transfer/uActLink.h"
#include "transfer/uImportFromACT.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// Shown both when registering the main command fails and when StartOrderFromAct gets a TActError
// from ACT!.
const QString kNotInstalled = QStringLiteral(
    "Pellomar Brevanta Lite links with ACT!, which does not appear to be installed on this computer.");
const QString kRestartAct = QStringLiteral("\r\n\r\nPlease restart ACT! for your changes to take effect.");

// The view names of the messages; removal calls view 5 by its older name.
QString viewName(int view, bool removing)
{
    // Indexed by view number 0..5, and any other number gives an empty name. For example,
    // viewName(5, true) gives "All Calendar View" and viewName(5, false) gives "All Calendar
    // Views".
    static const char* const names[] = {"Startup View", "Contact View",   "Contact List View",
                                        "Groups View",  "Task List View", "All Calendar Views"};
    if (removing && view == 5)
        return QStringLiteral("All Calendar View");
    return view >= 0 && view < 6 ? QString::fromLatin1(names[view]) : QString();
}

// The command's views in the order ACT! is given them.
QVector<int> viewsInOrder(const TActCommand& command)
{
    QVector<int> views;
    // Walks 0..6 rather than the vector, so the views come out ascending and each at most once,
    // and numbers outside 0..6 are dropped. For example, {5, 1, 1} gives {1, 5}.
    for (int view = 0; view <= 6; ++view)
        if (command.views.contains(view))
            views << view;
    return views;
}

// Puts the command on (or takes it off) the toolbar and Tools menu of each of its views. A refused
// change is shown with the view's name and the work goes on.
void placeOnViews(IActAuxCmds& aux, const TActCommand& command, bool adding)
{
    const QString failed = adding ? QStringLiteral("ACT! Registration Failed:  ")
                                  : QStringLiteral("ACT! De-Registration Failed:  ");
    const QString& name = command.name;
    for (int view : viewsInOrder(command)) {
        // Asked again for each view. When ACT! does not know the command, every view is skipped,
        // so removing a command that is already gone touches nothing.
        if (!aux.AuxCommandExists(name))
            continue;
        const int toolbar =
            adding ? aux.AddAuxCommandToToolbar(view, name) : aux.RemoveAuxCommandFromToolbar(view, name);
        // A nonzero result counts as a refusal. Only the message prefix tells adding from
        // removing.
        if (toolbar != 0)
            ShowPlainMessage(failed + QStringLiteral("Toolbar addition - ") + viewName(view, !adding));
        // View 0 gets only a toolbar entry, never a Tools menu entry.
        if (view == 0)
            continue;
        const int menu =
            adding ? aux.AddAuxCommandToToolsMenu(view, name) : aux.RemoveAuxCommandFromToolsMenu(view, name);
        if (menu != 0)
            ShowPlainMessage(failed + QStringLiteral("Tools Menu addition - ") + viewName(view, !adding));
    }
}

} // namespace

const TActCommand& PellomarActCommand()
{
    // Built once on first use. The words start with a space because they are appended directly to
    // the program path when the command is added.
    static const TActCommand command{
        QStringLiteral("Pellomar Brevanta Lite"),
        QStringLiteral(" showpellomar"),
        {1, 2, 3, 4, 5},
        QStringLiteral("PellomarBrevantaLite_16_256.ico"),
        QStringLiteral("PellomarBrevantaLite_32_256.ico"),
        QStringLiteral("Pellomar Brevanta Lite: Manage your Customer Orders"),
        QStringLiteral(
            "Launch Pellomar Brevanta Lite for tracking and processing of your customers' orders")};
    return command;
}

const TActCommand& NewOrderActCommand()
{
    // Only view 1, the Contact View, which is also the view StartOrderFromAct reads the contact
    // from.
    static const TActCommand command{QStringLiteral("New Customer Order"),
                                     QStringLiteral(" actorder"),
                                     {1},
                                     QStringLiteral("PellomarBrevantaLite_neworder_16_256.ico"),
                                     QStringLiteral("PellomarBrevantaLite_neworder_32_256.ico"),
                                     QStringLiteral("New Customer Order"),
                                     QStringLiteral("Create a new Customer Order in Pellomar Brevanta Lite")};
    return command;
}

QString& ActProgramFileOverride()
{
    static QString file;
    return file;
}

QString ActProgramFile()
{
    const QString& overridden = ActProgramFileOverride();
    // An empty override falls back to the running executable.
    return overridden.isEmpty() ? QCoreApplication::applicationFilePath() : overridden;
}

QImage ActCommandIcon(bool newOrder, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is drawn on a 32-unit grid scaled to the requested size, so a 16-pixel icon draws
    // at half scale. Pixels outside the rounded tile stay transparent.
    p.scale(size / 32.0, size / 32.0);
    // A blue tile with the white stage column of a process chart, ticked at the top.
    QLinearGradient tile(0, 0, 0, 32);
    tile.setColorAt(0, QColor(0x5B, 0x83, 0xD6));
    tile.setColorAt(1, QColor(0x25, 0x4A, 0x9E));
    p.setPen(QPen(QColor(0x1B, 0x36, 0x78), 1));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // The top bar is opaque and the two below use alpha 150. The tick is then drawn over the
        // top bar.
        p.setBrush(i == 0 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0xFF, 150));
        p.drawRoundedRect(QRectF(7, 6 + i * 7.5, 18, 5.5), 2, 2);
    }
    p.setPen(QPen(QColor(0x2E, 0x9E, 0x5B), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(10, 8.8), QPointF(12.5, 11), QPointF(17, 6.5)});
    // The new order mark adds a green disc with a plus in the lower-right corner, covering 16..31
    // on the grid.
    if (newOrder) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(0x2E, 0x9E, 0x5B));
        p.drawEllipse(QRectF(16, 16, 15, 15));
        p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23.5, 19.5), QPointF(23.5, 27.5));
        p.drawLine(QPointF(19.5, 23.5), QPointF(27.5, 23.5));
    }
    return image;
}

bool WriteActIcons(const QString& folder)
{
    bool ok = true;
    for (const TActCommand* command : {&PellomarActCommand(), &NewOrderActCommand()}) {
        // Pointer comparison works because both accessors return the same static object on every
        // call.
        const bool newOrder = command == &NewOrderActCommand();
        // Using &= keeps saving the remaining files after a failure, and the result is false if
        // any save failed.
        ok &= ActCommandIcon(newOrder, 16).save(QDir(folder).filePath(command->icon16), "ICO");
        ok &= ActCommandIcon(newOrder, 32).save(QDir(folder).filePath(command->icon32), "ICO");
    }
    return ok;
}

bool AddActCommand(const TActCommand& command)
{
    try {
        // Any TActError raised here, including while creating the interface, ends in false with no
        // message.
        const std::unique_ptr<IActAuxCmds> aux = CreateActAuxCmds();
        const QString program = ActProgramFile();
        // The program and both icons must exist before ACT! is told anything. The first missing
        // file is named in a message and stops the add. The icons are looked up in the program
        // directory, while the program path may lie elsewhere.
        for (const QString& file :
             {program, ProgramDir::file(command.icon16), ProgramDir::file(command.icon32)}) {
            if (!QFileInfo::exists(file)) {
                ShowPlainMessage(QStringLiteral("An error occurred while trying to Register the ") +
                                 command.name + QStringLiteral(" command in ACT!.  \"") +
                                 QDir::toNativeSeparators(file) + QStringLiteral("\" does not exist."));
                return false;
            }
        }
        // A known command returns true without being redefined or placed on views again. That is
        // why RegisterActLink removes a command first.
        if (aux->AuxCommandExists(command.name))
            return true;
        // The command line is the native program path followed directly by the words, for example
        // "<program> showpellomar".
        aux->AddAuxCommand(command.name, QDir::toNativeSeparators(program) + command.words,
                           QDir::toNativeSeparators(ProgramDir::path()), command.menuText,
                           command.description, QDir::toNativeSeparators(ProgramDir::file(command.icon16)),
                           QDir::toNativeSeparators(ProgramDir::file(command.icon32)), 1);
        // Runs only after the command exists, since placeOnViews skips every view of an unknown
        // command.
        placeOnViews(*aux, command, true);
        return true;
    } catch (const TActError&) {
        return false;
    }
}

bool RemoveActCommand(const TActCommand& command)
{
    try {
        const std::unique_ptr<IActAuxCmds> aux = CreateActAuxCmds();
        // Views are cleared before the command is deleted. An unknown command counts as removed,
        // otherwise success means the delete returned 0.
        placeOnViews(*aux, command, false);
        return !aux->AuxCommandExists(command.name) || aux->DeleteAuxCommand(command.name) == 0;
    } catch (const TActError&) {
        return false;
    }
}

void RegisterActLink()
{
    const TActCommand& pellomar = PellomarActCommand();
    // Short-circuiting means a command is added only after its removal succeeded. A failure with
    // the main command is reported as ACT! not being installed, and the second command is not
    // tried.
    if (!RemoveActCommand(pellomar) || !AddActCommand(pellomar)) {
        ShowPlainMessage(kNotInstalled);
        return;
    }
    const TActCommand& newOrder = NewOrderActCommand();
    if (!RemoveActCommand(newOrder) || !AddActCommand(newOrder)) {
        ShowPlainMessage(
            QStringLiteral("An error occured while registering the \"New Customer Order\" link in ACT!."));
        return;
    }
    ShowPlainMessage(QStringLiteral("The ACT! link has been registered successfully!") + kRestartAct);
}

void RegisterActLinkAtStart()
{
    // Most computers have no contact manager: nothing to say then.
    try {
        // Used only as a probe: the object is discarded, and a TActError means ACT! is absent.
        CreateActAppObject();
    } catch (const TActError&) {
        return;
    }
    RegisterActLink();
}

void DeregisterActLink()
{
    // The second command is removed only when the first removal succeeded.
    if (!RemoveActCommand(PellomarActCommand())) {
        ShowPlainMessage(QStringLiteral(
            "An error occured while de-registering the \"Pellomar Brevanta Lite\" link in ACT!."));
        return;
    }
    if (!RemoveActCommand(NewOrderActCommand())) {
        ShowPlainMessage(
            QStringLiteral("An error occured while de-registering the \"New Customer Order\" link in ACT!."));
        return;
    }
    ShowPlainMessage(QStringLiteral("The ACT! link has been de-registered successfully!") + kRestartAct);
}

int FindExistingCustomer(const QString& fullName, const QString& companyName, const QString& emailAddress)
{
    try {
        TCursor rows(Queries::qryFindExistingCustomer, {{"P_FullName", Db::cut255(fullName)},
                                                        {"P_CompanyName", Db::cut255(companyName)},
                                                        {"P_EmailAddress", Db::cut255(emailAddress)}});
        // The column index is looked up once, before the rows are read.
        const int key = rows.column(QStringLiteral("CustomerID"));
        // The statement has no order: the newest of several alike customers is taken by its key.
        int found = -1;
        // Because found starts at -1, no rows gives -1. Keys 12, 40 and 7 give 40.
        while (rows.next())
            found = qMax(found, rows.integer(key));
        return found;
    } catch (const DbError& error) {
        LogDbError(error);
        ShowPlainMessage(QStringLiteral("An error occurred while checking for an Existing Customer Entry."));
        // The same -1 as "not found", so StartOrderFromAct then adds the contact as a new
        // customer.
        return -1;
    }
}

void StartOrderFromAct(TOrderHost& main)
{
    // The timer is stopped and the flag cleared before anything else, so a request blocked by a
    // modal window or by an ACT! failure is dropped, not retried.
    main.tmrNewOrderFromACT->stop();
    main.PendingActOrder = false;
    if (ModalFormOpen())
        return;
    TCustomerFields contact;
    try {
        const std::unique_ptr<IActAppObject> act = CreateActAppObject();
        if (!act->IsDBOpen()) {
            ShowPlainMessage(QStringLiteral("The ACT! DB is not open - aborting."));
            return;
        }
        IActView& view = act->Views().GetView(1);
        // The contact on view 1 is read field by field through this lambda.
        contact = ReadActCustomer([&view](int field) { return view.GetField(field); });
    } catch (const TActError&) {
        // Started from a command left behind after ACT! was removed.
        ShowPlainMessage(kNotInstalled);
        return;
    }
    main.BringToFront();
    int customerID = FindExistingCustomer(contact.FullName, contact.CompanyName, contact.EmailAddress);
    // AddCustomer runs only when no matching customer was found, including after a database error.
    if (customerID == -1)
        customerID = AddCustomer(contact);
    main.BringToFront();
    // The callback fills the wizard's first step before it is shown. customerID may be a key that
    // was just added.
    RunNewOrderWizard(main, [&](TfrmMainAddAnOrder& step1) {
        step1.PrefillActive = true;
        step1.PrefillFullName = contact.FullName;
        step1.PrefillSalutation = contact.Salutation;
        step1.PrefillCompanyName = contact.CompanyName;
        step1.PrefillEmailAddress = contact.EmailAddress;
        step1.PrefillCustomerID = customerID;
    });
}

void InstallActCommands(TOrderHost& main)
{
    QMenu* tools = ToolsMenu(main);
    QAction* tbiRegAct = tools->addAction(QStringLiteral("Re-register ACT! Link"));
    tbiRegAct->setObjectName(QStringLiteral("tbiRegAct"));
    // Each item asks for confirmation first. Using main as the context object ends the connection
    // when the window is destroyed.
    QObject::connect(tbiRegAct, &QAction::triggered, &main, [] {
        if (ShowMessageBox(QStringLiteral("Would you like to re-register the ACT! Link?"), mtConfirmation,
                           mbYesNo) == mrYes)
            RegisterActLink();
    });
    QAction* tbiDeRegAct = tools->addAction(QStringLiteral("De-register ACT! Link"));
    tbiDeRegAct->setObjectName(QStringLiteral("tbiDeRegAct"));
    QObject::connect(tbiDeRegAct, &QAction::triggered, &main, [] {
        if (ShowMessageBox(QStringLiteral("Would you like to de-register the ACT! Link?"), mtConfirmation,
                           mbYesNo) == mrYes)
            DeregisterActLink();
    });

    // The import item is added only when the menu bar has a menu named menuCustomers, and is
    // otherwise skipped silently.
    if (auto* customers = main.menuBar()->findChild<QMenu*>(QStringLiteral("menuCustomers"))) {
        QAction* TBItem2 = customers->addAction(QStringLiteral("Import Customers from ACT!..."));
        TBItem2->setObjectName(QStringLiteral("TBItem2"));
        QObject::connect(TBItem2, &QAction::triggered, &main, [&main] { RunImportFromActWindow(&main); });
    }
    // Each timeout runs StartOrderFromAct, which stops this timer, so one start of the timer opens
    // at most one wizard.
    QObject::connect(main.tmrNewOrderFromACT, &QTimer::timeout, &main, [&main] { StartOrderFromAct(main); });
}
