#pragma once

#include <QString>

// Where the program keeps its files. Every file the program keeps (settings, database, templates,
// charts, exports, backups) is found through path() and file(); the read-only files an installation
// ships (help pages, the originals of the templates and pictures) through shareDir().
namespace ProgramDir {
// PELLOMAR_PROGRAM_DIR when set; else the executable's folder when it is a writable program directory
// (it holds the settings file, the database or the installer's marker: the staged build folder, a
// portable copy); else the user's data folder, so nothing is ever written beside an installed program.
QString path();
QString file(const QString& name);
// The user's data folder: $XDG_DATA_HOME/pellomar-brevanta-lite (~/.local/share/...).
QString userDataDir();
// True when that folder can serve as the program directory.
bool isProgramDir(const QString& folder);
// The installed read-only files: <prefix>/share/pellomar-brevanta-lite beside <prefix>/bin, else the
// executable's own folder; PELLOMAR_SHARE_DIR names another (tests: the source tree's resources).
QString shareDir();
// The program runs from an installation (its share folder beside it), not from a program directory.
bool isInstalled();
// False, with one sentence naming it and why, when PELLOMAR_PROGRAM_DIR names something that is not a
// folder the program can open (missing, a file, a dangling link). A folder it cannot write to is no
// such failure: the start warns about it and goes on.
bool checkNamedFolder(QString* reason);
// A new user data folder is created, readable by the user alone, and filled from the share folder with
// the installer's marker and a first settings file, so that its first start is the first start after
// an installation. Starts at the same moment wait for the one that fills it (it holds the folder's
// lock meanwhile). Does nothing for any other program directory. False with a reason when the folder
// cannot be made.
bool prepare(QString* error = nullptr);
// Creates the folder and any missing folder above it, readable by the user alone.
bool makePrivateFolder(const QString& folder);
} // namespace ProgramDir

// File names of the program directory.
namespace ProgramFiles {
inline const char* const Settings = "PellomarBrevantaLite.ini";
inline const char* const Database = "PellomarBrevantaLite.mdb";
inline const char* const Theme = "Style.plm";
inline const char* const WriteTest = "test.ini";
inline const char* const InstallMarker = "install.tmp";
inline const char* const DefaultLogo = "TovrikLogo.bmp";
inline const char* const ChartTemplate = "pellomar_states.ini";
inline const char* const HelpFolder = "help";
inline const char* const ShareFolderName = "pellomar-brevanta-lite";
} // namespace ProgramFiles
