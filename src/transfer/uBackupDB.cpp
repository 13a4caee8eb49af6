/*
 * Dialog that writes the checked parts of the database, customer orders, customers and products,
 * as tab-separated text files into the program directory. The constructor paints one background
 * image with a note and a panel, then places the three check boxes over it, all checked, each with
 * a hidden tick label beside it. onExport runs WriteExport for each checked part in that same
 * order and feeds its progress callback to the bar. It shows the tick for each part written whole
 * and ends with one message listing the files written.
 */
#include "transfer/uBackupDB.h"

#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/ProgramDir.h"
#include "core/uPellomarShow.h"
#include "transfer/uBackup.h"
#include "transfer/uExport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

using namespace DialogKit;

namespace {
// A green check mark, 20 by 16 pixels on a transparent ground, drawn once and set on all three
// tick labels.
QPixmap tickPicture()
{
    QPixmap pixmap(20, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2E, 0x9E, 0x5B), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(3, 8), QPointF(8, 13), QPointF(17, 3)});
    return pixmap;
}
} // namespace

TfrmBackupDB::TfrmBackupDB(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackupDB"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Export Database"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    setFixedSize(454, 328);
    setFont(TahomaFont(8));
    QImage image = Background(size(), QStringLiteral("Export your Database"));
    {
        QPainter p(&image);
        Note(p, QRect(40, 52, 380, 44),
             QStringLiteral(
                 "The checked parts are written as tab-separated text files into the program folder, "
                 "where a spreadsheet or another program can read them."));
        Panel(p, QRect(36, 100, 382, 100), InfoPanel);
    }
    // A label covering the whole dialog shows the painted background; widgets created after it sit
    // on top of it.
    place<QLabel>(this, "imgMain", rect())->setPixmap(QPixmap::fromImage(image));
    elcbBrevanta =
        place<QCheckBox>(this, "elcbBrevanta", QStringLiteral("Customer Orders"), QRect(60, 112, 200, 20));
    elcbCustomers =
        place<QCheckBox>(this, "elcbCustomers", QStringLiteral("Customers"), QRect(60, 140, 200, 20));
    elcbProducts =
        place<QCheckBox>(this, "elcbProducts", QStringLiteral("Products"), QRect(60, 168, 200, 20));
    const QPixmap tick = tickPicture();
    int i = 0;
    // The tick at index i belongs to the box at index i; onExport's parts table must keep the same
    // order, because it shows imgTick by that index.
    for (QCheckBox* box : {elcbBrevanta, elcbCustomers, elcbProducts}) {
        box->setChecked(true);
        box->setFont(TahomaFont(9));
        // Each tick sits right of its box and 2 pixels lower, named imgTick1 to imgTick3.
        imgTick[i] = place<QLabel>(this, qPrintable(QStringLiteral("imgTick%1").arg(i + 1)),
                                   QRect(270, box->y() + 2, 20, 16));
        imgTick[i]->setPixmap(tick);
        imgTick[i]->hide();
        ++i;
    }
    prgExport = place<QProgressBar>(this, "prgExport", QRect(40, 220, 374, 16));
    prgExport->setTextVisible(false);
    prgExport->setValue(0);
    lblStatus = place<QLabel>(this, "lblStatus", QString(), QRect(40, 244, 374, 18));
    lblStatus->setStyleSheet(QStringLiteral("color: #1F3B73;"));
    elbtnExportOrderInformation = place<QPushButton>(this, "elbtnExportOrderInformation",
                                                     QStringLiteral("Export"), QRect(282, 292, 75, 25));
    ElGraphicButton1 =
        place<QPushButton>(this, "ElGraphicButton1", QStringLiteral("Close"), QRect(364, 292, 75, 25));
    connect(elbtnExportOrderInformation, &QPushButton::clicked, this, &TfrmBackupDB::onExport);
    connect(ElGraphicButton1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmBackupDB::onExport()
{
    elbtnExportOrderInformation->setEnabled(false);
    prgExport->setValue(0);
    const struct
    {
        QCheckBox* box;
        TExport which;
        const char* status;
        const char* failure;
    } parts[] = {
        {elcbBrevanta, exOrders, "Exporting your Customer Orders...",
         "A Database Error occurred while Exporting the Customer Orders."},
        {elcbCustomers, exCustomers, "Exporting your Customers...",
         "A Database Error occurred while Exporting the Customers."},
        {elcbProducts, exProducts, "Exporting your Products...",
         "A Database Error occurred while Exporting the Products."},
    };
    QStringList written;
    // Three matches the sizes of parts and imgTick.
    for (int i = 0; i < 3; ++i) {
        if (!parts[i].box->isChecked())
            continue;
        lblStatus->setText(QString::fromLatin1(parts[i].status));
        // Repaints the status text before the export blocks, without handling clicks or keys
        // meanwhile.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QString error;
        const bool ok = WriteExport(
            parts[i].which, ProgramDir::path(),
            [this](int done, int total) {
                prgExport->setMaximum(total);
                prgExport->setValue(done);
            },
            &error);
        if (!ok) {
            // A file that could not be written whole gets no tick and says why.
            ShowPlainMessage(QString::fromLatin1(parts[i].failure) +
                             (error.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + error));
            continue;
        }
        imgTick[i]->show();
        written << ExportFileName(parts[i].which);
    }
    // Shown after the loop in every case, also when parts failed or none was checked.
    lblStatus->setText(QStringLiteral("Export Complete!"));
    // The summary lists only the parts written whole; with none, no message appears.
    if (!written.isEmpty())
        ShowMessageBox(QStringLiteral("Export Complete!\r\n\r\nWritten to the folder ") +
                           QDir::toNativeSeparators(QDir(ProgramDir::path()).absolutePath()) +
                           QStringLiteral(":\r\n") + written.join(QStringLiteral("\r\n")),
                       mtInformation, mbOK);
}
