#include "TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>

#include "core/DateTimeUtils.h"
#include "core/Fonts.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"

#include <QDir>
#include <QtTest>

TempProgramDir::TempProgramDir() : m_previous(qgetenv("PELLOMAR_PROGRAM_DIR"))
{
    qputenv("PELLOMAR_PROGRAM_DIR", m_dir.path().toLocal8Bit());
}

TempProgramDir::~TempProgramDir()
{
    if (m_previous.isEmpty())
        qunsetenv("PELLOMAR_PROGRAM_DIR");
    else
        qputenv("PELLOMAR_PROGRAM_DIR", m_previous);
}

QString TempProgramDir::file(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

void InitTestEnvironment()
{
    LoadApplicationFonts();
    Regional::set(TRegional::english());
    MessageBoxHook::setCapture(true);
    MessageBoxHook::clear();
    // A weekly update check that falls due in a test stays on this machine (nothing listens there).
    if (!qEnvironmentVariableIsSet("PELLOMAR_UPDATE_BASE_URL"))
        qputenv("PELLOMAR_UPDATE_BASE_URL", "http://127.0.0.1:9");
}

TestDatabase::TestDatabase() : module(std::make_unique<TdmOrders>())
{
    if (!module->Connect())
        qFatal("test database could not be created in %s", qPrintable(dir.path()));
}

TestDatabase::~TestDatabase()
{
    module.reset();
}

#include "core/uMain.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>

MainWindowFixture::MainWindowFixture(const QByteArray& settingsText, bool installMarker)
{
    InitTestEnvironment();
    QFile::copy(QStringLiteral(PELLOMAR_SOURCE_DIR "/resources/Style.plm"), dir.file("Style.plm"));
    if (!settingsText.isEmpty()) {
        QFile ini(dir.file("PellomarBrevantaLite.ini"));
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(settingsText);
            // Registering the ACT! link at start is its own tests' business; elsewhere its
            // not-installed message would join every start.
            if (!settingsText.contains("RegisterAct="))
                ini.write("\r\n[Preferences]\r\nRegisterAct=0\r\n");
        }
    }
    if (installMarker) {
        QFile marker(dir.file("install.tmp"));
        if (marker.open(QIODevice::WriteOnly))
            marker.close();
    }
    m_modalCloser = new QTimer();
    m_modalCloser->setInterval(30);
    QObject::connect(m_modalCloser, &QTimer::timeout, [this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && (dialog->objectName() == "frmTutorial" || dialog->objectName() == "frmTipOfTheDay")) {
            closedModals << dialog->objectName();
            dialog->reject();
        }
    });
    m_modalCloser->start();
    window = std::make_unique<TfrmMainPellomarAlpha>();
    module = std::make_unique<TdmOrders>();
}

MainWindowFixture::~MainWindowFixture()
{
    delete m_modalCloser;
    window.reset();
    module.reset();
    qApp->setStyleSheet(QString());
}

bool MainWindowFixture::start()
{
    window->show();
    return QTest::qWaitFor([this] { return window->OrdersLoadedAtStart; }, 10000);
}

QVariant TRow::value(const QString& column) const
{
    const int index = m_record.indexOf(column);
    return index < 0 ? QVariant() : m_record.value(index);
}

QString TRow::text(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString("") : v.toString();
}

int TRow::integer(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0 : int(v.toLongLong());
}

double TRow::number(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool TRow::boolean(const QString& column) const
{
    const QVariant v = value(column);
    return !v.isNull() && v.toLongLong() != 0;
}

namespace Db {
QVector<TRow> select(const QString& sql, const TParams& params)
{
    QSqlQuery q = exec(sql, params);
    QVector<TRow> rows;
    while (q.next())
        rows.append(TRow(q.record()));
    if (q.lastError().isValid())
        throw DbError(q.lastError().text());
    return rows;
}
} // namespace Db
