#include "app/PellomarBrevantaLite.h"

#include "app/uMain.h"
#include "app/uSplash.h"
#include "core/AppIcon.h"
#include "core/CommandLine.h"
#include "core/Fonts.h"
#include "core/ProgramDir.h"
#include "core/SingleInstance.h"
#include "core/StartupClock.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrdersTree.h"
#include "support/uExceptionHandler.h"
#include "support/uWebUpdate.h"
#include "transfer/uBackup.h"
#include "transfer/uExport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Unhandled errors: the cursor goes back to normal and the error is shown, and the program goes on.
class TPellomarApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const DbError& e) {
            // The statement and the driver's words are for standard error, not for the user.
            LogDbError(e);
            HandleApplicationError(
                QStringLiteral("The database could not carry out the last action; your last change may "
                               "not have been saved."));
        } catch (const std::exception& e) {
            HandleApplicationError(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            HandleApplicationError(QStringLiteral("An unknown error occurred."));
        }
        return false;
    }
};

// SIGTERM and SIGINT close the main window through its close handler, so the settings are saved.
void installTerminationHandler(QObject* parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
        char byte;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        // From here no window opens any more; open dialogs give way, the main window's close handler
        // saves, and every event loop (a start-up step's modal window included) ends.
        RequestTermination();
        for (int guard = 0; guard < 16; ++guard) {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                break;
            dialog->reject();
        }
        if (frmMainPellomarAlpha)
            frmMainPellomarAlpha->close();
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

namespace {

// A scheduled job's log takes one line per failure; driver messages may span several, indented.
QString oneLine(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

// Scheduled jobs: no window, no single-instance channel; 0 on success, else a one-line reason.
int runCommandLine(const TCommandLine& command)
{
    QTextStream err(stderr);
    QString prepareError;
    if (!ProgramDir::checkNamedFolder(&prepareError) || !ProgramDir::prepare(&prepareError)) {
        err << oneLine(prepareError) << "\n";
        return 1;
    }
    const QString& target = command.target;
    TdmOrders module;
    if (!module.Target().server() && !QFileInfo::exists(ProgramDir::file(ProgramFiles::Database))) {
        err << "no database at " << ProgramDir::file(ProgramFiles::Database) << "\n";
        return 1;
    }
    if (!module.Connect()) {
        err << (module.Target().server() ? module.Target().describe() : module.databaseFile())
            << " cannot be opened: " << oneLine(module.LastError()) << "\n";
        return 1;
    }
    if (command.kind == TCommandLine::Backup) {
        QString error;
        if (!WriteDatabaseCopy(QFileInfo(target).absoluteFilePath(), &error)) {
            err << "backup failed: " << oneLine(error) << "\n";
            return 1;
        }
        return 0;
    }
    if (!ProgramDir::makePrivateFolder(target)) {
        err << "cannot create the folder " << target << "\n";
        return 1;
    }
    for (TExport part : {exOrders, exCustomers, exProducts}) {
        QString error;
        if (!WriteExport(part, target, {}, &error, &error)) {
            err << "export of " << ExportFileName(part) << " failed"
                << (error.isEmpty() ? QString() : QStringLiteral(": ") + oneLine(error)) << "\n";
            return 1;
        }
    }
    return 0;
}

// The arguments as given, before the toolkit takes its own options out of them.
QStringList rawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int PellomarMain(int argc, char* argv[])
{
    // A write beyond the file-size limit fails with its error, instead of ending the program on the
    // spot with its temporary files left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // What the program creates (its data folder, the database, settings, backups, exports, reports) is
    // its user's alone, whatever it is written with; files that exist keep their permissions.
    ::umask(::umask(0) | 077);
    Db::ConfigureSQLite();
    const TCommandLine command = ParseCommandLine(rawArguments(argc, argv));
    switch (command.kind) {
    case TCommandLine::Help:
        QTextStream(stdout) << CommandLineUsage();
        return 0;
    case TCommandLine::Version:
        QTextStream(stdout) << "Pellomar Brevanta Lite " << ProgramVersion::Version << "\n";
        return 0;
    case TCommandLine::Error:
        QTextStream(stderr) << "PellomarBrevantaLite: " << command.error << "\n" << CommandLineUsage();
        return 2;
    case TCommandLine::Backup:
    case TCommandLine::Export: {
        QCoreApplication app(argc, argv);
        return runCommandLine(command);
    }
    case TCommandLine::Window:
        break;
    }
    StartupClock::start();
    TPellomarApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellomar Brevanta Lite"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppIconName));
    QApplication::setWindowIcon(AppIcon());
    // Scripted runs (tests, demos) answer every message box with its default and print its text.
    if (qEnvironmentVariableIsSet("PELLOMAR_MESSAGES_TO_STDERR")) {
        MessageBoxHook::setCapture(true);
        MessageBoxHook::setEcho(true);
    }
    // Without its folder the program could keep nothing; it says why instead of failing step by step.
    QString folderError;
    if (!ProgramDir::checkNamedFolder(&folderError)) {
        ShowMessageBox(folderError, mtError, mbOK);
        return 1;
    }
    if (!ProgramDir::prepare(&folderError)) {
        ShowMessageBox(QStringLiteral("Pellomar Brevanta Lite could not set up its data folder.\r\n\r\n") +
                           folderError,
                       mtError, mbOK);
        return 1;
    }
    const QStringList arguments = app.arguments().mid(1);
    const QString word = arguments.value(0);
    const bool further = word.toUpper() == QLatin1String("IGNORE");
    bool holdsProgramDir = SingleInstance::lockProgramDir();
    // The holder may still be starting (its channel opens once its main window exists), or be a start
    // that sets up the data folder for a moment.
    if (!holdsProgramDir && !further)
        holdsProgramDir = SingleInstance::waitForLockOrRunning(20000);
    LoadApplicationFonts();
    app.setFont(TahomaFont(8));

    if (!further && (!holdsProgramDir || SingleInstance::isRunning())) {
        if (word == QLatin1String("actorder") || word == QLatin1String("showpellomar")) {
            SingleInstance::forwardWord(word);
        } else {
            SingleInstance::requestShow();
            ShowStandardMessage(QStringLiteral("There is another instance of Pellomar already "
                                               "running.\r\n\r\nThis instance of Pellomar will now "
                                               "exit."));
        }
        return 0;
    }

    installTerminationHandler(&app);
    auto* splash = new TfrmSplash();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();
    // The server's connections open while the window is built (a keychain that asks for its password
    // asks over the splash); whatever the window did not take is closed at the end.
    TdmOrders::OpenAhead(FirstLoadReads(TOrdersTree::SortClauseOf(0)));
    struct TDropAhead
    {
        ~TDropAhead() { TdmOrders::DropOpenedAhead(); }
    } dropAhead;

    TfrmMainPellomarAlpha mainWindow(arguments);
    TfrmExceptionHandler exceptionHandler;
    TdmOrders dataModule;

    splash->hide();
    delete splash;
    if (!TerminationRequested()) {
        mainWindow.show();
        StartupClock::mark("window shown");
    }
    const int code = TerminationRequested() ? 0 : app.exec();
    // What outlives the process is settled here: settings written, the instance channel and the
    // database closed. The loaded orders and their tree rows are not freed one by one, which would
    // only keep a windowless process around for a while.
    mainWindow.SaveSettingsOnce();
    mainWindow.ReleaseInstanceChannel();
    dataModule.Disconnect();
    std::fflush(nullptr);
    std::_Exit(code);
}
