#include "help/uHelpCommands.h"

#include "core/OrderHost.h"
#include "core/uPellomarShow.h"
#include "help/uHelp.h"

#include <QAction>
#include <QMenu>

void InstallHelpCommands(TOrderHost& main, QMenu* help)
{
    QAction* helpFile = help->addAction(QStringLiteral("Pellomar Help"));
    helpFile->setObjectName(QStringLiteral("tbiHelp"));
    helpFile->setShortcut(QKeySequence::HelpContents);
    QObject::connect(helpFile, &QAction::triggered, &main, [] { OpenHelp(); });
    QAction* tips = help->addAction(QStringLiteral("Tip of the Day..."));
    tips->setObjectName(QStringLiteral("tbiTipOfTheDay"));
    QObject::connect(tips, &QAction::triggered, &main, [&main] {
        TfrmTipOfTheDay* frm = nullptr;
        RunModalForm(frm, main.Settings.ShowTips, &main);
    });
    QAction* tutorial = help->addAction(QStringLiteral("Tutorial..."));
    tutorial->setObjectName(QStringLiteral("tbiTutorial"));
    QObject::connect(tutorial, &QAction::triggered, &main, [&main] {
        TfrmTutorial* frm = nullptr;
        RunModalForm(frm, main.Settings.ShowTutorial, &main);
    });
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("About Pellomar Brevanta Lite..."));
    about->setObjectName(QStringLiteral("tbiAbout"));
    QObject::connect(about, &QAction::triggered, &main, [&main] {
        TfrmAbout* frm = nullptr;
        RunModalForm(frm, &main);
    });
}
