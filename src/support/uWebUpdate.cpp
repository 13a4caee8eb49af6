/*
 * Checks for, downloads and starts a program update in a three-page dialog. On first show a short
 * timer runs CheckForUpdate, which fetches the description file, parses it with
 * ParseUpdateDescription and lets DecideUpdate choose what the first page offers. The Upgrade
 * button leads to the prompt page, and Download runs onDownloadClicked. That method fetches the
 * file, checks its length and CRC in a temporary file, and only then writes it to the update
 * folder. onInstallClicked checks the CRC again, starts the file detached and ends the program
 * through EndProgram. Both fetches block in THttpFetch::Get while the dialog's timers and buttons
 * keep working, and done cancels any fetch still waiting.
 */
#include "support/uWebUpdate.h"

#include "core/AtomicFile.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/OrderHost.h"
#include "core/ProgramDir.h"
#include "core/uPellomarShow.h"
#include "support/uHttpFetch.h"
#include "support/uSupportAddresses.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QTextBrowser>
#include <QTimer>
#include <zlib.h>

using DialogKit::place;

namespace {

// Shown for a time-out in both the check and the download.
const QString kReadTimeout = QStringLiteral("A Read Timeout has occurred while downloading the Update.");

QString transferEnded(const THttpResult& r)
{
    // For example, status 404 with reason Not Found gives "Transfer ended with code 404 - Not
    // Found".
    return QStringLiteral("Transfer ended with code %1 - %2").arg(r.status).arg(r.reason);
}

} // namespace

TUpdateDescription ParseUpdateDescription(const QByteArray& text)
{
    // Empty lines are dropped before the fields are numbered. Blank lines anywhere are ignored,
    // but a field left empty moves every later field up one place, and fields past the end come
    // out as empty strings.
    QStringList lines;
    for (const QString& line :
         QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!line.isEmpty())
            lines << line;
    TUpdateDescription d;
    d.LatestVersion = lines.value(0);
    d.LatestReleaseDate = lines.value(1);
    d.LatestBuild = lines.value(2);
    d.UpdateOfferText = lines.value(3);
    d.UpdateFileName = lines.value(4);
    // A size or CRC that does not parse becomes 0. The CRC keeps only its low 32 bits, so -1 gives
    // 0xFFFFFFFF.
    d.UpdateFileSize = lines.value(5).trimmed().toLongLong();
    d.UpdateFileCRC = quint32(lines.value(6).trimmed().toLongLong() & 0xFFFFFFFFLL);
    d.NewerMajorText = lines.value(7);
    d.UpToDateText = lines.value(8);
    d.DownloadPromptText = lines.value(9);
    return d;
}

TUpdateOutcome DecideUpdate(const TUpdateDescription& d)
{
    bool buildOk = false;
    // The version needs digits at positions 0, 2 and 4, as in 3.4.5 (the characters between them
    // are not checked), and the build must be an integer; otherwise the outcome is Failed.
    const int build = d.LatestBuild.trimmed().toInt(&buildOk);
    if (!buildOk || d.LatestVersion.size() < 5)
        return TUpdateOutcome::Failed;
    const int major = d.LatestVersion[0].digitValue();
    const int minor = d.LatestVersion[2].digitValue();
    const int release = d.LatestVersion[4].digitValue();
    if (major < 0 || minor < 0 || release < 0)
        return TUpdateOutcome::Failed;
    // The offer test comes first. 2.1.1 or 2.2.0 is Offered, 2.1.0 with build 22 is Offered, 3.0.0
    // with build 21 is NewerMajor, 3.0.0 with build 22 is Offered, and 1.9.9 with build 5 is
    // UpToDate.
    if ((major == 2 && (minor > 1 || (minor == 1 && release > 0))) || build > 21)
        return TUpdateOutcome::Offered;
    if (major > 2)
        return TUpdateOutcome::NewerMajor;
    return TUpdateOutcome::UpToDate;
}

bool FileCrc32(const QString& path, quint32& crc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Uses zlib's crc32 over 32 KB blocks, starting from its initial value. crc is written only
    // after the whole file has been read and is left as it was on failure.
    uLong value = crc32(0L, Z_NULL, 0);
    QByteArray block(32768, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        value = crc32(value, reinterpret_cast<const Bytef*>(block.constData()), uInt(got));
    }
    crc = quint32(value);
    return true;
}

QString FormatHoursMinutesSeconds(double seconds)
{
    // A stalled download of a huge announced size estimates more seconds than an integer holds.
    const qint64 s = seconds > 0 ? qint64(qMin(seconds, 359999999.0)) : 0;
    // For example, 3725 seconds gives 1:02:05. The cap makes the longest text 99999:59:59, and
    // zero or a negative value gives 0:00:00.
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QChar('0'))
        .arg(s % 60, 2, 10, QChar('0'));
}

QString SafeUpdateFileName(const QString& name)
{
    // Only the part after the last slash or backslash is kept, so a/b\c.exe gives c.exe. A name
    // ending in a separator, or a name of . or .., gives an empty string, which callers treat as
    // no usable name.
    const QString last = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1).trimmed();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QString();
    return last;
}

QString UpdateProgramPath(const QString& name)
{
    const QString safe = SafeUpdateFileName(name);
    // The result always lies inside the program's update folder, since the name has lost its
    // folders, and it is empty when the name is not usable.
    return safe.isEmpty() ? QString()
                          : QDir(ProgramDir::file(QString::fromLatin1(UpdateFolder))).filePath(safe);
}

std::function<void()>& TfrmWebUpdate::EndProgram()
{
    // Held in a static function object returned by reference, so it can be replaced before it is
    // called. The default closes every TOrderHost top-level window and exits the event loop with
    // 0.
    static std::function<void()> end = [] {
        // No further window of the start-up sequence opens once the program is on its way out.
        RequestTermination();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<TOrderHost*>(window))
                main->close();
        QCoreApplication::exit(0);
    };
    return end;
}

std::function<bool()>& TfrmWebUpdate::InstalledByPackageManager()
{
    // Replaceable through the returned reference in the same way; the default asks
    // ProgramDir::isInstalled.
    static std::function<bool()> installed = [] { return ProgramDir::isInstalled(); };
    return installed;
}

TfrmWebUpdate::TfrmWebUpdate(bool useAlternateWebUpdate, QWidget* parent)
    : QDialog(parent), m_alternate(useAlternateWebUpdate)
{
    setObjectName(QStringLiteral("frmWebUpdate"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Update"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    setFixedSize(395, 388);
    setFont(TahomaFont(8));

    QImage background = DialogKit::Background(size(), QStringLiteral("Pellomar Update"));
    {
        QPainter p(&background);
        p.setRenderHint(QPainter::TextAntialiasing);
        DialogKit::Label(p, 28, 56, QStringLiteral("Your Version:"), true);
        DialogKit::Label(p, 28, 80, QStringLiteral("Latest Version:"), true);
    }
    imgMain = place<QLabel>(this, "imgMain", {0, 0, 395, 388});
    imgMain->setPixmap(QPixmap::fromImage(background));
    lblCurrentVersion = place<QLabel>(this, "lblCurrentVersion", {118, 53, 260, 16});
    lblLatestVersion = place<QLabel>(this, "lblLatestVersion", {118, 77, 260, 16});
    progressBar = place<QProgressBar>(this, "progressBar", {28, 112, 351, 21});
    progressBar->setTextVisible(false);

    pageControl = place<QStackedWidget>(this, "pageControl", {28, 144, 351, 236});
    tabCheckForUpdate = new QWidget;
    tabCheckForUpdate->setObjectName(QStringLiteral("tabCheckForUpdate"));
    tabPromptUpdate = new QWidget;
    tabPromptUpdate->setObjectName(QStringLiteral("tabPromptUpdate"));
    tabDownloadUpdate = new QWidget;
    tabDownloadUpdate->setObjectName(QStringLiteral("tabDownloadUpdate"));
    // The stack holds the check, prompt and download pages in that order, and pages are switched
    // by widget, not by index.
    for (QWidget* page : {tabCheckForUpdate, tabPromptUpdate, tabDownloadUpdate})
        pageControl->addWidget(page);

    lblStatus = place<QLabel>(tabCheckForUpdate, "lblStatus", {0, 0, 351, 34});
    lblStatus->setWordWrap(true);
    lblStatus->setFont(TahomaFont(8, true));
    htmlCheck = place<QTextBrowser>(tabCheckForUpdate, "htmlCheck", {0, 38, 351, 160});
    htmlCheck->setOpenExternalLinks(true);
    elbtnUpgradeLater = place<QPushButton>(tabCheckForUpdate, "elbtnUpgradeLater",
                                           QStringLiteral("Upgrade Later"), {166, 208, 90, 25});
    elbtnFinish =
        place<QPushButton>(tabCheckForUpdate, "elbtnFinish", QStringLiteral("Upgrade!"), {261, 208, 90, 25});

    htmlPrompt = place<QTextBrowser>(tabPromptUpdate, "htmlPrompt", {0, 0, 351, 198});
    htmlPrompt->setOpenExternalLinks(true);
    elbtnDownloadLater = place<QPushButton>(tabPromptUpdate, "elbtnDownloadLater",
                                            QStringLiteral("Download Later"), {151, 208, 105, 25});
    elbtnDownloadUpdate = place<QPushButton>(tabPromptUpdate, "elbtnDownloadUpdate",
                                             QStringLiteral("Download!"), {261, 208, 90, 25});

    const char* captions[] = {"Downloaded:", "Download Remaining:", "Transfer Rate:"};
    const char* names[] = {"lblBytesDownloaded", "lblBytesRemaining", "lblTransferRate"};
    QLabel* values[3];
    // Caption and value labels in three rows at y = 8, 34 and 60.
    for (int i = 0; i < 3; ++i) {
        QLabel* caption =
            place<QLabel>(tabDownloadUpdate, "", QString::fromLatin1(captions[i]), {0, 8 + 26 * i, 120, 16});
        caption->setFont(TahomaFont(8, true));
        caption->setStyleSheet(QStringLiteral("color: #1F3B73;"));
        values[i] = place<QLabel>(tabDownloadUpdate, names[i], {124, 8 + 26 * i, 227, 16});
    }
    lblBytesDownloaded = values[0];
    lblBytesRemaining = values[1];
    lblTransferRate = values[2];
    elbtnCancelUpdate = place<QPushButton>(tabDownloadUpdate, "elbtnCancelUpdate",
                                           QStringLiteral("Cancel Update"), {136, 208, 95, 25});
    elbtnInstallUpdate = place<QPushButton>(tabDownloadUpdate, "elbtnInstallUpdate",
                                            QStringLiteral("Install Update Now!"), {236, 208, 115, 25});

    tmrWebUpdate = new QTimer(this);
    // The check timer stops itself on its first tick, so it delays CheckForUpdate only once. The
    // status timer refreshes the labels twice a second, and the rate timer ticks every 10 s, the
    // interval onTransferRateTick divides by.
    tmrWebUpdate->setInterval(200);
    tmrStatusUpdate = new QTimer(this);
    tmrStatusUpdate->setInterval(500);
    tmrTransferRate = new QTimer(this);
    tmrTransferRate->setInterval(10000);
    connect(tmrWebUpdate, &QTimer::timeout, this, [this] {
        tmrWebUpdate->stop();
        CheckForUpdate();
    });
    connect(tmrStatusUpdate, &QTimer::timeout, this, &TfrmWebUpdate::UpdateLabels);
    connect(tmrTransferRate, &QTimer::timeout, this, &TfrmWebUpdate::onTransferRateTick);
    connect(elbtnFinish, &QPushButton::clicked, this, &TfrmWebUpdate::onFinishClicked);
    connect(elbtnUpgradeLater, &QPushButton::clicked, this, &QDialog::reject);
    connect(elbtnDownloadLater, &QPushButton::clicked, this, &QDialog::reject);
    connect(elbtnDownloadUpdate, &QPushButton::clicked, this, &TfrmWebUpdate::onDownloadClicked);
    connect(elbtnInstallUpdate, &QPushButton::clicked, this, &TfrmWebUpdate::onInstallClicked);
    connect(elbtnCancelUpdate, &QPushButton::clicked, this, &TfrmWebUpdate::onCancelClicked);

    pageControl->setCurrentWidget(tabCheckForUpdate);
    lblCurrentVersion->setText(
        QStringLiteral("%1 Build %2 - Released on %3")
            .arg(ProgramVersion::Version, ProgramVersion::Build, ProgramVersion::Released));
    lblStatus->setText(
        QStringLiteral("Please wait while Pellomar Brevanta Lite checks for an updated version!"));
    progressBar->setValue(0);
    // Both action buttons of the first page stay disabled until CheckForUpdate has an answer.
    elbtnFinish->setEnabled(false);
    elbtnUpgradeLater->setEnabled(false);
    elbtnCancelUpdate->setEnabled(false);
    elbtnInstallUpdate->setEnabled(false);
    for (QLabel* label : values)
        label->setText(QStringLiteral("Please Wait..."));
    htmlCheck->hide();
    // The user agent is sent only with the download, not with the description check.
    DownloadUserAgent =
        QStringLiteral("Pellomar Brevanta Lite %1 Build %2 - [%3]")
            .arg(ProgramVersion::Version, ProgramVersion::Build, QSysInfo::prettyProductName());
}

TfrmWebUpdate::~TfrmWebUpdate() = default;

void TfrmWebUpdate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The check starts only on the first show, after the window is on screen, so the waiting text
    // is visible while Get blocks.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    tmrWebUpdate->start();
}

void TfrmWebUpdate::done(int result)
{
    // A transfer still waiting ends with the window, however it is closed.
    if (httpCheck)
        httpCheck->Cancel();
    // Cancel aborts the nested Get, which returns Cancelled. The check then returns at once, and
    // the download rejects, which comes back here with nothing left to cancel.
    if (httpUpdate)
        httpUpdate->Cancel();
    stopTimers();
    QDialog::done(result);
}

void TfrmWebUpdate::askToVisitWebSite()
{
    if (ShowMessageBox(
            QStringLiteral("An Error occurred while checking for the Pellomar Web Update.\r\n\r\nWould "
                           "you like to visit the Pellomar Web Site?"),
            mtConfirmation, mbYesNo) != mrYes)
        return;
    // The site is opened in the system browser, and a failure to start it is reported, not
    // retried.
    if (!QDesktopServices::openUrl(QUrl(QString::fromLatin1(SupportAddresses::WebSite))))
        ShowPlainMessage(QStringLiteral("Unable to start web browser. Please ensure it is correctly setup."));
}

void TfrmWebUpdate::CheckForUpdate()
{
    progressBar->setMaximum(100);
    progressBar->setValue(0);
    delete httpCheck;
    httpCheck = new THttpFetch(this);
    // The bar moves in fixed steps of 33, 66 and 100 rather than with the bytes received.
    progressBar->setValue(33);
    const THttpResult r = httpCheck->Get(SupportAddresses::UpdateDescriptionUrl(m_alternate));
    bool failed = false;
    switch (r.ending) {
    // Completed covers any HTTP status, and only 200 goes on to parsing.
    case THttpResult::Completed:
        if (r.status != 200) {
            ShowPlainMessage(transferEnded(r));
            failed = true;
        }
        break;
    case THttpResult::ProtocolError:
        ShowPlainMessage(QStringLiteral("Error: ") + r.errorText);
        failed = true;
        break;
    case THttpResult::ReadTimeout:
        ShowPlainMessage(kReadTimeout);
        break;
    // A cancel comes from the window closing, so nothing more is shown.
    case THttpResult::Cancelled:
        return;
    case THttpResult::Closed:
        ShowPlainMessage(QStringLiteral("The update server closed the connection without an answer."));
        failed = true;
        break;
    case THttpResult::OtherError:
        // Before the question about the web site, the reason: no connection, an unknown host, ...
        ShowPlainMessage(QStringLiteral("The update server could not be reached: ") + r.errorText);
        failed = true;
        break;
    }
    if (!failed) {
        progressBar->setValue(66);
        Description = ParseUpdateDescription(r.data);
        progressBar->setValue(100);
        Outcome = DecideUpdate(Description);
    }
    // A failed transfer and a description DecideUpdate cannot read end the same way: the web-site
    // question, then reject.
    if (failed || Outcome == TUpdateOutcome::Failed) {
        Outcome = TUpdateOutcome::Failed;
        askToVisitWebSite();
        reject();
        return;
    }
    lblLatestVersion->setText(Description.LatestVersion + QStringLiteral(" Build ") +
                              Description.LatestBuild + QStringLiteral(" - Released on ") +
                              Description.LatestReleaseDate);
    // The first page's action button is renamed once an answer is in. It stays enabled only when
    // an update is Offered and the copy was not installed by a package manager.
    elbtnFinish->setText(QStringLiteral("Update Now!"));
    elbtnUpgradeLater->setEnabled(true);
    htmlCheck->show();
    switch (Outcome) {
    case TUpdateOutcome::Offered:
        lblStatus->setText(QStringLiteral("A new version of Pellomar Brevanta Lite is available!"));
        if (InstalledByPackageManager()()) {
            // The system's folders belong to the package manager: nothing is downloaded into them.
            elbtnFinish->setEnabled(false);
            elbtnUpgradeLater->setText(QStringLiteral("Finish"));
            // The version number in the added note is HTML-escaped because it comes from the
            // server's description.
            htmlCheck->setHtml(Description.UpdateOfferText +
                               QStringLiteral("<p>This copy of Pellomar Brevanta Lite was installed by your "
                                              "system's package manager. Please install version %1 with it, "
                                              "for example through the system's software updates.</p>")
                                   .arg(Description.LatestVersion.toHtmlEscaped()));
            break;
        }
        elbtnFinish->setEnabled(true);
        elbtnUpgradeLater->setText(QStringLiteral("Update Later"));
        htmlCheck->setHtml(Description.UpdateOfferText);
        break;
    case TUpdateOutcome::NewerMajor:
        lblStatus->setText(QStringLiteral("A new version of Pellomar Brevanta Lite is available!"));
        elbtnFinish->setEnabled(false);
        elbtnUpgradeLater->setText(QStringLiteral("Finish"));
        htmlCheck->setHtml(Description.NewerMajorText);
        break;
    default:
        lblStatus->setText(QStringLiteral("Your Pellomar Brevanta Lite is up-to-date!"));
        elbtnFinish->setEnabled(false);
        elbtnUpgradeLater->setText(QStringLiteral("Finish"));
        htmlCheck->setHtml(Description.UpToDateText);
        break;
    }
}

void TfrmWebUpdate::onFinishClicked()
{
    // The button is already disabled for such copies; this check keeps the prompt page out of
    // reach however the slot is invoked.
    if (InstalledByPackageManager()())
        return;
    pageControl->setCurrentWidget(tabPromptUpdate);
    htmlPrompt->setHtml(Description.DownloadPromptText);
}

void TfrmWebUpdate::onDownloadClicked()
{
    pageControl->setCurrentWidget(tabDownloadUpdate);
    progressBar->setValue(0);
    BytesReceived = 0;
    // The size from the description is the expected total until the server announces a length,
    // which then replaces it.
    BytesTotal = Description.UpdateFileSize;
    DownloadStart = Now();
    m_clock.start();
    const QString fileName = SafeUpdateFileName(Description.UpdateFileName);
    // A description whose file name has no usable last part is refused before anything is fetched.
    if (fileName.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Complete update file was not downloaded"));
        reject();
        return;
    }

    delete httpUpdate;
    httpUpdate = new THttpFetch(this);
    httpUpdate->UserAgent = DownloadUserAgent;
    bool started = false;
    // The callbacks capture locals by reference, and they run only inside the Get call below,
    // while those locals exist. started is set only for a 200 head, since THttpFetch calls OnStart
    // only then.
    httpUpdate->OnStart = [&](qint64 announced) {
        started = true;
        if (announced >= 0)
            BytesTotal = announced;
        // The bar's maximum is an int, so a total above INT_MAX is clamped; UpdateLabels clamps
        // the value the same way.
        progressBar->setMaximum(int(qMin<qint64>(BytesTotal, INT_MAX)));
        BytesAtLastRate = 0;
        elbtnCancelUpdate->setEnabled(true);
    };
    httpUpdate->OnBlock = [&](qint64 received) {
        BytesReceived = received;
        // The timers start with the first block, so the labels keep showing Please Wait... until
        // data flows.
        if (!tmrStatusUpdate->isActive())
            tmrStatusUpdate->start();
        if (!tmrTransferRate->isActive())
            tmrTransferRate->start();
    };
    const THttpResult r = httpUpdate->Get(SupportAddresses::UpdateFileUrl(m_alternate, fileName));
    elbtnCancelUpdate->setEnabled(false);
    // One last refresh makes the labels show the final count even if the status timer had not
    // ticked since the last block.
    UpdateLabels();
    stopTimers();

    switch (r.ending) {
    case THttpResult::Cancelled:
        reject();
        return;
    case THttpResult::ProtocolError:
        ShowPlainMessage(QStringLiteral("Error: ") + r.errorText);
        askToVisitWebSite();
        reject();
        return;
    case THttpResult::ReadTimeout:
        ShowPlainMessage(kReadTimeout);
        askToVisitWebSite();
        reject();
        return;
    // Closed and OtherError go on to the checks below, which refuse them unless a 200 head came
    // and every expected byte arrived.
    default:
        break;
    }
    // Status 0 passes here because no head came, and the next test catches that through started.
    if (r.status != 0 && r.status != 200) {
        ShowPlainMessage(transferEnded(r));
        reject();
        return;
    }
    // started means a 200 head came. The length must equal the announced size, or the
    // description's size when none was announced; for example, 999000 bytes against an announced
    // 1000000 is refused.
    if (!started || r.data.size() != BytesTotal) {
        ShowPlainMessage(QStringLiteral("Complete update file was not downloaded"));
        reject();
        return;
    }
    lblBytesRemaining->setText(QStringLiteral("Download Complete!"));

    // Checked outside the program folder first: a download that is refused or cannot be saved leaves
    // every file there as it was. A checked update goes into a folder of its own, so whatever name the
    // server gives it never replaces a file the program keeps.
    const QString savingFailed =
        QStringLiteral("An Error occurred while saving the Update File to your computer.");
    // XXXXXX is replaced by a unique suffix. The temporary file is removed when downloaded goes
    // out of scope, on every path out of this function.
    QTemporaryFile downloaded(QDir(QDir::tempPath()).filePath(QStringLiteral("pellomar-update-XXXXXX")));
    if (!downloaded.open() || downloaded.write(r.data) != r.data.size() || !downloaded.flush()) {
        ShowPlainMessage(savingFailed);
        reject();
        return;
    }
    downloaded.close();
    quint32 crc = 0;
    // The saved file is measured on disk and its CRC is computed from disk, not from the buffer,
    // so a short or altered write is caught before anything reaches the program folder.
    if (QFileInfo(downloaded.fileName()).size() != BytesTotal || !FileCrc32(downloaded.fileName(), crc) ||
        crc != Description.UpdateFileCRC) {
        ShowPlainMessage(QStringLiteral(
            "An error occurred while checking the contents of the Update.  Please try again."));
        reject();
        return;
    }
    // The name has already passed through SafeUpdateFileName, and UpdateProgramPath applies the
    // same rule, so this path matches the one onInstallClicked uses.
    const QString path = UpdateProgramPath(fileName);
    QFile checked(downloaded.fileName());
    // The update folder is created if absent, and the bytes are read back from the checked
    // temporary file, not taken from r.data.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !checked.open(QIODevice::ReadOnly) ||
        !AtomicFiles::WriteFile(path, checked.readAll())) {
        ShowPlainMessage(savingFailed);
        reject();
        return;
    }
    // Installing becomes possible only after the file has passed both checks and been written.
    elbtnInstallUpdate->setEnabled(true);
    ShowPlainMessage(
        QStringLiteral("Your Pellomar Brevanta Lite Update is downloaded!  Please click on \"Install "
                       "Update Now!\" to install this new update."));
}

void TfrmWebUpdate::onInstallClicked()
{
    if (ShowMessageBox(QStringLiteral("Pellomar Brevanta Lite needs to shut itself down so it can apply the "
                                      "Update.\r\n\r\nWould you like to continue with the Update?"),
                       mtConfirmation, mbYesNo) != mrYes)
        return;
    // The description's name goes through the same SafeUpdateFileName step as in the download,
    // giving the same path.
    const QString path = UpdateProgramPath(Description.UpdateFileName);
    // Checked again: only the program that was checked after the download is started.
    quint32 crc = 0;
    if (!FileCrc32(path, crc) || crc != Description.UpdateFileCRC) {
        ShowPlainMessage(QStringLiteral(
            "An error occurred while checking the contents of the Update.  Please try again."));
        reject();
        return;
    }
    ShowPlainMessage(
        QStringLiteral("The Update will now be installed.  Once the Update has finished, please start "
                       "Pellomar Brevanta Lite again as normal."));
    // Owner and user read and execute bits are added to the permissions the file already has, so
    // it can be started as a program.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                    QFileDevice::ReadOwner | QFileDevice::ReadUser);
    // Started detached in the program folder, so it keeps running after this program ends.
    if (!QProcess::startDetached(path, {}, ProgramDir::path())) {
        // Ending the program without the update running would leave the user with nothing to show for it.
        ShowPlainMessage(QStringLiteral("The Update program could not be started:\r\n\r\n") + path);
        return;
    }
    // accept() closes the dialog first, then EndProgram ends the whole program.
    accept();
    EndProgram()();
}

void TfrmWebUpdate::onCancelClicked()
{
    // Cancel aborts the Get waiting in onDownloadClicked, which then returns Cancelled and rejects
    // as well; the reject here closes the window in any case.
    if (httpUpdate && httpUpdate->Running())
        httpUpdate->Cancel();
    elbtnCancelUpdate->setEnabled(false);
    UpdateLabels();
    stopTimers();
    reject();
}

void TfrmWebUpdate::UpdateLabels()
{
    // Example: 2097152 of 10485760 bytes after 20 s gives "2048 KB of 10240 KB in 0:00:20" and a
    // rate of 104857.6 bytes/s, so 8192 KB remain with an estimate of 0:01:20.
    const double seconds = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0;
    const double rate = seconds > 0 ? BytesReceived / seconds : 0;
    lblBytesDownloaded->setText(QStringLiteral("%1 KB of %2 KB in %3")
                                    .arg(BytesReceived / 1024)
                                    .arg(BytesTotal / 1024)
                                    .arg(FormatHoursMinutesSeconds(seconds)));
    // Clamped at 0 when more bytes arrive than expected.
    const qint64 remaining = qMax<qint64>(0, BytesTotal - BytesReceived);
    // No byte yet means no rate to estimate from.
    lblBytesRemaining->setText(
        QStringLiteral("%1 KB in %2")
            .arg(remaining / 1024)
            .arg(rate > 0 ? FormatHoursMinutesSeconds(remaining / rate) : QStringLiteral("(estimating)")));
    progressBar->setValue(int(qMin<qint64>(BytesReceived, INT_MAX)));
}

void TfrmWebUpdate::onTransferRateTick()
{
    // The bytes since the last tick are spread over the 10 s interval: 512000 bytes give 500 KB
    // divided by 10, which is 50.0 KB/s.
    lblTransferRate->setText(
        FormatFloat(QStringLiteral("0.0"), (BytesReceived - BytesAtLastRate) / 1024.0 / 10.0) +
        QStringLiteral(" KB/s"));
    BytesAtLastRate = BytesReceived;
}

void TfrmWebUpdate::stopTimers()
{
    // Stops only the download timers; tmrWebUpdate stops itself after its one tick.
    tmrStatusUpdate->stop();
    tmrTransferRate->stop();
}
