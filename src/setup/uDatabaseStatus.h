#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>

class QAction;
class QEvent;
class QLabel;
class QListWidget;
class QPushButton;
class TdmOrders;
class TOrderHost;

// What the main window says about the database in use: a server that is not answering, or another
// database than the one chosen in the settings (the file after the server did not answer at start).
namespace DatabaseStatus {
// The status line's text; empty when all is as chosen.
QString LineText(const TdmOrders& module);
// What the window title gets behind the program's name; empty when the chosen database is in use.
QString TitleNote(const TdmOrders& module);
// The database chosen is a server and another is in use: the Database menu offers to go back.
bool OffersServer(const TdmOrders& module);
} // namespace DatabaseStatus

// Keeps the main window's title, status line and the Database menu's "Back to the Server" in step with
// the data module.
class TDatabaseStatus : public QObject
{
    Q_OBJECT
public:
    TDatabaseStatus(TOrderHost& window, QAction* backToServer);
    void Refresh();
    QString LineShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();

    TOrderHost& m;
    QAction* m_back;
    QLabel* m_line = nullptr;
    QString m_note; // the title's note as last added
    QPointer<TdmOrders> m_module;
};

// What was entered on the orders file while the server did not answer, listed in sections under a note:
// before the copy with "Copy" and "Leave in the File" (accepted: copy), afterwards with "OK".
class TfrmFallbackCopy : public QDialog
{
    Q_OBJECT
public:
    using TSections = QVector<std::pair<QString, QStringList>>; // heading, lines; empty ones left out
    TfrmFallbackCopy(const QString& note, const TSections& sections, bool question,
                     QWidget* parent = nullptr);
    // Every line of the list as shown, headings included.
    QStringList Lines() const;

    QLabel* lblNote;
    QListWidget* lstChanges;
    QPushButton* btnCopy;
    QPushButton* btnClose; // "Leave in the File" or "OK"
};
