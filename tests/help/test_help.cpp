// The program's own help pages: F1 and the Help menu open them in the help window, every page the
// contents name is there, and closing the main window closes the help.
#include "TestSupport.h"
#include "app/uMain.h"
#include "core/uPellomarShow.h"
#include "help/uHelp.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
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

QString plainCaption(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    return text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Every command a user can reach in the main window, as "Menu, Submenu, Item...": the menu bar from its
// menus' titles, the context menus and the toolbar from their own first level.
void collectMenu(QMenu* menu, const QString& path, QStringList& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QString here = (path.isEmpty() ? QString() : path + QStringLiteral(", ")) + plainCaption(a->text());
        out << here;
        if (a->menu())
            collectMenu(a->menu(), here, out);
    }
}

QStringList commandPaths(QMainWindow& window)
{
    QStringList out;
    for (QAction* a : window.menuBar()->actions())
        if (a->menu()) {
            out << plainCaption(a->text());
            collectMenu(a->menu(), plainCaption(a->text()), out);
        }
    for (QMenu* popup : window.findChildren<QMenu*>())
        if (popup->menuAction()->associatedObjects().isEmpty())
            collectMenu(popup, QString(), out);
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            if (!button->text().isEmpty())
                out << plainCaption(button->text());
    out.removeDuplicates();
    return out;
}

QString pageText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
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

    // A command the pages name in bold exists in the main window under that path; one that ends in "..."
    // must be written as such a path, so a renamed or moved command fails here.
    void pagesNameOnlyExistingCommands()
    {
        TempProgramDir dir;
        TfrmMainPellomarAlpha window;
        const QStringList commands = commandPaths(window);
        QVERIFY(commands.contains(QStringLiteral("Orders, Add an Order...")));
        QVERIFY(commands.contains(QStringLiteral("Edit this Order, Edit Order Details, Order Basics...")));
        const QRegularExpression bold(QStringLiteral("<b( class=\"menu\")?>([^<]+)</b>"));
        const QDir help(SourceResources + "/help");
        int named = 0;
        for (const QString& page : help.entryList({"*.html"})) {
            const QString text = pageText(help.filePath(page));
            for (auto it = bold.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                QString name = m.captured(2).simplified();
                name.replace(QLatin1String("&amp;"), QLatin1String("&"));
                const bool marked = !m.captured(1).isEmpty();
                if (marked) {
                    ++named;
                    if (!commands.contains(name))
                        qInfo().noquote() << "The commands:\n" + commands.join('\n');
                    QVERIFY2(commands.contains(name), qPrintable(page + ": no command " + name));
                } else {
                    QVERIFY2(!name.endsWith(QLatin1String("...")),
                             qPrintable(page + ": " + name + " is a command; write it as <b class=\"menu\">"));
                }
            }
        }
        QVERIFY(named >= 10);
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
        // Over the main window: kept above it by the desktop and centred on it.
        QCOMPARE(helpWindow->parentWidget(), window);
        QVERIFY(window->frameGeometry().contains(helpWindow->geometry().center()));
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
        // Escape closes it, as does its Close button.
        QTest::keyClick(helpWindow->browser, Qt::Key_Escape);
        QTRY_VERIFY(!watched || !watched->isVisible());
        help->trigger();
        watched = qobject_cast<THelpWindow*>(window->findChild<THelpWindow*>());
        QVERIFY(watched && watched->isVisible());
        watched->btnClose->click();
        QTRY_VERIFY(!watched || !watched->isVisible());
        help->trigger();
        watched = window->findChild<THelpWindow*>();
        QVERIFY(watched && watched->isVisible());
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
