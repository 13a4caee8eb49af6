#pragma once

#include "mail/uSmtp.h"

#include <functional>

class QWidget;

// Runs one SMTP session of client (session calls its Send or TestLogin) under a small modal window
// "E-mailing..." with a Cancel button over parent: the other windows take no input meanwhile but keep
// painting, and Cancel ends the session at once.
TSmtpOutcome RunSmtpSession(QWidget* parent, TSmtpClient& client,
                            const std::function<TSmtpOutcome()>& session);
