/*
 * Lets the user pick a contact database file, opens it to show its contact count and three version
 * texts, and imports every contact as a new customer. OpenDatabase replaces m_db and records
 * m_openedPath and m_count. onImport compares m_openedPath with the edit's text and reopens the
 * file when they differ, then runs ImportActContacts with a callback that advances pbar1. The
 * database is closed after an import that returns or throws DbError or TActError, so a later
 * Import opens the file again. A successful import accepts the dialog, which
 * RunImportFromActWindow reports as true.
 */
#include "transfer/uImportFromACT.h"

#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "transfer/uActLink.h"
#include "transfer/uCsvImport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

using namespace DialogKit;

namespace {

// The busy cursor for the length of a scope.
struct TBusyCursor
{
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // The cursor is set on construction and restored on destruction, so it is restored on every
    // exit from the scope, including by an exception.
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Creates an empty label in the value colour, for texts filled in after the file is opened.
QLabel* valueLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = place<QLabel>(parent, name, QString(), geometry);
    label->setStyleSheet(QStringLiteral("color: #1F3B73;"));
    return label;
}

} // namespace

int ImportActContacts(IActContacts& contacts, const std::function<void()>& progress)
{
    // Taken once, so every customer from one import is given the same time.
    const TDateTime now = Now();
    Db::Transaction transaction;
    int imported = 0;
    // Reading starts at the first contact, wherever the cursor was left.
    contacts.MoveFirst();
    while (!contacts.IsEOF()) {
        // Runs before each contact is read, so it also runs for a contact whose insert then
        // throws.
        if (progress)
            progress();
        const TCustomerFields customer =
            ReadActCustomer([&contacts](int field) { return contacts.Data(field); });
        Db::insert(QStringLiteral("Customers"), CustomerValues(customer, now));
        ++imported;
        contacts.MoveNext();
    }
    // Reached only after the last contact, so an exception in the loop leaves the transaction
    // uncommitted.
    transaction.commit();
    return imported;
}

TfrmImportFromACT::TfrmImportFromACT(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportFromACT"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Import Customers from ACT!"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(523, 263);
    setFont(TahomaFont(8));

    // The static texts and frames are painted once into the background; the widgets below are
    // placed over them at matching coordinates, such as the edit over the frame at 32,72.
    QImage image = Background(size(), QStringLiteral("Import Customers from ACT!"));
    {
        QPainter p(&image);
        Label(p, 28, 52, QStringLiteral("Database File (*.dbf)"), true);
        FieldFrame(p, QRect(32, 72, 416, 18));
        Panel(p, QRect(28, 106, 160, 96), InfoPanel, QStringLiteral("Customers Count"));
        Panel(p, QRect(198, 106, 297, 96), InfoPanel);
        Label(p, 212, 118, QStringLiteral("ACT Version"));
        Label(p, 212, 144, QStringLiteral("ACT OLE Version"));
        Label(p, 212, 170, QStringLiteral("Database Version"));
    }
    place<QLabel>(this, "imgMain", rect())->setPixmap(QPixmap::fromImage(image));

    ElEdit1 = Field(this, "ElEdit1", QRect(32, 72, 416, 18), 32767);
    ElSpeedButton1 =
        place<QPushButton>(this, "ElSpeedButton1", QStringLiteral("..."), QRect(460, 68, 35, 26));
    ElSpeedButton1->setToolTip(QStringLiteral("Select an ACT! database to Import"));
    lblCustomersCount = valueLabel(this, "lblCustomersCount", QRect(40, 132, 136, 60));
    lblCustomersCount->setAlignment(Qt::AlignCenter);
    lblActVersion = valueLabel(this, "lblActVersion", QRect(322, 118, 164, 16));
    lblOleVersion = valueLabel(this, "lblOleVersion", QRect(322, 144, 164, 16));
    lblDatabaseVersion = valueLabel(this, "lblDatabaseVersion", QRect(322, 170, 164, 16));
    lblImporting = valueLabel(this, "lblImporting", QRect(28, 212, 250, 16));
    pbar1 = place<QProgressBar>(this, "pbar1", QRect(28, 232, 280, 14));
    pbar1->setTextVisible(false);
    // Shown only while an import runs.
    pbar1->hide();
    btnFinish = place<QPushButton>(this, "btnFinish", QStringLiteral("Import"), QRect(338, 224, 75, 25));
    // Enabled once the edit holds text or a file opens.
    btnFinish->setEnabled(false);
    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), QRect(420, 224, 75, 25));
    btnCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    // Turning off auto-default keeps Enter from pressing whichever button has focus.
    for (QPushButton* b : {ElSpeedButton1, btnFinish, btnCancel})
        b->setAutoDefault(false);

    // Created once and reused on each browse, so it keeps the folder last shown.
    odlg1 = new QFileDialog(this, QStringLiteral("Select an ACT! database to Import"), QDir::rootPath(),
                            QStringLiteral("ACT! Databases (*.dbf)"));
    odlg1->setObjectName(QStringLiteral("odlg1"));
    odlg1->setFileMode(QFileDialog::ExistingFile);
    odlg1->setAcceptMode(QFileDialog::AcceptOpen);
    odlg1->setOption(QFileDialog::DontUseNativeDialog);

    // Any non-empty path enables Import, even one that was never opened; onImport then opens it.
    connect(ElEdit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnFinish->setEnabled(!text.isEmpty()); });
    connect(ElSpeedButton1, &QPushButton::clicked, this, &TfrmImportFromACT::onBrowse);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmImportFromACT::onImport);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmImportFromACT::~TfrmImportFromACT() = default;

void TfrmImportFromACT::onBrowse()
{
    // A cancelled dialog or an empty selection leaves the current file and labels as they are.
    if (odlg1->exec() != QDialog::Accepted || odlg1->selectedFiles().isEmpty())
        return;
    OpenDatabase(QDir::toNativeSeparators(odlg1->selectedFiles().first()));
}

void TfrmImportFromACT::OpenDatabase(const QString& path)
{
    ElEdit1->setText(path);
    lblCustomersCount->setFont(TahomaFont(8));
    lblCustomersCount->setText(QStringLiteral("checking..."));
    for (QLabel* label : {lblActVersion, lblOleVersion, lblDatabaseVersion})
        label->clear();
    // Repaints now, because the open below blocks and no events run until it returns.
    lblCustomersCount->repaint();
    TBusyCursor busy;
    // The previous database is released before a new one is created.
    m_db.reset();
    m_openedPath = path;
    m_count = 0;
    bool open = false;
    try {
        m_db = CreateActDatabase();
        m_db->Open(path);
        open = m_db->IsOpen();
        // The three texts as far as they come, also for a file that did not open.
        lblActVersion->setText(m_db->ActVersion());
        lblOleVersion->setText(m_db->Version());
        lblDatabaseVersion->setText(m_db->DatabaseVersion());
        if (open)
            m_count = m_db->Contact().RecordCount();
    } catch (const TActError&) {
        open = false;
    }
    if (!open) {
        lblCustomersCount->setText(QStringLiteral("Failed to Open"));
        return;
    }
    lblCustomersCount->setFont(TahomaFont(16, true));
    lblCustomersCount->setText(QString::number(m_count));
    btnFinish->setEnabled(true);
    // A reading problem is shown after the count, while the file stays open for import.
    if (const QString problem = m_db->Contact().ReadingProblem(); !problem.isEmpty())
        ShowPlainMessage(problem);
}

void TfrmImportFromACT::onImport()
{
    // A path typed after browsing names another file than the one open: that file is the one to import.
    if (!m_db || !m_db->IsOpen() || m_openedPath != ElEdit1->text()) {
        OpenDatabase(ElEdit1->text());
        // OpenDatabase has already shown "Failed to Open"; nothing is imported.
        if (!m_db || !m_db->IsOpen())
            return;
    }
    bool imported = false;
    int stored = 0;
    QString problem;
    {
        TBusyCursor busy;
        // A minimum of 1 keeps the range from being 0 to 0 when there are no contacts, which a
        // QProgressBar would show as a busy indicator.
        pbar1->setRange(0, qMax(m_count, 1));
        pbar1->setValue(0);
        pbar1->show();
        lblImporting->setText(QStringLiteral("Importing..."));
        try {
            stored = ImportActContacts(m_db->Contact(), [this] {
                pbar1->setValue(pbar1->value() + 1);
                // Repaints the bar without letting clicks or keys reach the dialog during the
                // import.
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
            problem = m_db->Contact().ReadingProblem();
            imported = true;
        } catch (const DbError& error) {
            // A DbError is logged and a TActError is not; both end with the general error message
            // below.
            LogDbError(error);
        } catch (const TActError&) {
        }
        // Closed on success and on either error.
        m_db->Close();
        pbar1->hide();
        lblImporting->clear();
    }
    if (imported) {
        ShowPlainMessage(ImportedMessage(stored, {}, problem));
        accept();
        return;
    }
    ShowPlainMessage(QStringLiteral(
        "An error occurred while importing your information.  The import process will now end."));
}

bool RunImportFromActWindow(QWidget* parent)
{
    TfrmImportFromACT* frmImportFromACT = nullptr;
    // True only when the dialog ended with OK, which onImport gives only after the import has
    // committed.
    return RunModalForm(frmImportFromACT, parent) == mrOk;
}
