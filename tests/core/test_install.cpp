// The program as installed and as started from a command line: where its data goes when it runs from a
// read-only installation, and what it does with its arguments. Runs the real program binary.
#include "core/ProgramDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString appBinary()
{
    return qEnvironmentVariable("PELLOMAR_APP_BINARY");
}

// Every file below a folder with its size, to see that nothing was added or changed there.
QStringList listing(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << QDir(folder).relativeFilePath(it.filePath()) + QLatin1Char(' ') +
                     QString::number(it.fileInfo().size());
    }
    files.sort();
    return files;
}

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// An installation as the package lays it out, <prefix>/bin and <prefix>/share/pellomar-brevanta-lite,
// both read-only, and a user's home with its own data folder.
struct Installation
{
    QTemporaryDir root;
    QString bin() const { return root.filePath("usr/bin"); }
    QString share() const { return root.filePath("usr/share/pellomar-brevanta-lite"); }
    QString program() const { return QDir(bin()).filePath("PellomarBrevantaLite"); }
    QString dataHome() const { return root.filePath("home/.local/share"); }
    QString userData() const { return QDir(dataHome()).filePath("pellomar-brevanta-lite"); }

    bool make()
    {
        const QString resources = QStringLiteral(PELLOMAR_TEST_SOURCE_DIR "/resources");
        if (!QDir().mkpath(bin()) || !QFile::copy(appBinary(), program()) || !copyTree(resources, share()))
            return false;
        for (const QString& folder : {bin(), share()})
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        return QDir().mkpath(root.filePath("home"));
    }
    ~Installation()
    {
        for (const QString& folder : {bin(), share()})
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("PELLOMAR_PROGRAM_DIR");
        env.remove("PELLOMAR_SHARE_DIR");
        env.insert("HOME", root.filePath("home"));
        env.insert("XDG_DATA_HOME", dataHome());
        env.insert("XDG_CONFIG_HOME", root.filePath("home/.config"));
        env.insert("PELLOMAR_MESSAGES_TO_STDERR", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
};

struct Run
{
    int code = -1;
    bool finished = false;
    QString out;
    QString err;
};

// The program as a user with the common umask 022 starts it (files readable by all unless it says no).
void startAsUser(QProcess& p, const QString& program, const QStringList& args)
{
    p.setChildProcessModifier([] { ::umask(022); });
    p.start(program, args);
}

// What the folder holds (the folder itself too) that others than its user may read: "name mode".
QStringList readableByOthers(const QString& folder)
{
    QStringList open;
    auto check = [&](const QString& path, const QString& name) {
        struct stat info = {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return open.append(name + " missing");
        const mode_t mode = info.st_mode & 07777;
        if (mode != (S_ISDIR(info.st_mode) ? 0700u : 0600u))
            open << name + ' ' + QString::number(mode, 8);
    };
    check(folder, ".");
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        check(path, QDir(folder).relativeFilePath(path));
    }
    return open;
}

QString modeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? QString::number(info.st_mode & 07777, 8)
                                                                   : QStringLiteral("missing");
}

Run runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    startAsUser(p, program, args);
    Run run;
    run.finished = p.waitForFinished(15000);
    if (!run.finished) {
        p.kill();
        p.waitForFinished(3000);
    }
    run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(appBinary()), "PELLOMAR_APP_BINARY must name the built program");
    }

    // The first start of an installed program by a user: the data folder is made and filled from the
    // share folder, the start is the first start after an installation (startup wizard), no start-up
    // step fails, and the installation is left exactly as it was.
    void installedFirstStartUsesTheUsersFolder()
    {
        Installation inst;
        QVERIFY(inst.make());
        const QStringList binBefore = listing(inst.bin());
        const QStringList shareBefore = listing(inst.share());

        QProcess p;
        p.setProcessEnvironment(inst.environment());
        startAsUser(p, inst.program(), {});
        QString errors;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         errors += QString::fromLocal8Bit(p.readAllStandardError());
                         return errors.contains("FORM: frmStartupWizard") ||
                                p.state() == QProcess::NotRunning;
                     },
                     20000),
                 qPrintable(errors));
        QVERIFY2(errors.contains("FORM: frmStartupWizard"), qPrintable(errors));
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        errors += QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(!errors.contains("MESSAGE:"), qPrintable(errors)); // no failed start-up step

        const QDir data(inst.userData());
        for (const char* name : {"PellomarBrevantaLite.ini", "Style.plm", "TovrikLogo.bmp", "Templates/Default.html"})
            QVERIFY2(QFile::exists(data.filePath(name)), name);
        QVERIFY(!QFile::exists(data.filePath("test.ini"))); // the write test's probe is gone again
        QVERIFY(!QFile::exists(data.filePath("install.tmp"))); // taken by this first start
        QCOMPARE(listing(inst.bin()), binBefore);
        QCOMPARE(listing(inst.share()), shareBefore);

        // A scheduled job finds the same folder and its database.
        QVERIFY(QFile::exists(data.filePath("PellomarBrevantaLite.mdb")));
        const Run backup =
            runProgram(inst.program(), {"--backup", inst.root.filePath("copy.mdb")}, inst.environment());
        QVERIFY2(backup.code == 0, qPrintable(backup.err));
        QVERIFY(QFile::exists(inst.root.filePath("copy.mdb")));
        QCOMPARE(listing(inst.bin()), binBefore);

        // Everything it made is its user's alone: the folders above the data folder it had to make,
        // the data folder with the database, settings and copies, the backup and the exports.
        const Run exported =
            runProgram(inst.program(), {"--export", inst.root.filePath("export")}, inst.environment());
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        QCOMPARE(readableByOthers(inst.dataHome()), QStringList());
        QCOMPARE(modeOf(inst.root.filePath("copy.mdb")), QString("600"));
        QCOMPARE(readableByOthers(inst.root.filePath("export")), QStringList());
    }

    // Files and folders that exist keep the permissions their user gave them: a data folder made
    // beforehand, a backup replaced by the next one.
    void existingPermissionsAreKept()
    {
        Installation inst;
        QVERIFY(inst.make());
        QVERIFY(QDir().mkpath(inst.userData()));
        QVERIFY(QFile::setPermissions(inst.userData(), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | QFile::ReadGroup |
                                                           QFile::ExeGroup));
        const QString copy = inst.root.filePath("copy.mdb");
        QFile older(copy);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.close();
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QProcess p;
        p.setProcessEnvironment(inst.environment());
        startAsUser(p, inst.program(), {});
        QString errors;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         errors += QString::fromLocal8Bit(p.readAllStandardError());
                         return errors.contains("FORM: frmStartupWizard") ||
                                p.state() == QProcess::NotRunning;
                     },
                     20000),
                 qPrintable(errors));
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        const Run backup = runProgram(inst.program(), {"--backup", copy}, inst.environment());
        QVERIFY2(backup.code == 0, qPrintable(backup.err));
        QCOMPARE(modeOf(inst.userData()), QString("750"));
        QCOMPARE(modeOf(copy), QString("640"));
        QCOMPARE(modeOf(QDir(inst.userData()).filePath("PellomarBrevantaLite.mdb")), QString("600"));
    }

    // Starts at the same moment on a new data folder: one of them fills it while the others wait, none
    // fails, and the folder holds one set of files. Of two windows one runs (the first start's wizard
    // opens) and the other hands over to it.
    void simultaneousFirstStarts_data()
    {
        QTest::addColumn<int>("windows");
        QTest::newRow("five jobs") << 0;
        QTest::newRow("two windows, three jobs") << 2;
    }
    void simultaneousFirstStarts()
    {
        QFETCH(int, windows);
        Installation single;
        QVERIFY(single.make());
        QCOMPARE(
            runProgram(single.program(), {"--backup", single.root.filePath("copy.mdb")}, single.environment())
                .code,
            1);
        const QStringList oneSet = listing(single.userData());
        QVERIFY(oneSet.contains("PellomarBrevantaLite.ini 27"));

        Installation inst;
        QVERIFY(inst.make());
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 5; ++i) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setProcessEnvironment(inst.environment());
            starts.back()->start(
                inst.program(),
                i < windows ? QStringList()
                            : QStringList{"--backup", inst.root.filePath(QString("copy%1.mdb").arg(i))});
        }
        const QString database = QDir(inst.userData()).filePath("PellomarBrevantaLite.mdb");
        QStringList outcomes;
        for (int i = 0; i < 5; ++i) {
            QProcess& start = *starts[i];
            QString err;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             err += QString::fromLocal8Bit(start.readAllStandardError());
                             return start.state() == QProcess::NotRunning || err.contains("FORM: frmStartupWizard");
                         },
                         30000),
                     qPrintable(err));
            if (start.state() != QProcess::NotRunning) {
                // Ended only once every start has decided: a window start still on its way would
                // otherwise find no instance and rightly run as a later start.
                outcomes << "wizard";
                continue;
            }
            QVERIFY2(start.exitStatus() == QProcess::NormalExit, qPrintable(err));
            if (i < windows) {
                QVERIFY2(start.exitCode() == 0 && err.contains("MESSAGE: There is another instance"),
                         qPrintable(err));
                outcomes << "handed over";
            } else if (start.exitCode() == 0) {
                outcomes << "copied"; // a window had made the database by then
            } else {
                QCOMPARE(err, "no database at " + database + "\n");
                outcomes << "no database yet";
            }
        }
        for (const auto& start : starts) {
            if (start->state() != QProcess::NotRunning) {
                start->terminate();
                QVERIFY(start->waitForFinished(10000));
            }
        }
        if (windows == 0) {
            QCOMPARE(outcomes, QStringList(5, "no database yet"));
            QCOMPARE(listing(inst.userData()), oneSet);
            return;
        }
        QCOMPARE(outcomes.count("wizard"), 1);
        QCOMPARE(outcomes.count("handed over"), 1);
        // The window's own file beside the one set: its database (the write test leaves nothing).
        QStringList names, expected;
        for (const QString& entry : listing(inst.userData()))
            names << entry.section(' ', 0, -2);
        for (const QString& entry : oneSet)
            if (!entry.startsWith("install.tmp"))
                expected << entry.section(' ', 0, -2);
        expected << "PellomarBrevantaLite.mdb";
        expected.sort();
        QCOMPARE(names, expected);
    }

    // PELLOMAR_PROGRAM_DIR naming no folder ends the start at once with one sentence naming it and why:
    // a message with a window, a line without. A folder the user cannot write to is no such failure.
    void namedProgramDirectory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("why");
        const QList<std::pair<const char*, const char*>> kinds = {
            {"missing", "does not exist."},
            {"file", "is a file, not a folder."},
            {"dangling link", "is a link to %1, which does not exist."},
            {"unwritable", ""}};
        for (const auto& [kind, why] : kinds) {
            QTest::addRow("%s, window", kind) << kind << QStringList() << why;
            QTest::addRow("%s, backup", kind) << kind << QStringList{"--backup", "copy.mdb"} << why;
            QTest::addRow("%s, export", kind) << kind << QStringList{"--export", "export"} << why;
        }
    }
    void namedProgramDirectory()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, args);
        QFETCH(QString, why);
        QTemporaryDir root;
        // Others may pass through, so that the unwritable folder can be tried as another user.
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ExeOther | QFile::ExeGroup));
        const QString folder = root.filePath("books");
        const QString absent = root.filePath("gone");
        if (kind == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "dangling link") {
            QVERIFY(QFile::link(absent, folder));
        } else if (kind == "unwritable") {
            QVERIFY(QDir().mkpath(folder));
            QFile ini(QDir(folder).filePath("PellomarBrevantaLite.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nWeeklyCheck=0\r\n");
            ini.close();
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
            QVERIFY(QFile::setPermissions(ini.fileName(),
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        if (!args.isEmpty()) {
            const QString out = root.filePath("out");
            QVERIFY(QDir().mkpath(out));
            QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
            args[1] = QDir(out).filePath(args[1]);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELLOMAR_PROGRAM_DIR", folder);
        env.remove("PELLOMAR_DATABASE");
        env.insert("PELLOMAR_MESSAGES_TO_STDERR", "1");
        env.insert("PELLOMAR_QUIT_AFTER_LOAD", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.setProcessEnvironment(env);
        // Root writes anywhere: the unwritable folder is tried as nobody.
        if (kind == "unwritable" && ::geteuid() == 0)
            p.start("setpriv",
                    QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", appBinary()} + args);
        else
            p.start(appBinary(), args);
        QVERIFY2(p.waitForFinished(20000), "the program went on");
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (why.isEmpty()) {
            // The folder is used: a window warns that it cannot write there, a job looks for the database.
            QVERIFY2(!err.contains("PELLOMAR_PROGRAM_DIR"), qPrintable(err));
            if (args.isEmpty()) {
                QCOMPARE(p.exitCode(), 0);
                QVERIFY2(err.contains("MESSAGE: Pellomar Brevanta Lite cannot save anything in its data folder"),
                         qPrintable(err));
            } else {
                QCOMPARE(p.exitCode(), 1);
                QCOMPARE(err, "no database at " + QDir(folder).filePath("PellomarBrevantaLite.mdb") + "\n");
            }
            return;
        }
        const QString sentence = "The program directory " + folder + " named by PELLOMAR_PROGRAM_DIR " +
                                 (why.contains("%1") ? why.arg(absent) : why);
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        if (args.isEmpty()) {
            // Only what the program shows counts, not the toolkit's notes about the session.
            QStringList shown;
            for (const QString& line : err.split('\n'))
                if (line.startsWith("MESSAGE: ") || line.startsWith("FORM: "))
                    shown << line;
            QCOMPARE(shown, QStringList{"MESSAGE: " + sentence});
        } else {
            QCOMPARE(err, sentence + "\n");
        }
        QVERIFY(!QFileInfo::exists(absent));
        QVERIFY(QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir());
    }

    // A scheduled job as the very first start: the data folder is made and filled, and the job says
    // plainly that there is no database in it yet.
    void jobAsTheFirstStart()
    {
        Installation inst;
        QVERIFY(inst.make());
        const Run backup =
            runProgram(inst.program(), {"--backup", inst.root.filePath("copy.mdb")}, inst.environment());
        QCOMPARE(backup.code, 1);
        QCOMPARE(backup.err,
                 "no database at " + QDir(inst.userData()).filePath("PellomarBrevantaLite.mdb") + "\n");
        QVERIFY(QFile::exists(QDir(inst.userData()).filePath("install.tmp")));
        QVERIFY(QFile::exists(QDir(inst.userData()).filePath("Templates/Default.html")));
        QCOMPARE(QDir(inst.bin()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"PellomarBrevantaLite"});
    }

    // A data folder that cannot be made is named in one message, and the program ends at once.
    void dataFolderThatCannotBeMade()
    {
        Installation inst;
        QVERIFY(inst.make());
        QFile blocker(inst.root.filePath("home/.local"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
        blocker.close();
        const Run run = runProgram(inst.program(), {}, inst.environment());
        QVERIFY2(run.finished, "the program went on without its folder");
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err.count("MESSAGE:"), 1);
        QVERIFY2(
            run.err.contains("MESSAGE: Pellomar Brevanta Lite could not set up its data folder.\\n\\ncannot "
                             "create " +
                             inst.userData()),
            qPrintable(run.err));
    }

    // A folder that holds its settings file or the installer's marker is the program directory itself
    // (the staged build folder, a portable copy); the share folder beside it does not change that.
    void portableCopyKeepsItsDataBesideIt()
    {
        QFETCH(QString, marker);
        Installation inst;
        QVERIFY(inst.make());
        QFile::setPermissions(inst.bin(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(QDir(inst.bin()).filePath(marker));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const Run backup =
            runProgram(inst.program(), {"--backup", inst.root.filePath("copy.mdb")}, inst.environment());
        QCOMPARE(backup.code, 1);
        QCOMPARE(backup.err,
                 "no database at " + QDir(inst.bin()).filePath("PellomarBrevantaLite.mdb") + "\n");
        QVERIFY(!QFileInfo::exists(inst.userData()));
    }
    void portableCopyKeepsItsDataBesideIt_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::newRow("settings file") << "PellomarBrevantaLite.ini";
        QTest::newRow("installer's marker") << "install.tmp";
    }

    // Arguments that are not the program's end it at once with exit code 2, a one-line reason and the
    // usage on standard error, without a window; --help and --version answer on standard output.
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, firstLine);
        QTemporaryDir programDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELLOMAR_PROGRAM_DIR", programDir.path());
        env.insert("PELLOMAR_MESSAGES_TO_STDERR", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const Run run = runProgram(appBinary(), args, env);
        QVERIFY2(run.finished, "a window was opened");
        QCOMPARE(run.code, code);
        const QString shown = code == 0 ? run.out : run.err;
        QCOMPARE(shown.section('\n', 0, 0), firstLine);
        if (code == 2) {
            QVERIFY(run.out.isEmpty());
            QVERIFY(run.err.section('\n', 1).contains("Usage: "));
            QVERIFY(run.err.contains("--backup <FILE>"));
        }
        QVERIFY(QDir(programDir.path()).isEmpty()); // nothing started, nothing written
    }
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Pellomar Brevanta Lite 2.1.0";
        QTest::newRow("toolkit option kept")
            << QStringList{"-platform", "offscreen", "--version"} << 0 << "Pellomar Brevanta Lite 2.1.0";
        QTest::newRow("help") << QStringList{"--help"} << 0
                              << "Usage: PellomarBrevantaLite [options] "
                                 "[IGNORE | showpellomar | actorder]";
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << 2 << "PellomarBrevantaLite: Unknown option 'frobnicate'.";
        QTest::newRow("unknown word")
            << QStringList{"nonsense"} << 2 << "PellomarBrevantaLite: Unknown argument 'nonsense'.";
        QTest::newRow("a word too many")
            << QStringList{"IGNORE", "again"} << 2 << "PellomarBrevantaLite: Unexpected argument 'again'.";
        QTest::newRow("backup without a file")
            << QStringList{"--backup"} << 2 << "PellomarBrevantaLite: Missing value after '--backup'.";
        QTest::newRow("backup with an empty name")
            << QStringList{"--backup", ""} << 2 << "PellomarBrevantaLite: --backup needs one file name.";
        QTest::newRow("backup and export") << QStringList{"--backup", "a", "--export", "b"} << 2
                                           << "PellomarBrevantaLite: --backup and --export cannot be given "
                                              "together.";
        QTest::newRow("word beside a job") << QStringList{"--export", "out", "IGNORE"} << 2
                                           << "PellomarBrevantaLite: Unexpected argument 'IGNORE'.";
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
