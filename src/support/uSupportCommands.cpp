/*
 * Hooks the web update and the feature request into the main window's menu bar and toolbar, and
 * runs the weekly update check at start.
 */
#include "support/uSupportCommands.h"

#include "core/DateTimeUtils.h"
#include "core/OrderHost.h"
#include "core/uPellomarShow.h"
#include "support/uFeatureRequest.h"
#include "support/uWebUpdate.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

QMenu* ToolsMenu(TOrderHost& main)
{
    // The menu is looked up first by object name, then by a title of Tools with its ampersands
    // removed, so an existing menu is reused rather than duplicated.
    if (auto* menu = main.menuBar()->findChild<QMenu*>(QStringLiteral("menuTools")))
        return menu;
    for (QAction* action : main.menuBar()->actions())
        if (action->menu() && action->menu()->title().remove('&') == QLatin1String("Tools"))
            return action->menu();
    auto* menu = new QMenu(QStringLiteral("&Tools"), main.menuBar());
    menu->setObjectName(QStringLiteral("menuTools"));
    QAction* before = nullptr;
    // When several menus are titled Help the last one wins. With none, before stays null and the
    // new menu is appended at the end.
    for (QAction* action : main.menuBar()->actions())
        if (action->menu() && action->menu()->title().remove('&') == QLatin1String("Help"))
            before = action;
    main.menuBar()->insertMenu(before, menu);
    return menu;
}

void InstallSupportCommands(TOrderHost& main)
{
    QAction* tbiWebUpdate = ToolsMenu(main)->addAction(QStringLiteral("Web Update..."));
    tbiWebUpdate->setObjectName(QStringLiteral("tbiWebUpdate"));
    // The lambdas keep main by reference. main is also the connection context, so the connections
    // are dropped with it.
    QObject::connect(tbiWebUpdate, &QAction::triggered, &main, [&main] { RunWebUpdate(main); });

    auto* elsbFeatureRequest = new QToolButton(main.tbMain);
    elsbFeatureRequest->setObjectName(QStringLiteral("elsbFeatureRequest"));
    elsbFeatureRequest->setText(QStringLiteral("Feature Request"));
    elsbFeatureRequest->setToolTip(QStringLiteral("Feature Request"));
    main.tbMain->addWidget(elsbFeatureRequest);
    QObject::connect(elsbFeatureRequest, &QToolButton::clicked, &main, [&main] { RunFeatureRequest(main); });
}

void RunWebUpdate(TOrderHost& main)
{
    TfrmWebUpdate* frmWebUpdate = nullptr;
    RunModalForm(frmWebUpdate, main.Settings.UseAlternateWebUpdate, &main);
}

bool RunWeeklyUpdateCheck(TOrderHost& main)
{
    try {
        TSettings& s = main.Settings;
        // The check is due only when the setting is on and Now() exceeds the last stamp by more
        // than 7. The stamp is written before the window runs, so the check counts as done even if
        // the window throws.
        if (!s.WeeklyCheck || !(Now() > s.LastWeeklyCheck + 7))
            return false;
        s.LastWeeklyCheck = WholeDays(Now());
        RunWebUpdate(main);
        return true;
    } catch (...) {
        return false; // the weekly look never stops the start
    }
}
