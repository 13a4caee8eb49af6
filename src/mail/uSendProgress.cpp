/*
 * Runs one SMTP session synchronously inside an indeterminate, application-modal progress dialog.
 * The dialog's Cancel calls the client's Cancel, and the dialog is hidden before the session's
 * outcome is returned.
 */
#include "mail/uSendProgress.h"

#include <QProgressDialog>

TSmtpOutcome RunSmtpSession(QWidget* parent, TSmtpClient& client,
                            const std::function<TSmtpOutcome()>& session)
{
    QProgressDialog window(QStringLiteral("E-mailing..."), QStringLiteral("Cancel"), 0, 0, parent);
    window.setObjectName(QStringLiteral("frmEmailing"));
    window.setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: E-mailing"));
    window.setWindowModality(Qt::ApplicationModal);
    window.setAutoClose(false);
    window.setAutoReset(false);
    window.setMinimumDuration(0);
    QObject::connect(&window, &QProgressDialog::canceled, &window, [&client] { client.Cancel(); });
    window.show();
    const TSmtpOutcome outcome = session();
    window.hide();
    return outcome;
}
