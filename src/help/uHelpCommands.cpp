/*
 * Fills the Help menu and runs the tutorial and tip dialogs modally over the main window. Each of
 * those two dialogs is bound to its "show at start" setting, and the settings are saved only when
 * the user changed the box. The Help entry opens the help browser on its contents page, and About
 * runs the about box.
 */
#include "help/uHelpCommands.h"

#include "core/OrderHost.h"
#include "core/uPellomarShow.h"
#include "help/uHelp.h"

#include <QAction>
#include <QMenu>

namespace {
// Its "show at start" box reaches the settings file as soon as the window closes.
template <class T> void runShowAtStart(TOrderHost& main, bool& showAtStart)
{
    // The value is snapshotted before the dialog, because the check box writes straight into the
    // setting.
    const bool before = showAtStart;
    T* frm = nullptr;
    RunModalForm(frm, showAtStart, &main);
    // An unchanged setting saves nothing.
    if (showAtStart != before)
        main.SaveSettings();
}
} // namespace

void RunTutorial(TOrderHost& main)
{
    runShowAtStart<TfrmTutorial>(main, main.Settings.ShowTutorial);
}

void RunTipOfTheDay(TOrderHost& main)
{
    runShowAtStart<TfrmTipOfTheDay>(main, main.Settings.ShowTips);
}

void InstallHelpCommands(TOrderHost& main, QMenu* help)
{
    QAction* helpFile = help->addAction(QStringLiteral("Pellomar Help"));
    helpFile->setObjectName(QStringLiteral("tbiHelp"));
    // The platform's help-contents key, commonly F1, opens the help as well.
    helpFile->setShortcut(QKeySequence::HelpContents);
    // With main as the context object, these connections end when the main window is destroyed.
    QObject::connect(helpFile, &QAction::triggered, &main, [&main] { OpenHelp(QStringLiteral("index.html"), &main); });
    QAction* tips = help->addAction(QStringLiteral("Tip of the Day..."));
    tips->setObjectName(QStringLiteral("tbiTipOfTheDay"));
    QObject::connect(tips, &QAction::triggered, &main, [&main] { RunTipOfTheDay(main); });
    QAction* tutorial = help->addAction(QStringLiteral("Tutorial..."));
    tutorial->setObjectName(QStringLiteral("tbiTutorial"));
    QObject::connect(tutorial, &QAction::triggered, &main, [&main] { RunTutorial(main); });
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("About Pellomar Brevanta Lite..."));
    about->setObjectName(QStringLiteral("tbiAbout"));
    QObject::connect(about, &QAction::triggered, &main, [&main] {
        TfrmAbout* frm = nullptr;
        RunModalForm(frm, &main);
    });
}
