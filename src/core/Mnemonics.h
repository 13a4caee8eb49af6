#pragma once

#include <QString>

class QMenu;

// The position of the letter a caption's '&' marks ("&&" is a plain ampersand), or -1.
int MnemonicPosition(const QString& caption);

// Gives every item of the menu that has no mnemonic one no other item of the menu has: the first
// letter of one of its words if one is free, else any free letter. Marked items keep theirs.
void GiveMnemonics(QMenu* menu);

// GiveMnemonics each time the menu or one of its submenus opens, since captions change at run time.
void KeepMnemonics(QMenu* menu);
