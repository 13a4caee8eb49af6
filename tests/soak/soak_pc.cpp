// One PC of `make soak` (scripts/soak.sh): the real main window, offscreen, in a program directory of
// its own on the server PELLOMAR_DATABASE names, doing a bounded random mix of the program's own stores
// until a given time. Every outcome goes to a log that the script checks against the server:
//   made/seen MARKER MS        a marker (an internal order number) stored / first shown in this window;
//                              a new order's marker is the internal number the database handed out
//   ok KIND ORDER ...          a store the user was told was saved (with the order's version stored)
//   collision KIND ORDER MARKER SENTENCE, away KIND ORDER, error KIND ORDER TEXT
//   back                       the connection was made again after the server was away
//   loaded MS                  the window has loaded the orders at its start
// At the check time it writes its window's orders (LOG.view) and the server's (LOG.server).
#include "LampOrder.h"
#include "TestSupport.h"

#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "app/uMain.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uOrderEdits.h"
#include "entry/uOrderStoring.h"
#include "orders/uClasses.h"
#include "orders/uOrderRecords.h"
#include "orders/uOrdersTree.h"
#include "orders/uOrderLoading.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <random>

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// An order's columns as both the window and the server have them, one line.
QString describe(const TOrder& o)
{
    QStringList items;
    for (const TOrderItem* item : o.Items)
        items << QString::number(item->Quantity);
    return QStringList{QString::number(o.OrderID),
                       o.CustomerOrderNo,
                       o.InternalOrderNo,
                       QString::number(o.OrderDueDate, 'f', 6),
                       QString::number(o.OrderCompleted),
                       QString::number(o.OrderInvoiced),
                       QString::number(o.OrderPaid),
                       items.join(','),
                       QString::number(o.RowVersion)}
        .join('|');
}

bool writeOrders(const QString& file, const QList<TOrder*>& orders)
{
    QStringList lines;
    for (const TOrder* o : orders)
        lines << describe(*o);
    lines.sort();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    out.write((lines.join('\n') + '\n').toUtf8());
    return true;
}

class TSoakPc : public QObject
{
public:
    TSoakPc(TfrmMainPellomarAlpha& w, int pc, const QString& log, qint64 until, qint64 checkAt)
        : m(w), m_pc(pc), m_logName(log), m_log(log), m_until(until), m_checkAt(checkAt), m_rng(pc * 7919 + 17)
    {
        m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        write(QStringLiteral("loaded %1").arg(nowMs()));
        connect(dmOrders, &TdmOrders::serverBack, this, [this] { write(QStringLiteral("back")); });
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, &TSoakPc::look);
        watch->start(20);
        QTimer::singleShot(pause(), this, &TSoakPc::step);
    }

private:
    void write(const QString& line)
    {
        m_log.write((line + '\n').toUtf8());
        m_log.flush();
    }
    int pause() { return std::uniform_int_distribution<int>(150, 500)(m_rng); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    QString marker() { return QStringLiteral("P%1-%2").arg(m_pc).arg(++m_seq); }

    // Which markers this window shows, as the user would see a change arrive.
    void look()
    {
        for (const TOrder* o : m.LoadedOrders)
            if (!m_seen.contains(o->InternalOrderNo)) {
                m_seen.insert(o->InternalOrderNo);
                write(QStringLiteral("seen %1 %2").arg(o->InternalOrderNo).arg(nowMs()));
            }
    }

    void step()
    {
        if (nowMs() >= m_until) {
            QTimer::singleShot(int(qMax<qint64>(0, m_checkAt - nowMs())), this, &TSoakPc::check);
            return;
        }
        const QList<TOrder*>& orders = m.LoadedOrders;
        const int dice = pick(100);
        if (orders.isEmpty() || dice < 18 || (dice < 25 && orders.size() < 8)) {
            act(QStringLiteral("new"), 0, [this] { return storeNew(); });
            return;
        }
        // Another PC may change or delete it while this one "types": the store then meets it.
        const TOrder* o = orders.at(pick(int(orders.size())));
        const int id = o->OrderID, version = o->RowVersion;
        const QString customerNo = o->CustomerOrderNo;
        const TDateTime due = o->OrderDueDate;
        const int typing = pick(700);
        if (dice < 40) {
            QTimer::singleShot(typing, this, [=] {
                const QString mark = marker();
                act(QStringLiteral("basics"), id, [=] {
                    const int stored = StoreOrderBasics(id, version, customerNo, mark, due);
                    write(QStringLiteral("made %1 %2").arg(mark).arg(nowMs()));
                    return QStringLiteral("%1 %2").arg(stored).arg(mark);
                }, mark);
            });
        } else if (dice < 52) {
            QTimer::singleShot(typing, this, [=] {
                act(QStringLiteral("items"), id, [=] {
                    TOrder order;
                    if (!ReadOrderByID(id, &order))
                        throw TCollision::OrderDeleted();
                    order.RowVersion = version; // as the window read it
                    const int quantity = 1 + pick(9);
                    order.Items.first()->Quantity = quantity;
                    return QStringLiteral("%1 %2").arg(StoreOrderedItems(order, {})).arg(quantity);
                });
            });
        } else if (dice < 70) {
            act(QStringLiteral("tick"), id, [=] { return tick(id); });
        } else if (dice < 84) {
            act(QStringLiteral("memo"), id, [=] {
                Db::Transaction transaction;
                Db::LockOrder(id);
                const int task = Db::insert(QStringLiteral("Tasks"), {{"OrderID", id},
                                                                      {"TaskShort", marker()},
                                                                      {"TaskLong", QString("")},
                                                                      {"Completed", false},
                                                                      {"CreatedDate", Now()}});
                transaction.commit();
                return QString::number(task);
            });
        } else if (dice < 94) {
            act(QStringLiteral("invoice"), id, [=] {
                Db::Transaction transaction;
                Db::LockOrder(id);
                TOrder order;
                if (!ReadOrderByID(id, &order))
                    throw TCollision::OrderDeleted();
                order.OrderInvoiced = true;
                order.OrderInvoicedDate = Now();
                const int stored = StoreOrderInformation(order, TOrderFlags::Invoicing);
                transaction.commit();
                return QString::number(stored);
            });
        } else if (m_mine.contains(id)) {
            removeOwn(id);
        } else {
            QTimer::singleShot(pause(), this, &TSoakPc::step);
        }
    }

    QString storeNew()
    {
        TOrder order;
        const QString name = QStringLiteral("Customer %1").arg(QChar('A' + pick(5)));
        const QString customerOrderNo = QStringLiteral("C") + marker();
        FillLampOrder(order, name, QStringLiteral("Soak Ltd"), customerOrderNo, Now() + 5 + pick(30));
        QVector<TSummaryRow> customers, products;
        // The number the wizard proposes, handed out by the store as every PC's wizard does.
        TOrderNumbering numbering{QStringLiteral("W"), 1, 0};
        StoreNewOrder(order, BuildNewOrderSummary(order, QStringLiteral("$"), customers, products),
                      &numbering);
        const QString mark = order.InternalOrderNo;
        write(QStringLiteral("made %1 %2").arg(mark).arg(nowMs()));
        m_mine.insert(order.OrderID);
        m_stored = order.OrderID;
        return QStringLiteral("%1 %2").arg(order.OrderID).arg(mark);
    }

    // Ticks the first open stage of the order's chart, as a double-click stores it.
    QString tick(int id)
    {
        TOrder order;
        if (!ReadOrderByID(id, &order))
            throw TCollision::OrderDeleted();
        TGraphicalStateChart& chart = *order.Chart();
        chart.LoadFromStates(order.MasterStatesID, order.OrderDueDate);
        const QVector<TGraphicalStateChart::TProgress> shown = chart.Progress();
        int stage = 0;
        while (stage < chart.Stages.size() && chart.Stages.at(stage)->Completed)
            ++stage;
        if (stage == chart.Stages.size())
            return QStringLiteral("-");
        chart.Stages.at(stage)->Completed = true;
        chart.Stages.at(stage)->CompletedDate = Now();
        order.OrderCompleted = chart.AllCompleted();
        order.OrderCompletionDate = Now();
        // Another PC's tick since the read: the window shows the stored chart and says the order changed.
        if (!StoreTicksAndCompletion(order, chart, {stage}, shown))
            throw TCollision::OrderChanged();
        return QStringLiteral("%1 %2").arg(stage + 1).arg(order.RowVersion);
    }

    void removeOwn(int id)
    {
        MessageBoxHook::clear();
        QList<TOrder*> list{new TOrder()};
        bool read = false;
        try {
            read = ReadOrderByID(id, list.first());
        } catch (const DbError&) {
        }
        if (!read) {
            FreeAllItems(list);
            QTimer::singleShot(pause(), this, &TSoakPc::step);
            return;
        }
        const bool deleted = DeleteOrder(list.first(), list);
        FreeAllItems(list);
        const QString told = MessageBoxHook::lastText();
        if (deleted && told.isEmpty()) {
            write(QStringLiteral("ok delete %1").arg(id));
            m_mine.remove(id);
            m.ReloadOrders();
        } else if (told == TServerAway::Sentence()) {
            write(QStringLiteral("away delete %1").arg(id));
        } else {
            write(QStringLiteral("error delete %1 %2").arg(id).arg(told));
        }
        QTimer::singleShot(pause(), this, &TSoakPc::step);
    }

    // Runs one store and logs what the user would have been told.
    void act(const QString& kind, int id, const std::function<QString()>& store, const QString& mark = "-")
    {
        try {
            m_stored = id;
            const QString detail = store();
            write(QStringLiteral("ok %1 %2 %3").arg(kind).arg(id).arg(detail).trimmed());
            // As the program's windows do after a store: the order stored is read again, the others
            // come with the server's change notices.
            m.RefreshOrders({m_stored});
        } catch (const TCollision& e) {
            write(QStringLiteral("collision %1 %2 %3 %4").arg(kind).arg(id).arg(mark, e.UserMessage()));
        } catch (const TServerAway&) {
            write(QStringLiteral("away %1 %2").arg(kind).arg(id));
        } catch (const DbError& e) {
            write(QStringLiteral("error %1 %2 %3").arg(kind).arg(id).arg(QString::fromUtf8(e.what()).simplified()));
        }
        QTimer::singleShot(pause(), this, &TSoakPc::step);
    }

    void check()
    {
        // What the window shows by now, against what the server has.
        look();
        bool ok = writeOrders(m_logName + ".view", m.LoadedOrders);
        QList<TOrder*> stored;
        try {
            LoadAllOrders(stored, m.CurrentSortClause());
            ok = writeOrders(m_logName + ".server", stored) && ok;
        } catch (const DbError& e) {
            write(QStringLiteral("error check 0 %1").arg(QString::fromUtf8(e.what())));
            ok = false;
        }
        FreeAllItems(stored);
        write(QStringLiteral("done"));
        QCoreApplication::exit(ok ? 0 : 1);
    }

    TfrmMainPellomarAlpha& m;
    int m_pc;
    QString m_logName;
    QFile m_log;
    qint64 m_until, m_checkAt;
    std::mt19937 m_rng;
    int m_seq = 0;
    QSet<QString> m_seen;
    QSet<int> m_mine;
    int m_stored = 0; // the order the running store wrote
};

} // namespace

// soak_pc PC LOG UNTIL_MS CHECK_AT_MS
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: soak_pc PC LOG UNTIL_MS CHECK_AT_MS\n");
        return 2;
    }
    MainWindowFixture f("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n");
    // Opened as the program opens them: the first load read on the link that then listens.
    TdmOrders::OpenAhead(FirstLoadReads(TOrdersTree::SortClauseOf(0)));
    if (!f.start() || !f.module->Target().server()) {
        std::fprintf(stderr, "soak_pc: the window did not start on the server\n");
        return 2;
    }
    TSoakPc pc(*f.window, args.at(1).toInt(), args.at(2), args.at(3).toLongLong(), args.at(4).toLongLong());
    return app.exec();
}
