/*
 * Turns the program's arguments into a TCommandLine, using QCommandLineParser. Parser builds the
 * full option set, including hidden toolkit options, so that arguments meant for Qt pass without
 * error. ParseCommandLine checks in a fixed order: parse errors, help, version, the backup and
 * export jobs, and last the single optional positional word. CommandLineUsage builds a fresh
 * Parser only to take its help text.
 */
#include "core/CommandLine.h"

#include <QCommandLineParser>

namespace {

// A word is accepted when it matches one of these, with any capitals, and is then passed on
// exactly as it was typed.
const char* const Words[] = {"IGNORE", "showpellomar", "actorder"};

// Options the toolkit takes from the command line of a window program; a value follows the first group.
const char* const ToolkitOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                               "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                                               "stylesheet", "display", "session", "geometry", "qmljsdebugger"};
// Registered as flags without a value, so the parser accepts them instead of reporting unknown
// options.
const char* const ToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption backup{QStringLiteral("backup"),
                              QStringLiteral("Write a consistent copy of the database to FILE and exit."),
                              QStringLiteral("FILE")};
    QCommandLineOption exportTo{QStringLiteral("export"),
                                QStringLiteral("Write the three export files into DIR and exit."),
                                QStringLiteral("DIR")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};

    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Pellomar Brevanta Lite 2.1.0: orders, customers and process charts.\n"
                           "  IGNORE        start a further instance beside a running one\n"
                           "  showpellomar  bring the running instance to the front\n"
                           "  actorder      start a new order for the contact on screen in ACT!\n"
                           "PELLOMAR_PROGRAM_DIR names another program directory; without it the data\n"
                           "lives in ~/.local/share/pellomar-brevanta-lite (or beside a portable copy)."));
        // Single-dash words are read as long options, so "-platform xcb" is the platform option
        // with a value, not a run of one-letter options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(backup);
        parser.addOption(exportTo);
        for (const char* name : ToolkitOptionsWithValue) {
            // Giving a value name makes the parser take the next argument as this option's value,
            // instead of leaving it as a positional word.
            QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char* name : ToolkitFlags) {
            QCommandLineOption option(QString::fromLatin1(name));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        parser.addPositionalArgument(QStringLiteral("word"), QStringLiteral("IGNORE, showpellomar or actorder"),
                                     QStringLiteral("[IGNORE | showpellomar | actorder]"));
    }
};

TCommandLine failure(const QString& text)
{
    TCommandLine result;
    result.kind = TCommandLine::Error;
    result.error = text;
    return result;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    Parser p;
    // parse expects the program's name first and skips it, so a name is put in front of arguments
    // that start after it.
    if (!p.parser.parse(QStringList{QStringLiteral("PellomarBrevantaLite")} + arguments))
        return failure(p.parser.errorText());
    TCommandLine result;
    const QStringList words = p.parser.positionalArguments();
    // Counts how many of the two run-once jobs, backup and export, were asked for.
    const int jobs = int(p.parser.isSet(p.backup)) + int(p.parser.isSet(p.exportTo));
    // Help wins over everything after it: "--help --backup a --export b" still gives Help, not the
    // conflict error.
    if (p.parser.isSet(p.help)) {
        result.kind = TCommandLine::Help;
        return result;
    }
    if (p.parser.isSet(p.version)) {
        result.kind = TCommandLine::Version;
        return result;
    }
    if (jobs > 1)
        return failure(QStringLiteral("--backup and --export cannot be given together."));
    if (jobs == 1) {
        // A run-once job takes no positional word, so "--backup f IGNORE" is an error.
        if (!words.isEmpty())
            return failure(QStringLiteral("Unexpected argument '%1'.").arg(words.first()));
        const bool backup = p.parser.isSet(p.backup);
        const QStringList values = p.parser.values(backup ? p.backup : p.exportTo);
        // More than one value means the option was repeated, as in "--backup a --backup b", which
        // is refused like an empty name.
        if (values.size() != 1 || values.first().isEmpty())
            return failure(backup ? QStringLiteral("--backup needs one file name.")
                                  : QStringLiteral("--export needs one folder name."));
        result.kind = backup ? TCommandLine::Backup : TCommandLine::Export;
        result.target = values.first();
        return result;
    }
    if (words.size() > 1)
        return failure(QStringLiteral("Unexpected argument '%1'.").arg(words.at(1)));
    if (!words.isEmpty()) {
        bool known = false;
        // Compared without regard to case, so "ShowPellomar" counts as known.
        for (const char* word : Words)
            known = known || words.first().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
        if (!known)
            return failure(QStringLiteral("Unknown argument '%1'.").arg(words.first()));
        result.word = words.first();
    }
    return result;
}

QString CommandLineUsage()
{
    // The usage line names the program by its installed name, also where no application object exists.
    QStringList lines = Parser().parser.helpText().split(QLatin1Char('\n'));
    // Only the first line is replaced, and only when it is a usage line; the rest of the parser's
    // text is kept unchanged.
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("Usage: ")))
        lines.first() = QStringLiteral("Usage: PellomarBrevantaLite [options] [IGNORE | showpellomar | actorder]");
    return lines.join(QLatin1Char('\n'));
}
