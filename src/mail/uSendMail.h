#pragma once

#include "mail/uMailDialog.h"

class QPlainTextEdit;

// A free plain-text e-mail to the customer of the selected order.
class TfrmSendMail : public TMailDialogBase
{
    Q_OBJECT
public:
    explicit TfrmSendMail(QWidget* parent = nullptr);
    QPlainTextEdit* memEmail;
};
