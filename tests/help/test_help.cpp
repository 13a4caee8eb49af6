// The program's own help pages: F1 and the Help menu open them in the help window, every page the
// contents name is there, and closing the main window closes the help.
#include "TestSupport.h"
#include "app/uMain.h"
#include "core/uPellomarShow.h"
#include "help/uHelp.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>

namespace {

const QString SourceResources = QStringLiteral(PELLOMAR_TEST_SOURCE_DIR "/resources");

QStringList linksOf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList links;
    const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+)\""));
    for (auto it = href.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
        links << it.next().captured(1);
    return links;
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InitTestEnvironment();
        qputenv("PELLOMAR_SHARE_DIR", SourceResources.toUtf8());
    }
    void cleanup()
    {
        CloseHelpWindows();
        qputenv("PELLOMAR_SHARE_DIR", SourceResources.toUtf8());
    }

    // Every page a page links to is shipped, and every page has its heading.
    void pagesAreComplete()
    {
        const QDir help(SourceResources + "/help");
        QStringList pending{"index.html"}, seen;
        while (!pending.isEmpty()) {
            const QString page = pending.takeFirst();
            if (seen.contains(page))
                continue;
            seen << page;
            QVERIFY2(QFile::exists(help.filePath(page)), qPrintable(page));
            pending << linksOf(help.filePath(page));
        }
        for (const char* topic : {"getting-started.html", "entering-an-order.html", "process-chart.html",
                                  "email.html", "imports.html", "backups.html", "server.html"})
            QVERIFY2(seen.contains(QString::fromLatin1(topic)), topic);
        QCOMPARE(help.entryList({"*.html"}).size(), seen.size()); // no page left unreachable
    }

    // F1 opens the contents in the help window; a link leads on and Back returns; closing the main
    // window closes the help.
    void f1OpensTheHelpWindow()
    {
        TempProgramDir dir;
        MessageBoxHook::clear();
        auto* window = new TfrmMainPellomarAlpha();
        QAction* help = window->findChild<QAction*>("tbiHelp");
        QVERIFY(help);
        QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
        help->trigger();
        QVERIFY(MessageBoxHook::shown().isEmpty());
        auto* helpWindow = qobject_cast<THelpWindow*>(
            [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == "frmHelp" && w->isVisible())
                        return w;
                return static_cast<QWidget*>(nullptr);
            }());
        QVERIFY(helpWindow);
        QCOMPARE(helpWindow->browser->documentTitle(), QStringLiteral("Pellomar Brevanta Lite Help"));
        helpWindow->browser->setSource(QUrl("backups.html"));
        QCOMPARE(helpWindow->browser->documentTitle(), QStringLiteral("Backups and exports"));
        QVERIFY(helpWindow->browser->toPlainText().contains("--backup FILE"));
        QVERIFY(helpWindow->btnBack->isEnabled());
        helpWindow->btnBack->click();
        QCOMPARE(helpWindow->browser->documentTitle(), QStringLiteral("Pellomar Brevanta Lite Help"));
        // A second F1 reuses the one help window.
        help->trigger();
        int open = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            open += w->objectName() == "frmHelp" && w->isVisible();
        QCOMPARE(open, 1);
        QPointer<THelpWindow> watched(helpWindow);
        window->close();
        QTRY_VERIFY(!watched || !watched->isVisible());
        delete window;
    }

    // Without the pages the user is told where they belong, and no window opens.
    void missingPagesAreReported()
    {
        QTemporaryDir empty;
        qputenv("PELLOMAR_SHARE_DIR", empty.path().toUtf8());
        MessageBoxHook::clear();
        QVERIFY(!OpenHelp());
        QCOMPARE(MessageBoxHook::shown().size(), 1);
        QVERIFY(MessageBoxHook::shown().first().text.startsWith("The help pages could not be found."));
        QVERIFY(MessageBoxHook::shown().first().text.contains(QDir::toNativeSeparators(empty.path() + "/help")));
    }
};

QTEST_MAIN(TestHelp)
#include "test_help.moc"
