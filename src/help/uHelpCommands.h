#pragma once

class QMenu;
class TOrderHost;

// The tutorial and the tip of the day, each with its "show at start" box.
void RunTutorial(TOrderHost& main);
void RunTipOfTheDay(TOrderHost& main);

// The Help menu: the help pages, the tip of the day, the tutorial and About.
void InstallHelpCommands(TOrderHost& main, QMenu* help);
