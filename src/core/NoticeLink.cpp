#include "core/NoticeLink.h"

#include "core/uDatabaseTarget.h"
#include "core/uOrders.h"

#include <QSocketNotifier>
#include <QSqlField>
#include <QThread>
#include <QTimer>
#include <libpq-fe.h>

namespace {
// The types as the driver gives them, so that rows read here read as its own do (the type numbers of
// the server's catalogue).
QMetaType typeOf(Oid type)
{
    switch (type) {
    case 16: // bool
        return QMetaType(QMetaType::Bool);
    case 20: // int8
        return QMetaType(QMetaType::LongLong);
    case 21: // int2
    case 23: // int4
    case 26: // oid
        return QMetaType(QMetaType::Int);
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return QMetaType(QMetaType::Double);
    default:
        return QMetaType(QMetaType::QString);
    }
}

QVariant valueOf(const PGresult* result, int row, int column, QMetaType type)
{
    if (PQgetisnull(result, row, column))
        return QVariant(type);
    const char* text = PQgetvalue(result, row, column);
    switch (type.id()) {
    case QMetaType::Bool:
        return QVariant(text[0] == 't');
    case QMetaType::LongLong:
        return QVariant(QByteArray::fromRawData(text, int(qstrlen(text))).toLongLong());
    case QMetaType::Int:
        return QVariant(QByteArray::fromRawData(text, int(qstrlen(text))).toInt());
    case QMetaType::Double: {
        const QByteArray number = QByteArray::fromRawData(text, int(qstrlen(text)));
        if (number == "NaN")
            return QVariant(qQNaN());
        if (number == "Infinity")
            return QVariant(qInf());
        if (number == "-Infinity")
            return QVariant(-qInf());
        return QVariant(number.toDouble());
    }
    default:
        return QVariant(QString::fromUtf8(text));
    }
}

// A result of the client library's, read as the driver's would be, cell by cell as it is asked for:
// nothing is copied before.
struct TResultRows : TKeptRows
{
    explicit TResultRows(PGresult* result) : result(result)
    {
        const int count = PQnfields(result);
        types.resize(count);
        for (int c = 0; c < count; ++c) {
            types[c] = typeOf(PQftype(result, c));
            columns.append(QSqlField(QString::fromUtf8(PQfname(result, c)), types[c]));
        }
        rows = PQntuples(result);
    }
    ~TResultRows() override { PQclear(result); }
    int size() const override { return rows; }
    QVariant value(int row, int column) const override
    {
        return column >= 0 && column < types.size() ? valueOf(result, row, column, types.at(column)) : QVariant();
    }
    PGresult* result;
    QVector<QMetaType> types;
    int rows = 0;
};

// The link as the driver's connection to the target is made: the same address, name, password and
// options (the link's security among them), written and quoted as the driver writes them, with the text
// in UTF-8.
PGconn* openLink(const TDatabaseTarget& target)
{
    const auto quoted = [](QString value) {
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    };
    QStringList info{QStringLiteral("host=") + quoted(target.Host),
                     QStringLiteral("port=") + quoted(QString::number(target.Port)),
                     QStringLiteral("dbname=") + quoted(target.Name)};
    if (!target.User.isEmpty())
        info << QStringLiteral("user=") + quoted(target.User);
    if (!target.Password.isEmpty())
        info << QStringLiteral("password=") + quoted(target.Password);
    info << DatabaseTargets::ConnectOptions(target).replace(QLatin1Char(';'), QLatin1Char(' '))
         << QStringLiteral("client_encoding=UTF8");
    PGconn* conn = PQconnectdb(info.join(QLatin1Char(' ')).toUtf8().constData());
    if (conn && PQstatus(conn) == CONNECTION_OK)
        return conn;
    PQfinish(conn);
    return nullptr;
}
} // namespace

TNoticeLink::TNoticeLink(const TDatabaseTarget& target, const QString& channel, const QVector<TRead>& reads)
{
    // Listening is committed before the reading starts, so that a change stored after the rows were
    // read is told; then the texts, each read to the end before the next.
    QString text = QStringLiteral("begin; listen \"%1\"; commit;\n").arg(channel);
    for (const TRead& read : reads)
        text += read.text + QStringLiteral(";\n");
    m_thread.reset(QThread::create([this, target, reads, sql = text.toUtf8()] {
        m_conn = openLink(target);
        if (m_conn && !PQsendQuery(m_conn, sql.constData())) {
            PQfinish(m_conn);
            m_conn = nullptr;
        }
        if (!m_conn)
            return;
        int at = -3; // the three results of listening come first
        int read = 0, part = 0;
        std::shared_ptr<TKeptRows> first, last;
        bool failed = false;
        while (PGresult* result = PQgetResult(m_conn)) {
            const ExecStatusType status = PQresultStatus(result);
            if (at < 0) {
                if (status != PGRES_COMMAND_OK)
                    failed = true;
                else if (at == -1)
                    m_listening = true;
            } else if (!failed && read < reads.size()) {
                if (status != PGRES_TUPLES_OK) {
                    failed = true;
                } else {
                    std::shared_ptr<TKeptRows> rows = std::make_shared<TResultRows>(std::exchange(result, nullptr));
                    if (part == 0)
                        first = rows;
                    else
                        last->next = rows;
                    last = rows;
                    if (++part == reads.at(read).results) {
                        m_rows.insert(reads.at(read).text, first);
                        part = 0;
                        ++read;
                    }
                }
            }
            PQclear(result);
            ++at;
        }
        if (!m_listening) {
            PQfinish(m_conn);
            m_conn = nullptr;
        }
    }));
    m_thread->start();
}

TNoticeLink::~TNoticeLink()
{
    if (m_thread)
        m_thread->wait();
    close();
}

bool TNoticeLink::Ready()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    return m_conn != nullptr;
}

QHash<QString, std::shared_ptr<const TKeptRows>> TNoticeLink::TakeRows()
{
    Ready();
    return std::exchange(m_rows, {});
}

void TNoticeLink::StartTelling()
{
    if (!Ready() || m_notifier)
        return;
    PQsetnonblocking(m_conn, 1);
    m_notifier = new QSocketNotifier(PQsocket(m_conn), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TNoticeLink::tell);
    // What came while the rows were read waits in the client library, where no socket tells of it.
    QTimer::singleShot(0, this, &TNoticeLink::tell);
}

void TNoticeLink::tell()
{
    if (!m_conn)
        return;
    if (!PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK) {
        close();
        emit lost();
        return;
    }
    while (PGnotify* notify = PQnotifies(m_conn)) {
        const QString payload = QString::fromUtf8(notify->extra);
        const int backend = notify->be_pid;
        PQfreemem(notify);
        emit notice(payload, backend);
        if (!m_conn)
            return;
    }
}

void TNoticeLink::close()
{
    // Later: the link may be closed while its notifier is telling.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    m_notifier = nullptr;
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}
