/*
 * Lets the user choose where the orders are kept, a local file or a PostgreSQL server, and moves
 * the open database between them. The dialog collects and checks a TDatabaseTarget. Switch,
 * MoveToServer and BackToServer open it through connectTo, which restores the previous target when
 * the new one fails. When a chosen server cannot be reached at start, the file is used for the
 * session and markFallback saves a baseline of it. Once the server is open again,
 * offerFallbackCopy lists what changed in the file since then and, if the user agrees, copies it
 * and forgets the baseline. InstallDatabaseCommands puts these commands on the Database menu.
 */
#include "setup/uDatabaseSettings.h"

#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/OrderHost.h"
#include "core/Settings.h"
#include "core/uDatabaseTarget.h"
#include "core/uPellomarShow.h"
#include "setup/uDatabaseStatus.h"
#include "transfer/uDatabaseCopy.h"
#include "transfer/uFallbackCopy.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QUuid>
#include <optional>

using DialogKit::place;

namespace {

// Trims, keeps the text up to the first line break, then trims again, so "\n  timeout\nmore" gives
// "timeout". Empty or blank text gives "no answer".
QString firstLine(const QString& text)
{
    const QString line = text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.isEmpty() ? QStringLiteral("no answer") : line;
}

// Shows progress of a long copy on the main window's loading panel.
class TBusyPanel
{
public:
    // Shows the panel with a range of 100 and a wait cursor. It then processes pending events
    // without user input, so both appear before the long work blocks the event loop.
    TBusyPanel(TOrderHost& window, const QString& caption) : m_window(window)
    {
        m_window.ShowBusy(caption, 100);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Runs on every exit from the scope, including an exception, so the one override cursor set
    // above is always taken off and the panel hidden.
    ~TBusyPanel()
    {
        QApplication::restoreOverrideCursor();
        m_window.HideBusy();
    }
    DatabaseCopy::TProgress progress()
    {
        // The callback captures this, so it must not be called after the panel is gone.
        return [this](int done, int total) {
            // Converts to a percentage, widened to 64 bits so done * 100 cannot overflow: 3 of 8
            // gives 37. A total of 0 shows 100.
            m_window.SetBusyProgress(total > 0 ? int(qint64(done) * 100 / total) : 100, 100);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }

private:
    TOrderHost& m_window;
};

} // namespace

TfrmDatabase::TfrmDatabase(const TDatabaseTarget& current, bool serverOnly, TDatabaseTarget* chosen,
                           QWidget* parent)
    : QDialog(parent), m_chosen(chosen)
{
    setObjectName(QStringLiteral("frmDatabase"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Database"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setFixedSize(470, 442);
    setFont(TahomaFont(8));

    // x is the left edge of the field column and w its width; every field and frame below is
    // placed from them.
    const int x = 150, w = 290;
    QImage background = DialogKit::Background(size(), serverOnly ? QStringLiteral("Move to a Server")
                                                                 : QStringLiteral("Database"));
    {
        QPainter p(&background);
        p.setRenderHint(QPainter::TextAntialiasing);
        DialogKit::Note(p, {28, 50, 414, 42},
                        serverOnly ? QStringLiteral("The orders, customers and products of this computer are copied "
                                                    "to an empty database on the server; this computer then "
                                                    "works on the server. The file stays as it is.")
                                   : QStringLiteral("Keep the orders in a file on this computer, or on a PostgreSQL "
                                                    "server that the computers of your office share."));
        // Seven painted labels 30 pixels apart from y 161. Only the first five rows get a painted
        // frame; the port frame is 62 wide, and the certificate frame leaves room for Browse.
        const char* labels[] = {"Server:", "Port:", "Database:", "User:", "Password:", "Link:", "Authority:"};
        for (int i = 0; i < 7; ++i)
            DialogKit::Label(p, 46, 161 + i * 30, QString::fromLatin1(labels[i]));
        for (int i = 0; i < 5; ++i)
            DialogKit::FieldFrame(p, {x + 4, 159 + i * 30, i == 1 ? 62 : w - 8, 18});
        DialogKit::FieldFrame(p, {x + 4, 339, w - 90, 18});
    }
    // The painted picture covers the whole dialog. The widgets placed after it are its later
    // siblings, so they sit on top of it.
    auto* picture = place<QLabel>(this, "imgMain", {0, 0, width(), height()});
    picture->setPixmap(QPixmap::fromImage(background));

    rbLocalFile = place<QRadioButton>(this, "rbLocalFile", QStringLiteral("On this computer (the orders file)"),
                                      {28, 98, 400, 20});
    rbServer = place<QRadioButton>(this, "rbServer", QStringLiteral("On a PostgreSQL server shared by several computers"),
                                   {28, 122, 400, 20});
    rbLocalFile->setVisible(!serverOnly);
    rbServer->setVisible(!serverOnly);
    (current.server() || serverOnly ? rbServer : rbLocalFile)->setChecked(true);
    edHost = DialogKit::Field(this, "edHost", {x + 4, 159, w - 8, 18});
    edPort = DialogKit::Field(this, "edPort", {x + 4, 189, 62, 18}, 5);
    edDatabaseName = DialogKit::Field(this, "edDatabaseName", {x + 4, 219, w - 8, 18}, 63);
    edUser = DialogKit::Field(this, "edUser", {x + 4, 249, w - 8, 18}, 63);
    edPassword = DialogKit::Field(this, "edPassword", {x + 4, 279, w - 8, 18});
    edPassword->setEchoMode(QLineEdit::Password);
    edHost->setText(current.Host);
    edPort->setText(QString::number(current.Port));
    edDatabaseName->setText(current.Name);
    edUser->setText(current.User);
    edPassword->setText(current.Password);
    cboLink = place<QComboBox>(this, "cboLink", {x + 4, 307, w - 8, 22});
    cboLink->addItem(QStringLiteral("Encrypted when the server offers it (the default)"));
    cboLink->addItem(QStringLiteral("Encrypted"));
    cboLink->addItem(QStringLiteral("Encrypted and the server verified"));
    // The combo's index is the TDbLink value, and Target casts it back the same way. The three
    // items above must stay in the same order as that enum.
    cboLink->setCurrentIndex(int(current.Link));
    cboLink->setToolTip(QStringLiteral("Verified: the server must show a certificate for its name, issued by "
                                       "the certificate authority below."));
    edCaFile = DialogKit::Field(this, "edCaFile", {x + 4, 339, w - 90, 18}, 1024);
    edCaFile->setText(current.CaFile);
    edCaFile->setToolTip(QStringLiteral("The certificate authority file (.crt or .pem) that issued the server's "
                                        "certificate."));
    btnCaFile = place<QPushButton>(this, "btnCaFile", QStringLiteral("Browse..."), {x + w - 80, 336, 80, 25});
    // The labels are painted, not widgets, so each field gets its name here instead.
    const std::pair<QWidget*, const char*> names[] = {
        {edHost, "Server"}, {edPort, "Port"}, {edDatabaseName, "Database"}, {edUser, "User"},
        {edPassword, "Password"}, {cboLink, "How the link to the server is secured"},
        {edCaFile, "Certificate authority file"}, {btnCaFile, "Browse for the certificate authority file"}};
    for (const auto& [widget, name] : names)
        widget->setAccessibleName(QString::fromLatin1(name));
    lblTestResult = place<QLabel>(this, "lblTestResult", {28, 365, 414, 40}); // three lines
    lblTestResult->setWordWrap(true);
    lblTestResult->setFont(TahomaFont(8));
    btnTest = place<QPushButton>(this, "btnTest", QStringLiteral("Test"), {28, 408, 75, 25});
    btnSave = place<QPushButton>(this, "btnSave", serverOnly ? QStringLiteral("Move") : QStringLiteral("Save"),
                                 {286, 408, 75, 25});
    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), {367, 408, 75, 25});
    btnSave->setDefault(true);
    connect(rbServer, &QRadioButton::toggled, this, [this] { enableServerFields(); });
    connect(cboLink, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { enableServerFields(); });
    connect(btnCaFile, &QPushButton::clicked, this, [this] { chooseCaFile(); });
    connect(btnTest, &QPushButton::clicked, this, [this] { onTest(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { onSave(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the first enabled state to match the radio button and link chosen from the current
    // target.
    enableServerFields();
}

TDatabaseTarget TfrmDatabase::Target() const
{
    TDatabaseTarget target;
    target.Engine = rbServer->isChecked() ? TDbEngine::PostgreSQL : TDbEngine::SQLite;
    target.Host = edHost->text().trimmed();
    // A port that is not a number from 1 to 65535 becomes 0, which onSave rejects.
    target.Port = DatabaseChoice::PortOf(edPort->text());
    target.Name = edDatabaseName->text().trimmed();
    target.User = edUser->text().trimmed();
    // The password is the only field not trimmed, so spaces at its ends stay.
    target.Password = edPassword->text();
    target.Link = TDbLink(cboLink->currentIndex());
    target.CaFile = edCaFile->text().trimmed();
    return target;
}

void TfrmDatabase::enableServerFields()
{
    // The server fields and Test are usable only while the server is chosen.
    for (QWidget* field : {static_cast<QWidget*>(edHost), static_cast<QWidget*>(edPort),
                           static_cast<QWidget*>(edDatabaseName), static_cast<QWidget*>(edUser),
                           static_cast<QWidget*>(edPassword), static_cast<QWidget*>(cboLink),
                           static_cast<QWidget*>(btnTest)})
        field->setEnabled(rbServer->isChecked());
    // The certificate authority matters only for a verified link to a server.
    const bool verified = rbServer->isChecked() && cboLink->currentIndex() == int(TDbLink::Verified);
    edCaFile->setEnabled(verified);
    btnCaFile->setEnabled(verified);
    // Any change of choice clears the last test result, because it may no longer fit the fields.
    lblTestResult->clear();
}

void TfrmDatabase::chooseCaFile()
{
    // The file browser starts in the folder of the file already entered, or in the dialog's
    // default folder when none is entered.
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Choose the Certificate Authority of the Server"),
        edCaFile->text().trimmed().isEmpty() ? QString() : QFileInfo(edCaFile->text().trimmed()).path(),
        QStringLiteral("Certificates (*.crt *.pem *.cer);;All files (*)"));
    if (!file.isEmpty())
        edCaFile->setText(file);
}

void TfrmDatabase::onTest()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The test blocks until the server answers or fails, so the wait cursor covers it.
    lblTestResult->setText(DatabaseChoice::TestConnection(Target()));
    QApplication::restoreOverrideCursor();
}

void TfrmDatabase::onSave()
{
    const TDatabaseTarget target = Target();
    // Only a server target is checked; the file choice is accepted as it is. The first missing
    // field in this order is named, so a blank host is reported before a bad port.
    if (target.server()) {
        QString missing;
        if (target.Host.isEmpty())
            missing = QStringLiteral("the server's name or address");
        else if (target.Port == 0)
            missing = QStringLiteral("a port from 1 to 65535");
        else if (target.Name.isEmpty())
            missing = QStringLiteral("the name of the database");
        else if (target.User.isEmpty())
            missing = QStringLiteral("the user name");
        if (!missing.isEmpty()) {
            ShowPlainMessage(QStringLiteral("Please enter ") + missing + QStringLiteral("."));
            return;
        }
        const QString linkProblem = DatabaseTargets::LinkProblem(target);
        if (!linkProblem.isEmpty()) {
            ShowPlainMessage(linkProblem);
            return;
        }
    }
    // The caller's target is written only when the dialog is accepted.
    if (m_chosen)
        *m_chosen = target;
    accept();
}

namespace DatabaseChoice {

int PortOf(const QString& text)
{
    bool ok = false;
    // " 5432 " gives 5432; "0", "70000" and "abc" all give 0, the value for an invalid port.
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

QString TestConnection(const TDatabaseTarget& target)
{
    if (!target.server())
        return QStringLiteral("The orders file on this computer needs no test.");
    // A new, unique connection name keeps the test apart from the connection the program uses; the
    // connection is removed again below.
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error, answer;
    if (TdmOrders::Open(target, name, &error)) {
        {
            QSqlQuery q(QSqlDatabase::database(name, false));
            // Asks for the server version and whether this session's own link is encrypted. When
            // pg_stat_ssl has no row for it, coalesce gives false.
            if (q.exec(QStringLiteral("select current_setting('server_version'), coalesce((select ssl from "
                                      "pg_stat_ssl where pid = pg_backend_pid()), false)")) &&
                q.next()) {
                const bool encrypted = q.value(1).toBool();
                // Only the first word of the version text is shown.
                answer = QStringLiteral("Connected: PostgreSQL %1 answers for %2 over %3.")
                             .arg(q.value(0).toString().section(QLatin1Char(' '), 0, 0), target.describe(),
                                  !encrypted ? QStringLiteral("a link that is not encrypted")
                                  : target.Link == TDbLink::Verified
                                      ? QStringLiteral("an encrypted link, its certificate verified")
                                      : QStringLiteral("an encrypted link"));
            }
            QSqlDatabase::database(name, false).close();
        }
        QSqlDatabase::removeDatabase(name);
        // If the query fails, a plain "Connected to ..." is still reported, because the connection
        // itself opened.
        return answer.isEmpty() ? QStringLiteral("Connected to %1.").arg(target.describe()) : answer;
    }
    return QStringLiteral("Could not connect to %1: %2").arg(target.describe(), firstLine(error));
}

namespace {
// Opens the target in place of the database in use; on failure the previous one stays, with the reason
// shown.
bool connectTo(const TDatabaseTarget& target)
{
    // Both the target in use and the chosen one are saved, and both are put back if the new target
    // fails.
    const TDatabaseTarget previous = dmOrders->Target();
    const TDatabaseTarget previousChoice = dmOrders->Chosen();
    dmOrders->SetTarget(target);
    if (dmOrders->Connect())
        return true;
    // The reason is read before the previous target is reconnected, so the message is about the
    // new target.
    const QString reason = firstLine(dmOrders->LastError());
    dmOrders->SetTarget(previous);
    dmOrders->SetChosen(previousChoice);
    dmOrders->Connect();
    ShowMessageBox(QStringLiteral("Pellomar Brevanta Lite could not open %1: %2\r\n\r\nThe database in use "
                                  "has not changed.")
                       .arg(target.describe(), reason),
                   mtError, mbOK);
    return false;
}
// The file taken for the session while a server is chosen: its rows are marked, so that what is
// entered meanwhile can be offered to the server later. Marks of an earlier such session that were not
// offered yet stay: what was entered since then is still to go.
void markFallback(const TDatabaseTarget& server)
{
    if (QFileInfo::exists(FallbackCopy::BaselineFile()))
        return;
    QString error;
    try {
        // The baseline is taken from the database open now, the file, and labelled with the
        // server's describe() text. offerFallbackCopy acts on it only when that label matches the
        // server it reopens.
        if (FallbackCopy::SaveBaseline(FallbackCopy::TakeBaseline(Db::database(), server.describe()), &error))
            return;
    } catch (const DbError& e) {
        LogDbError(e);
        error = QString::fromUtf8(e.what());
    }
    ShowMessageBox(
        QStringLiteral("Pellomar Brevanta Lite could not note the state of the orders file (%1), so "
                       "what is entered now cannot be offered to the server later.")
            .arg(firstLine(error)),
        mtWarning, mbOK);
}

// Once the server answers again: what was entered on the file while it did not is listed and, when the
// user agrees, copied to it. The connection in use is the server's.
void offerFallbackCopy(const TDatabaseTarget& server, TOrderHost* window)
{
    QString error;
    const std::optional<FallbackCopy::TBaseline> baseline = FallbackCopy::LoadBaseline(&error);
    // No baseline and no error means nothing was recorded, so there is nothing to offer. A
    // baseline that cannot be read is reported and then forgotten, so it is not tried again.
    if (!baseline) {
        if (!error.isEmpty()) {
            ShowMessageBox(
                QStringLiteral("What was entered on this computer while the server did not answer cannot "
                               "be listed: %1\r\n\r\nIt stays in the orders file of this computer.")
                    .arg(firstLine(error)),
                mtWarning, mbOK);
            FallbackCopy::ForgetBaseline();
        }
        return;
    }
    // A baseline taken for another server is left alone until that server is reopened.
    if (baseline->server != server.describe())
        return;
    const QString name = server.describe();
    // On every failure the baseline is kept, so the offer comes back the next time the server is
    // opened.
    const auto failed = [&name](const DbError& e, const QString& what) {
        LogDbError(e);
        ShowMessageBox(
            QStringLiteral("%1: %2\r\n\r\nWhat was entered on this computer while %3 did not answer "
                           "stays in its orders file; you are asked again the next time the server is "
                           "opened.")
                .arg(what, firstLine(QString::fromUtf8(e.what())), name),
            mtError, mbOK);
    };
    FallbackCopy::TChanges changes;
    try {
        // A default TDatabaseTarget is the file. It gets its own connection, because the one in
        // use is the server's.
        DatabaseCopy::TScopedConnection file(TDatabaseTarget(), &error);
        if (!file.open())
            throw DbError(error);
        changes = FallbackCopy::FindChanges(file.db(), *baseline);
    } catch (const DbError& e) {
        failed(e, QStringLiteral("The orders file of this computer could not be read"));
        return;
    }
    // Nothing changed in the file, so the baseline is dropped without asking.
    if (changes.isEmpty()) {
        FallbackCopy::ForgetBaseline();
        return;
    }
    const auto show = [window](const QString& note, const TfrmFallbackCopy::TSections& sections,
                               bool question) {
        TfrmFallbackCopy* frmFallbackCopy = nullptr;
        return RunModalForm(frmFallbackCopy, note, sections, question, window) == QDialog::Accepted;
    };
    // lines(true) lists the changes that can be copied and lines(false) the rest; both are shown
    // together in the question.
    const QStringList copiable = changes.lines(true), others = changes.lines(false);
    if (!copiable.isEmpty() &&
        !show(QStringLiteral(
                  "While %1 did not answer, these were added or changed in the orders file of this "
                  "computer. Copy them to the server now? Nothing changed on the server meanwhile is "
                  "overwritten; what is not copied is named afterwards.")
                  .arg(name),
              {{QStringLiteral("To copy:"), copiable}, {QStringLiteral("Not copied:"), others}}, true)) {
        // Declining forgets the baseline and lists everything as kept only in the file. Only a
        // dialog closed by the program ending leaves the baseline for the next start.
        if (TerminationRequested())
            return; // not answered: asked again at the next start
        FallbackCopy::ForgetBaseline();
        show(QStringLiteral("Nothing was copied to %1. These stay in the orders file of this computer only:")
                 .arg(name),
             {{QString(), copiable + others}}, false);
        return;
    }
    FallbackCopy::TCopyResult result;
    // With nothing copiable, no copy runs and the other changes are just reported as not copied.
    if (copiable.isEmpty()) {
        result.notCopied = others;
    } else {
        try {
            // At start there is no window, so no busy panel is shown then.
            std::optional<TBusyPanel> busy;
            if (window)
                busy.emplace(*window, QStringLiteral("Copying to the server..."));
            DatabaseCopy::TScopedConnection file(TDatabaseTarget(), &error);
            if (!file.open())
                throw DbError(error);
            // Copies from the file's own connection to Db::database(), which is the server
            // connection in use.
            result = FallbackCopy::CopyChanges(file.db(), Db::database(), *baseline, changes);
        } catch (const DbError& e) {
            failed(e, QStringLiteral("Nothing was copied to ") + name);
            return;
        }
    }
    // The baseline is forgotten even when some changes were not copied; those are listed below and
    // not offered again.
    FallbackCopy::ForgetBaseline();
    show(result.copied.isEmpty()
             ? QStringLiteral("Nothing was copied to %1.").arg(name)
             : QStringLiteral(
                   "What was entered on this computer while %1 did not answer is on the server now%2")
                   .arg(name, result.notCopied.isEmpty() ? QStringLiteral(".")
                                                         : QStringLiteral(", except what is named below.")),
         {{QStringLiteral("Copied:"), result.copied},
          {QStringLiteral("New internal order numbers, as the server had these already:"), result.renumbered},
          {QStringLiteral("Not copied; these stay in the orders file of this computer only:"),
           result.notCopied}},
         false);
}

} // namespace

bool Switch(TOrderHost& window, const TDatabaseTarget& target)
{
    // Without the data module, or when the new target does not open, nothing is saved and the old
    // database stays in use.
    if (!dmOrders || !connectTo(target))
        return false;
    // Settings are saved only after the connection works. The fallback offer comes before the
    // reload, so the copied rows show up in it.
    DatabaseTargets::ToSettings(target, window.Settings);
    window.SaveSettings();
    if (target.server())
        offerFallbackCopy(target, &window);
    QString error;
    // A password that cannot be stored only brings a warning; the switch still stands.
    if (target.server() && !DatabaseTargets::StorePassword(target, &error))
        ShowMessageBox(QStringLiteral("The password could not be kept in the system keychain (%1); you will "
                                      "be asked for the server again at the next start.")
                           .arg(firstLine(error)),
                       mtWarning, mbOK);
    window.ReloadOrders();
    return true;
}

bool BackToServer(TOrderHost& window)
{
    // Only a server that was chosen but is not in use can be returned to.
    if (!dmOrders || !dmOrders->Chosen().server())
        return false;
    const TDatabaseTarget server = dmOrders->Chosen();
    // The server is tested on its own connection first, so a dead server leaves the file in use,
    // untouched. Both success texts of TestConnection begin with "Connected".
    const QString answer = TestConnection(server);
    if (!answer.startsWith(QLatin1String("Connected"))) {
        ShowMessageBox(QStringLiteral("%1\r\n\r\nThe orders file of this computer stays in use.").arg(answer),
                       mtWarning, mbOK);
        return false;
    }
    if (!connectTo(server))
        return false;
    offerFallbackCopy(server, &window);
    window.ReloadOrders();
    return true;
}

bool MoveToServer(TOrderHost& window, const TDatabaseTarget& server)
{
    // Nothing is copied unless the user answers Yes.
    if (ShowMessageBox(QStringLiteral("Copy every order, customer and product of this computer to %1 and work "
                                      "on the server from now on?\r\n\r\nThe file on this computer stays as it "
                                      "is.")
                           .arg(server.describe()),
                       mtConfirmation, mbYesNo) != mrYes)
        return false;
    QString error;
    bool moved = false;
    {
        // The panel's scope ends before any message box, so the cursor is back and the panel
        // hidden by then.
        TBusyPanel busy(window, QStringLiteral("Moving the orders to the server..."));
        moved = DatabaseCopy::MoveFileToServer(server, &error, busy.progress());
    }
    if (!moved) {
        ShowMessageBox(QStringLiteral("The orders could not be moved to %1: %2\r\n\r\nNothing was changed; this "
                                      "computer still uses its own file.")
                           .arg(server.describe(), firstLine(error)),
                       mtError, mbOK);
        return false;
    }
    // The whole file is there now, whatever was entered on it while another server did not answer.
    FallbackCopy::ForgetBaseline();
    // If the switch fails, connectTo has already explained why, so no success message is shown.
    if (!Switch(window, server))
        return false;
    ShowMessageBox(QStringLiteral("The orders were moved to %1. This computer now works on the server; other "
                                  "computers can use it through \"Database...\" in the Database menu.")
                       .arg(server.describe()),
                   mtInformation, mbOK);
    return true;
}

bool CopyServerToFile(const QString& file)
{
    QString error;
    // The copy blocks; the wait cursor is restored before either message.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = DatabaseCopy::CopyToFile(file, &error);
    QApplication::restoreOverrideCursor();
    if (ok)
        ShowMessageBox(QStringLiteral("The server's orders were written to %1.").arg(file), mtInformation, mbOK);
    else
        ShowMessageBox(QStringLiteral("The server's orders could not be written to %1: %2").arg(file, firstLine(error)),
                       mtError, mbOK);
    return ok;
}

bool ConnectAtStart(TdmOrders& module)
{
    // Retries until the connection opens. A file target that fails ends this at once with false,
    // and so does the program ending. Answering No makes the module use the file for the session,
    // and the loop then tries that.
    while (!module.Connect()) {
        if (!module.Target().server() || TerminationRequested())
            return false;
        const int answer = ShowMessageBox(
            QStringLiteral("Pellomar Brevanta Lite could not reach %1:\r\n%2\r\n\r\nTry again? (No opens the "
                           "orders file on this computer for this session.)")
                .arg(module.Target().describe(), firstLine(module.LastError())),
            mtWarning, mbYesNo);
        if (answer != mrYes)
            module.UseFileForNow();
    }
    // A server that is chosen but not in use means the file was taken for this session, so its
    // rows are marked. When the server itself is open, any earlier fallback changes are offered,
    // with no window because the main window is not there yet.
    if (module.Chosen().server() && !module.UsingChosen())
        markFallback(module.Chosen());
    else if (module.Target().server())
        offerFallbackCopy(module.Target(), nullptr);
    return true;
}

} // namespace DatabaseChoice

void InstallDatabaseCommands(TOrderHost& window)
{
    auto* menu = window.menuBar()->findChild<QMenu*>(QStringLiteral("menuDatabase"));
    // Without a Database menu, none of these commands is added.
    if (!menu)
        return;
    menu->addSeparator();
    QAction* settings = menu->addAction(QStringLiteral("Database..."));
    settings->setObjectName(QStringLiteral("tbiDatabaseSettings"));
    QAction* move = menu->addAction(QStringLiteral("Move this Database to the Server..."));
    move->setObjectName(QStringLiteral("tbiMoveToServer"));
    QAction* copy = menu->addAction(QStringLiteral("Copy the Server Database to a File..."));
    copy->setObjectName(QStringLiteral("tbiCopyServerToFile"));
    QAction* back = menu->addAction(QStringLiteral("Back to the Server"));
    back->setObjectName(QStringLiteral("tbiBackToServer"));
    // The status object is given the Back command.
    auto* status = new TDatabaseStatus(window, back);
    status->setObjectName(QStringLiteral("databaseStatus"));
    status->Refresh();
    QObject::connect(back, &QAction::triggered, &window, [&window] {
        // Back does anything only while the status says a server can be offered.
        if (dmOrders && DatabaseStatus::OffersServer(*dmOrders))
            DatabaseChoice::BackToServer(window);
    });
    // Re-enabled each time the menu opens: Move only while the file is in use, Copy only while a
    // server is.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [move, copy] {
        const bool server = dmOrders && dmOrders->Target().server();
        move->setEnabled(!server);
        copy->setEnabled(server);
    });
    QObject::connect(settings, &QAction::triggered, &window, [&window] {
        if (!dmOrders)
            return;
        TfrmDatabase* frm = nullptr;
        TDatabaseTarget chosen;
        // The dialog opens on the target in use, with both choices shown; only an accepted choice
        // is switched to.
        if (RunModalForm(frm, dmOrders->Target(), false, &chosen, &window) == QDialog::Accepted)
            DatabaseChoice::Switch(window, chosen);
    });
    QObject::connect(move, &QAction::triggered, &window, [&window] {
        if (!dmOrders || dmOrders->Target().server())
            return;
        TfrmDatabase* frm = nullptr;
        TDatabaseTarget chosen;
        // The move dialog starts from a default target with the server engine, so the server
        // choice is preset.
        TDatabaseTarget suggestion;
        suggestion.Engine = TDbEngine::PostgreSQL;
        if (RunModalForm(frm, suggestion, true, &chosen, &window) == QDialog::Accepted)
            DatabaseChoice::MoveToServer(window, chosen);
    });
    QObject::connect(copy, &QAction::triggered, &window, [&window] {
        if (!dmOrders || !dmOrders->Target().server())
            return;
        // The suggested name and filter offered in the save dialog; an empty answer, meaning
        // cancel, copies nothing.
        const QString file = QFileDialog::getSaveFileName(&window, QStringLiteral("Copy the Server Database to a File"),
                                                          QStringLiteral("PellomarBrevantaLite.mdb"),
                                                          QStringLiteral("Pellomar Database (*.mdb)"));
        if (!file.isEmpty())
            DatabaseChoice::CopyServerToFile(file);
    });
}
