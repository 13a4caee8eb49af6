#pragma once

#include "mail/uSendMail.h"

class TOrder;
class TOrderHost;

// The message that goes with the order printout to the customer; the printout is attached as a PDF.
class TfrmSendPackingList : public TfrmSendMail
{
    Q_OBJECT
public:
    TfrmSendPackingList(const QString& title, const QString& attachmentName, QWidget* parent = nullptr);
};

// The printout's title as the commands and the message name it ("Packing List" when none is set).
QString PackingListTitle(const QString& reportTitle);
// The attachment's name: title and order number, without the characters file systems refuse.
QString PackingListFileName(const QString& title, const QString& orderNo);
// The short message offered with it, to be changed at will.
QString PackingListMessage(const TOrder& order, const QString& title);

// "E-mail this Packing List" on the Orders menu, the orders tree's pop-up menu and the print button's
// menu, for the selected order.
void InstallPackingListCommands(TOrderHost& main);
