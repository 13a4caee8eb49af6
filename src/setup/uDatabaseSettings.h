#pragma once

#include "core/uOrders.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TOrderHost;

// Which database this computer uses: its own file, or a PostgreSQL server several computers share.
class TfrmDatabase : public QDialog
{
    Q_OBJECT
public:
    // serverOnly: choosing the server to move the orders to (the file choice is not offered). Save
    // writes the choice to chosen.
    TfrmDatabase(const TDatabaseTarget& current, bool serverOnly, TDatabaseTarget* chosen = nullptr,
                 QWidget* parent = nullptr);
    TDatabaseTarget Target() const;

    QRadioButton* rbLocalFile;
    QRadioButton* rbServer;
    QLineEdit* edHost;
    QLineEdit* edPort;
    QLineEdit* edDatabaseName;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QComboBox* cboLink;    // libpq's default, encrypted, encrypted and the server verified (TDbLink)
    QLineEdit* edCaFile;   // the certificate authority of a verified link
    QPushButton* btnCaFile; // Browse...
    QLabel* lblTestResult;
    QPushButton* btnTest;
    QPushButton* btnSave;
    QPushButton* btnCancel;

private:
    void enableServerFields();
    void chooseCaFile();
    void onTest();
    void onSave();
    TDatabaseTarget* m_chosen;
};

namespace DatabaseChoice {
// One line on what the server answered: the server's version and the database, or why it failed.
QString TestConnection(const TDatabaseTarget& target);
// The port as typed: a whole number from 1 to 65535, else 0.
int PortOf(const QString& text);
// Connects the program to the target, writes the choice to the settings (password to the keychain)
// and reloads the orders. On failure the previous database stays in use and the reason is shown.
bool Switch(TOrderHost& window, const TDatabaseTarget& target);
// After the server did not answer at start: connects to the server chosen in the settings again and
// offers to copy to it what was entered on the file meanwhile. False, with the reason shown, when it
// still does not answer.
bool BackToServer(TOrderHost& window);
// Copies the local file's orders to an empty server database and switches to it; asks first and
// shows the outcome. The file is left as it was.
bool MoveToServer(TOrderHost& window, const TDatabaseTarget& server);
// Writes the server's orders into a new database file; shows the outcome.
bool CopyServerToFile(const QString& file);
// At start: a server that cannot be reached is asked about until it answers or the user takes the
// local file for this session (its rows are then marked, to find later what is entered meanwhile). A
// server reached with such marks waiting gets the offer of Back to the Server. False when no database
// could be opened.
bool ConnectAtStart(TdmOrders& module);
} // namespace DatabaseChoice

// The Database menu's "Database...", "Move this Database to the Server..." and "Copy the Server
// Database to a File...".
void InstallDatabaseCommands(TOrderHost& window);
