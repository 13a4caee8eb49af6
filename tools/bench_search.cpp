// Times the main window's actions on a program directory made by make_bench_db: the order search as a
// user types in it (the first key after entering the field, then each further key, forward and back),
// and the re-read of the orders that follows a change (an edit, a new order, a restore). Prints one "name milliseconds" line each.
//   bench_search <program dir> [text]
#include "core/Fonts.h"
#include "app/uMain.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "orders/uClasses.h"
#include "orders/uOrderSearch.h"
#include "orders/uOrdersTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// One key as the user gives it, until the tree has drawn what it shows.
double timedKey(QLineEdit* edit, QTreeView* tree, int key, const QString& text)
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
    QTreeView* tree = window.OrdersTree()->treeBrevanta;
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

    // What follows a change made here, with an order in the middle of the list selected: an edit of
    // it and a new order read only themselves; a restore or another database reads everything.
    const auto timedRefresh = [&](const std::function<void()>& refresh) {
        QElapsedTimer refreshed;
        refreshed.start();
        refresh();
        QApplication::processEvents();
        tree->viewport()->repaint();
        return double(refreshed.nsecsElapsed()) / 1e6;
    };
    tree->setCurrentIndex(tree->model()->index(tree->model()->rowCount() / 2, 0));
    QApplication::processEvents();
    const TOrder* selected = window.CurrentOrder;
    double edited = 0, added = 0;
    if (selected) {
        const int id = selected->OrderID;
        const QString number = selected->CustomerOrderNo;
        const QString setNumber = QStringLiteral("update Brevanta set CustomerOrderNo = :n where OrderID = :o");
        Db::exec(setNumber, {{"n", QStringLiteral("PO-BENCH")}, {"o", id}});
        edited = timedRefresh([&] { window.RefreshOrders({id}); });
        const int order = AddOrder(QStringLiteral("PO-BENCH-NEW"), QStringLiteral("W-BENCH"), 1,
                                   selected->CustomerID, 0);
        added = timedRefresh([&] { window.RefreshOrders({order}); });
        // The database stays as made for the runs that follow.
        Db::exec(setNumber, {{"n", number}, {"o", id}});
        Db::exec(QStringLiteral("delete from Brevanta where OrderID = :o"), {{"o", order}});
    }
    const double reread = timedRefresh([&] { window.ReloadOrders(); });

    std::printf("search_first_key %.1f\n", first);
    std::printf("search_further_key_median %.1f\n", median(further));
    std::printf("search_further_key_max %.1f\n", *std::max_element(further.begin(), further.end()));
    std::printf("search_matches %d\n", shown);
    std::printf("reread_after_edit %.1f\n", edited);
    std::printf("reread_after_new_order %.1f\n", added);
    std::printf("reread_everything %.1f\n", reread);
    std::fflush(stdout);
    return 0;
}
