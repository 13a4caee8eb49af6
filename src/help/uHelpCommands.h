#pragma once

class QMenu;
class TOrderHost;

// The Help menu: the help pages, the tip of the day, the tutorial and About.
void InstallHelpCommands(TOrderHost& main, QMenu* help);
