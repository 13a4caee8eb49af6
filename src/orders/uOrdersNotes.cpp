/*
 * Dialog for editing one order's free-text notes, which are read at construction together with the
 * order's customer number and row version. The heading with that number is painted onto the
 * background on first show. Finish writes the text through SaveOrderNotes, claiming the version
 * read; on success it keeps the new version and accepts, on failure it reports, stays open, and
 * after a collision reads the current version so that the next Finish can write. Cancel rejects
 * and writes nothing.
 */
#include "orders/uOrdersNotes.h"

#include "core/DialogArt.h"
#include "core/Fonts.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "orders/uSharedChanges.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

TfrmOrdersNotes::TfrmOrdersNotes(int orderId, QWidget* parent) : QDialog(parent), m_orderId(orderId)
{
    setObjectName(QStringLiteral("frmOrdersNotes"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Notes for Order"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    setFixedSize(688, 446);
    setFont(TahomaFont(8));
    imgMain = new QLabel(this);
    imgMain->setObjectName(QStringLiteral("imgMain"));
    imgMain->setGeometry(0, 0, 688, 446);
    // A plain background first; showEvent replaces it with one carrying the heading.
    imgMain->setPixmap(QPixmap::fromImage(FramedDialogBackground(size())));

    memoNotes = new QPlainTextEdit(this);
    memoNotes->setObjectName(QStringLiteral("memoNotes"));
    memoNotes->setGeometry(32, 72, 625, 329);
    memoNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memoNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoNotes->setFont(TahomaFont(9));

    btnFinish = new QPushButton(QStringLiteral("Finish"), this);
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    btnFinish->setGeometry(504, 414, 75, 25);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmOrdersNotes::onFinish);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(586, 414, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    loadNotes();
}

void TfrmOrdersNotes::loadNotes()
{
    try {
        TCursor row(QStringLiteral(
                        "Select OrderNotes, CustomerOrderNo, RowVersion from Brevanta where OrderID =:p_oid"),
                    {{"p_oid", m_orderId}});
        // With no matching row the number stays empty, the version 0 and the text blank.
        if (row.next()) {
            CustomerOrderNo = row.text(1);
            LoadedVersion = row.integer(2);
            memoNotes->setPlainText(row.text(0));
        }
    } catch (const DbError&) {
        // A failed read leaves an empty text and version 0.
        memoNotes->clear();
    }
}

void TfrmOrdersNotes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The heading is drawn once per dialog, however often it is shown.
    if (m_headingDrawn)
        return;
    m_headingDrawn = true;
    // A fresh background, so the line and heading are drawn over clean pixels.
    QImage background = FramedDialogBackground(size());
    {
        QPainter p(&background);
        p.setPen(QColor::fromRgba(0xFFA7BAE4));
        p.drawLine(28, 36, width() - 28, 36);
    }
    DrawFittedText(background, HeavyFont(12), 5, 5, 41, 13,
                   QStringLiteral("Notes for Order ") + CustomerOrderNo, 4, 0xFFB9B9AF);
    imgMain->setPixmap(QPixmap::fromImage(background));
}

int SaveOrderNotes(int orderId, int loadedVersion, const QString& notes)
{
    // Bound, not pasted into the statement: the notes keep their quotes and cannot change the SQL.
    return Db::UpdateClaimed(QStringLiteral("Brevanta"), QStringLiteral("OrderID"), orderId, loadedVersion,
                             {{"OrderNotes", notes}}, TCollision::OrderChanged(), TCollision::OrderDeleted());
}

void TfrmOrdersNotes::onFinish()
{
    try {
        // StoredVersion changes only when the write succeeds.
        StoredVersion = SaveOrderNotes(m_orderId, LoadedVersion, memoNotes->toPlainText());
    } catch (const DbError& e) {
        // The dialog stays open with the text, so nothing typed is lost (it can still be copied). After
        // another PC's change Finish stores the text over it.
        if (!ReportCollision(e))
            ShowPlainMessage(QStringLiteral("An Error occurred while saving the Notes for this Order."));
        // Only a collision reads the version again; other errors leave LoadedVersion as it was. If
        // the order is gone, no row comes back and the next Finish collides again.
        if (dynamic_cast<const TCollision*>(&e)) {
            try {
                TCursor row(QStringLiteral("Select RowVersion from Brevanta where OrderID =:p_oid"),
                            {{"p_oid", m_orderId}});
                if (row.next())
                    LoadedVersion = row.integer(0);
            } catch (const DbError& again) {
                LogDbError(again);
            }
        }
        return;
    }
    accept();
}
