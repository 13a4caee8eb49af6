#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do by its command line.
struct TCommandLine
{
    enum Kind { Window, Help, Version, Backup, Export, Error };
    Kind kind = Window;
    QString word;   // IGNORE, showpellomar or actorder (any capitals: the entry compares them itself)
    QString target; // the file of --backup, the folder of --export
    QString error;  // one line, for Error
};

// Reads the arguments after the program name. Qt's own window options (-platform, -style, ...) are
// accepted and left to the toolkit.
TCommandLine ParseCommandLine(const QStringList& arguments);
// The usage text of --help.
QString CommandLineUsage();
