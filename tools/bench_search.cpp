// Times the main window's actions on a program directory made by make_bench_db: the order search as a
// user types in it (the first key after entering the field, then each further key, forward and back),
// and the re-read of the orders that follows a change. Prints one "name milliseconds" line each.
//   bench_search <program dir> [text]
#include "core/Fonts.h"
#include "app/uMain.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uOrderSearch.h"
#include "orders/uOrdersTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

namespace {

// One key as the user gives it, until the tree has drawn what it shows.
double timedKey(QLineEdit* edit, QTreeWidget* tree, int key, const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &release);
    QApplication::processEvents();
    tree->viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_search <program dir> [text]\n");
        return 2;
    }
    qputenv("PELLOMAR_PROGRAM_DIR", QByteArray(argv[1]));
    QApplication app(argc, argv);
    LoadApplicationFonts();
    app.setFont(TahomaFont(8));
    QFile theme(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Style.plm"));
    if (theme.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(theme.readAll()));
    const QString text = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("holcomb");
    MessageBoxHook::setCapture(true);
    TfrmMainPellomarAlpha window(QStringList{});
    TdmOrders module;
    window.resize(1000, 700);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!window.OrdersLoadedAtStart && waited.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.OrdersLoadedAtStart) {
        std::fprintf(stderr, "the orders did not load\n");
        return 1;
    }
    // A user's first key comes a moment after the window shows its orders; the window is idle until then.
    waited.restart();
    while (waited.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTreeWidget* tree = window.OrdersTree()->treeBrevanta;
    QLineEdit* edit = window.OrdersTree()->Search()->edit();

    // The first key includes coming to the field, as a click or Ctrl+F does just before it.
    QElapsedTimer timer;
    timer.start();
    edit->setFocus(Qt::ShortcutFocusReason);
    QApplication::processEvents();
    const double first = double(timer.nsecsElapsed()) / 1e6 +
                         timedKey(edit, tree, Qt::Key_A + (text[0].toLower().unicode() - 'a'), text.left(1));
    QVector<double> further;
    for (int i = 1; i < text.size(); ++i)
        further << timedKey(edit, tree, Qt::Key_A + (text[i].toLower().unicode() - 'a'), text.mid(i, 1));
    const int shown = window.OrdersTree()->Search()->Shown();
    for (int i = 1; i < text.size(); ++i)
        further << timedKey(edit, tree, Qt::Key_Backspace, QString());
    const double last = timedKey(edit, tree, Qt::Key_Backspace, QString());
    further << last;

    timer.restart();
    window.ReloadOrders();
    QApplication::processEvents();
    tree->viewport()->repaint();
    const double reread = double(timer.nsecsElapsed()) / 1e6;

    std::printf("search_first_key %.1f\n", first);
    std::printf("search_further_key_median %.1f\n", median(further));
    std::printf("search_further_key_max %.1f\n", *std::max_element(further.begin(), further.end()));
    std::printf("search_matches %d\n", shown);
    std::printf("reread_after_change %.1f\n", reread);
    std::fflush(stdout);
    return 0;
}
