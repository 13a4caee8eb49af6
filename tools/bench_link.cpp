// Times three stores in the real main window as the user waits for them, each until the window shows
// the result: an edit of an order's basics, a stage ticked with a double-click, a new order (from the
// wizard's Finish: its summary is read before, as its last step shows). Meant for a
// server reached through tools/latency_proxy.py: the round trips of each are read from the proxy's
// count file. Prints one "name milliseconds round-trips" line each.
//   PELLOMAR_DATABASE=postgresql://... bench_link <program dir> <proxy count file>
#include "LampOrder.h"
#include "app/uMain.h"
#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "core/ImageView.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uOrderEdits.h"
#include "entry/uOrderStoring.h"
#include "entry/uOrderWizard.h"
#include "orders/uClasses.h"
#include "orders/uOrderLoading.h"
#include "orders/uOrdersTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <functional>

namespace {

QString g_countFile;

int turns()
{
    QFile f(g_countFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : -1;
}

void idle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The action until it returns (the window has drawn its result), and the round trips it made.
void timed(const char* name, const std::function<void()>& action)
{
    idle(300); // what an earlier action set off (the change notices) has settled
    const int before = turns();
    QElapsedTimer t;
    t.start();
    action();
    QApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    idle(30); // the proxy has counted the last statement sent
    std::printf("%s %.1f %d\n", name, ms, turns() - before);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_link <program dir> <proxy count file>\n");
        return 2;
    }
    qputenv("PELLOMAR_PROGRAM_DIR", QByteArray(argv[1]));
    g_countFile = QString::fromLocal8Bit(argv[2]);
    QApplication app(argc, argv);
    MessageBoxHook::setCapture(true);
    // The connections opened as the program opens them, with the link that listens.
    TdmOrders::OpenAhead(FirstLoadReads(TOrdersTree::SortClauseOf(0)));
    TfrmMainPellomarAlpha window(QStringList{});
    TdmOrders module;
    window.resize(1000, 700);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!window.OrdersLoadedAtStart && waited.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.OrdersLoadedAtStart || window.LoadedOrders.isEmpty()) {
        std::fprintf(stderr, "the orders did not load\n");
        return 1;
    }

    // An order with a stage still to tick that asks nothing when ticked.
    int orderID = 0, stage = -1;
    for (int i = int(window.LoadedOrders.size()) / 2; i < window.LoadedOrders.size() && stage < 0; ++i) {
        window.SelectOrder(window.LoadedOrders.at(i)->OrderID);
        QApplication::processEvents();
        if (!window.CurrentOrder || !window.OrderProgressChart)
            continue;
        const auto& stages = window.OrderProgressChart->Stages;
        for (int s = 0; s < stages.size(); ++s)
            if (!stages.at(s)->Completed && !stages.at(s)->EmailPrompt) {
                orderID = window.CurrentOrder->OrderID;
                stage = s;
                break;
            }
    }
    if (stage < 0) {
        std::fprintf(stderr, "no order with a stage to tick\n");
        return 1;
    }

    // A session's first statement on a table asks the server the table's name once: not timed.
    StoreOrderBasics(orderID, window.CurrentOrder->RowVersion, window.CurrentOrder->CustomerOrderNo,
                     window.CurrentOrder->InternalOrderNo, window.CurrentOrder->OrderDueDate);
    window.RefreshOrders({orderID});
    window.SelectOrder(orderID);

    timed("edit", [&] {
        const TOrder* o = window.CurrentOrder;
        StoreOrderBasics(orderID, o->RowVersion, o->CustomerOrderNo + QStringLiteral("-E"), o->InternalOrderNo,
                         o->OrderDueDate + 1);
        // What the Order Basics window does once stored.
        window.RefreshOrders({orderID});
        window.RefreshDetails();
        window.SelectOrder(orderID);
    });

    timed("tick", [&] {
        auto* view = window.findChild<TImage32View*>(QStringLiteral("imgOrderProgress"));
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier,
                           window.OrderProgressChart->Stages.at(stage)->BoxRect.toQRect().center());
    });
    if (!MessageBoxHook::lastText().isEmpty())
        std::fprintf(stderr, "tick: %s\n", qPrintable(MessageBoxHook::lastText()));

    // The order as the wizard holds it at its last step, whose summary is read as that step shows;
    // timed from Finish.
    TOrder order;
    FillLampOrder(order, QStringLiteral("Bench Customer"), QStringLiteral("Bench Ltd"), QStringLiteral("PO-BENCH"),
                  Now() + 14);
    QVector<TSummaryRow> customers, products;
    const TCompletionSummary summary = BuildNewOrderSummary(order, QStringLiteral("$"), customers, products);
    timed("new_order", [&] {
        TOrderNumbering numbering{QStringLiteral("W"), 1, 0};
        StoreNewOrder(order, summary, &numbering);
        ShowStoredNewOrder(window, order, summary);
    });
    return 0;
}
