#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The free-text notes of one order.
class TfrmOrdersNotes : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOrdersNotes(int orderId, QWidget* parent = nullptr);
    QLabel* imgMain;
    QPlainTextEdit* memoNotes;
    QPushButton* btnFinish;
    QPushButton* btnCancel;
    QString CustomerOrderNo;
    // The order's RowVersion as the notes were read, and as Finish stored them.
    int LoadedVersion = 0;
    int StoredVersion = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadNotes();
    void onFinish();
    int m_orderId;
    bool m_headingDrawn = false;
};

// Writes an order's notes exactly as typed over the order as read at loadedVersion; throws TCollision
// when another PC stored or deleted the order meanwhile (nothing written). The new RowVersion.
int SaveOrderNotes(int orderId, int loadedVersion, const QString& notes);
