// The program as installed and as started from a command line: where its data goes when it runs from a
// read-only installation, and what it does with its arguments. Runs the real program binary.
#include "core/ProgramDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

Run runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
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
        p.start(inst.program(), {});
        QString errors;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         errors += QString::fromLocal8Bit(p.readAllStandardError());
                         return errors.contains("FORM: frmStartupWizard") || p.state() == QProcess::NotRunning;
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
        const Run backup = runProgram(inst.program(), {"--backup", inst.root.filePath("copy.mdb")},
                                      inst.environment());
        QVERIFY2(backup.code == 0, qPrintable(backup.err));
        QVERIFY(QFile::exists(inst.root.filePath("copy.mdb")));
        QCOMPARE(listing(inst.bin()), binBefore);
    }

    // A scheduled job as the very first start: the data folder is made and filled, and the job says
    // plainly that there is no database in it yet.
    void jobAsTheFirstStart()
    {
        Installation inst;
        QVERIFY(inst.make());
        const Run backup = runProgram(inst.program(), {"--backup", inst.root.filePath("copy.mdb")},
                                      inst.environment());
        QCOMPARE(backup.code, 1);
        QCOMPARE(backup.err, "no database at " + QDir(inst.userData()).filePath("PellomarBrevantaLite.mdb") + "\n");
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
        QVERIFY2(run.err.contains("MESSAGE: Pellomar Brevanta Lite could not set up its data folder.\\n\\ncannot "
                                  "create " + inst.userData()),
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
        const Run backup = runProgram(inst.program(), {"--backup", inst.root.filePath("copy.mdb")},
                                      inst.environment());
        QCOMPARE(backup.code, 1);
        QCOMPARE(backup.err, "no database at " + QDir(inst.bin()).filePath("PellomarBrevantaLite.mdb") + "\n");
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
        QTest::newRow("toolkit option kept") << QStringList{"-platform", "offscreen", "--version"} << 0
                                             << "Pellomar Brevanta Lite 2.1.0";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: PellomarBrevantaLite [options] "
                                                              "[IGNORE | showpellomar | actorder]";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2
                                        << "PellomarBrevantaLite: Unknown option 'frobnicate'.";
        QTest::newRow("unknown word") << QStringList{"nonsense"} << 2
                                      << "PellomarBrevantaLite: Unknown argument 'nonsense'.";
        QTest::newRow("a word too many") << QStringList{"IGNORE", "again"} << 2
                                         << "PellomarBrevantaLite: Unexpected argument 'again'.";
        QTest::newRow("backup without a file") << QStringList{"--backup"} << 2
                                               << "PellomarBrevantaLite: Missing value after '--backup'.";
        QTest::newRow("backup with an empty name") << QStringList{"--backup", ""} << 2
                                                   << "PellomarBrevantaLite: --backup needs one file name.";
        QTest::newRow("backup and export") << QStringList{"--backup", "a", "--export", "b"} << 2
                                           << "PellomarBrevantaLite: --backup and --export cannot be given "
                                              "together.";
        QTest::newRow("word beside a job") << QStringList{"--export", "out", "IGNORE"} << 2
                                           << "PellomarBrevantaLite: Unexpected argument 'IGNORE'.";
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
