#pragma once

#include <QPalette>

// The program's windows are drawn light: white pictures with navy, grey and black writing on them.
// A dark desktop palette would put its light text on them, so the program keeps a light palette of its
// own, whatever the desktop's (the theme file then styles the controls on top of it).
QPalette ProgramPalette();
void UseProgramPalette();
