#pragma once

class QMenu;
class TOrderHost;

// The Tools menu, shared by the commands that live there; made before Help when the bar has none yet.
QMenu* ToolsMenu(TOrderHost& main);

// The main window's commands of the support services: "Web Update..." on the Tools menu (made when the
// menu bar has none yet) and the feature request button on the toolbar.
void InstallSupportCommands(TOrderHost& main);
// The web update window, run modally.
void RunWebUpdate(TOrderHost& main);
// The weekly look for an update at start: true when it was due and ran.
bool RunWeeklyUpdateCheck(TOrderHost& main);
