#pragma once

#include "core/DateTimeUtils.h"

#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTimer;
class THttpFetch;

// The program's own version, the one the update compares with.
namespace ProgramVersion {
inline const char* const Version = "2.1.0";
inline const char* const Build = "0021";
inline const char* const Released = "09 Feb 2004";
} // namespace ProgramVersion

// The update description: one value a line, empty lines skipped.
struct TUpdateDescription
{
    QString LatestVersion;
    QString LatestReleaseDate;
    QString LatestBuild;
    QString UpdateOfferText;
    QString UpdateFileName;
    qint64 UpdateFileSize = 0;
    quint32 UpdateFileCRC = 0;
    QString NewerMajorText;
    QString UpToDateText;
    QString DownloadPromptText;
};

TUpdateDescription ParseUpdateDescription(const QByteArray& text);

enum class TUpdateOutcome { Failed, Offered, NewerMajor, UpToDate };
// Compares the description with version 2.1.0 build 0021; a build or version that is not a number fails.
TUpdateOutcome DecideUpdate(const TUpdateDescription& description);

// The CRC-32 of zip and Ethernet over a file read in blocks; false when it cannot be read.
bool FileCrc32(const QString& path, quint32& crc);
// Seconds as h:nn:ss.
QString FormatHoursMinutesSeconds(double seconds);
// The last part of the update program's name, so a name from the server cannot reach outside the update
// folder; empty when nothing usable is left.
QString SafeUpdateFileName(const QString& name);
// The folder of the program directory that takes a checked update program: no file the program keeps is
// there, so no name from the server can replace one.
inline const char* const UpdateFolder = "Update";
// Where a checked update program is put and started from; empty when the name leaves nothing usable.
QString UpdateProgramPath(const QString& name);

// The web update window: checks the maker's server, offers, downloads, checks and starts the update.
class TfrmWebUpdate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWebUpdate(bool useAlternateWebUpdate, QWidget* parent = nullptr);
    ~TfrmWebUpdate() override;

    // Ends the program once the update program has been started (tests replace it).
    static std::function<void()>& EndProgram();
    // True when the package manager installed this copy: an update is announced, never downloaded
    // (tests replace it).
    static std::function<bool()>& InstalledByPackageManager();

    QLabel* imgMain;
    QLabel* lblCurrentVersion;
    QLabel* lblLatestVersion;
    QProgressBar* progressBar;
    QStackedWidget* pageControl;
    QWidget* tabCheckForUpdate;
    QWidget* tabPromptUpdate;
    QWidget* tabDownloadUpdate;
    QLabel* lblStatus;
    QTextBrowser* htmlCheck;
    QPushButton* elbtnUpgradeLater;
    QPushButton* elbtnFinish;
    QTextBrowser* htmlPrompt;
    QPushButton* elbtnDownloadLater;
    QPushButton* elbtnDownloadUpdate;
    QLabel* lblBytesDownloaded;
    QLabel* lblBytesRemaining;
    QLabel* lblTransferRate;
    QPushButton* elbtnCancelUpdate;
    QPushButton* elbtnInstallUpdate;
    QTimer* tmrWebUpdate;
    QTimer* tmrStatusUpdate;
    QTimer* tmrTransferRate;

    TUpdateDescription Description;
    TUpdateOutcome Outcome = TUpdateOutcome::Failed;
    qint64 BytesTotal = 0;
    qint64 BytesReceived = 0;
    qint64 BytesAtLastRate = 0;
    TDateTime DownloadStart = 0;
    QString DownloadUserAgent;

    void CheckForUpdate();
    void UpdateLabels();

protected:
    void showEvent(QShowEvent* event) override;
public slots:
    void done(int result) override;

private:
    void onFinishClicked();
    void onDownloadClicked();
    void onInstallClicked();
    void onCancelClicked();
    void onTransferRateTick();
    void stopTimers();
    void askToVisitWebSite();

    bool m_alternate;
    bool m_shownOnce = false;
    QElapsedTimer m_clock; // since DownloadStart, for the rate
    THttpFetch* httpCheck = nullptr;
    THttpFetch* httpUpdate = nullptr;
};
