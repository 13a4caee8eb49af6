/*
 * Builds the packing-list e-mail: a compose dialog that shows its attachment as a fixed label,
 * helpers that derive the printout title, a file name and a greeting, and three "E-mail this ..."
 * commands. Each command works only when an order is selected, and then passes the current order
 * to the mail controller's SendPackingList. The commands go right after the print command in the
 * Orders menu and in the tree's pop-up menu, and into a new drop-down menu on the print button.
 * Their captions are read again from the settings each time their menu is about to show.
 */
#include "mail/uSendPackingList.h"

#include "core/OrderHost.h"
#include "mail/uEmail.h"
#include "orders/uClasses.h"
#include "reports/uReports.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

TfrmSendPackingList::TfrmSendPackingList(const QString& title, const QString& attachmentName, QWidget* parent)
    : TfrmSendMail(parent)
{
    setObjectName(QStringLiteral("frmSendPackingList"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: E-mail this ") + title);
    // The attachment is the printout itself: shown, not chosen.
    elsbAttachment->hide();
    // The geometry is fixed in pixels so the whole name fits on one row; the tool tip repeats the
    // name in case it is still cut off.
    lblAttachment->move(110, 214);
    lblAttachment->resize(597, 20);
    lblAttachment->setText(attachmentName);
    lblAttachment->setToolTip(attachmentName);
}

QString PackingListTitle(const QString& reportTitle)
{
    // simplified() trims and collapses inner whitespace, so a title made only of spaces counts as
    // empty and falls back to the default.
    const QString title = reportTitle.simplified();
    return title.isEmpty() ? QStringLiteral("Packing List") : title;
}

QString PackingListFileName(const QString& title, const QString& orderNo)
{
    // Each control or reserved character becomes one underscore, so the length does not change;
    // for example, "Packing List" and "A/17" give "Packing List A_17".
    QString name = (title + QLatin1Char(' ') + orderNo).simplified();
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // A name of dots alone would be no file name.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Only leading dots are removed. A name that ends up empty, such as "..." or blank inputs,
    // becomes "Order.pdf"; longer names are cut to 120 characters before ".pdf".
    return (name.isEmpty() ? QStringLiteral("Order") : name.left(120)) + QStringLiteral(".pdf");
}

QString PackingListMessage(const TOrder& order, const QString& title)
{
    // The salutation is preferred, then the full name, then a generic greeting; a full name alone
    // gives "Dear " plus that name and a comma.
    QString name = order.Customer().Salutation.simplified();
    if (name.isEmpty())
        name = order.Customer().FullName.simplified();
    const QString greeting = name.isEmpty() ? QStringLiteral("Dear Customer,") : QStringLiteral("Dear ") + name + ',';
    return greeting + QStringLiteral("\n\nPlease find attached the ") + title + QStringLiteral(" of your order ") +
           order.CustomerOrderNo + QStringLiteral(".\n\nIf you have any questions, simply reply to this e-mail.");
}

void InstallPackingListCommands(TOrderHost& main)
{
    TReportsController& reports = *main.Reports();
    // Each call makes a separate action owned by main, because each menu gets its own. The handler
    // checks both the selection and CurrentOrder, and enables main again after SendPackingList
    // returns.
    auto makeAction = [&main](const char* name) {
        auto* action = new QAction(&main);
        action->setObjectName(QLatin1String(name));
        QObject::connect(action, &QAction::triggered, &main, [&main] {
            if (!main.OrderSelected() || !main.CurrentOrder)
                return;
            main.Mail()->SendPackingList(*main.CurrentOrder);
            main.setEnabled(true);
        });
        return action;
    };
    QAction* tbiEmailPackingList = makeAction("tbiEmailPackingList");
    QAction* tbiEmailPackingListPopup = makeAction("tbiEmailPackingListPopup");
    QAction* tbiEmailPackingListButton = makeAction("tbiEmailPackingListButton");

    // Each right below the print command of its menu.
    const auto insertAfter = [](QMenu* menu, QAction* print, QAction* action) {
        // If print is missing, indexOf gives -1 and value(0) puts the action first; if print is
        // last, value returns null and insertAction appends.
        const QList<QAction*> actions = menu->actions();
        menu->insertAction(actions.value(actions.indexOf(print) + 1), action);
    };
    // Only the first QMenu among the print action's associated objects gets the command; with
    // none, the command stays unplaced.
    for (QObject* object : reports.tbiCustomerOrderReport->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(object)) {
            insertAfter(menu, reports.tbiCustomerOrderReport, tbiEmailPackingList);
            break;
        }
    insertAfter(main.popupmenuCustomerTree, reports.tbiCustomerOrderReportPopup, tbiEmailPackingListPopup);
    // The print button prints on a click; its arrow offers printing and e-mailing.
    auto* printMenu = new QMenu(reports.btnPrintOrder);
    printMenu->setObjectName(QStringLiteral("popupmenuPrintOrder"));
    // This entry mirrors the print action: triggering it triggers the print action, and its text
    // is copied every time the menu opens.
    QAction* tbiPrintOrderButton = printMenu->addAction(reports.tbiCustomerOrderReport->text());
    tbiPrintOrderButton->setObjectName(QStringLiteral("tbiPrintOrderButton"));
    QObject::connect(tbiPrintOrderButton, &QAction::triggered, reports.tbiCustomerOrderReport, &QAction::trigger);
    QObject::connect(printMenu, &QMenu::aboutToShow, tbiPrintOrderButton, [tbiPrintOrderButton, &reports] {
        tbiPrintOrderButton->setText(reports.tbiCustomerOrderReport->text());
    });
    printMenu->addAction(tbiEmailPackingListButton);
    reports.btnPrintOrder->setMenu(printMenu);
    reports.btnPrintOrder->setPopupMode(QToolButton::MenuButtonPopup);

    // The printout's title may change in the options: the captions follow when a menu opens.
    const auto caption = [&main] {
        return QStringLiteral("E-mail this ") + PackingListTitle(main.Settings.CustomerOrderReportTitle);
    };
    // After insertion, the Orders command's first associated object is its menu; if it was never
    // placed, the cast gives null and no refresh is connected.
    const std::pair<QAction*, QMenu*> placed[] = {
        {tbiEmailPackingList, qobject_cast<QMenu*>(tbiEmailPackingList->associatedObjects().value(0))},
        {tbiEmailPackingListPopup, main.popupmenuCustomerTree},
        {tbiEmailPackingListButton, printMenu}};
    // caption reads main's settings on every call. Using the action as the connection's context
    // ends the connection when the action is destroyed.
    for (const auto& [action, menu] : placed) {
        action->setText(caption());
        if (menu)
            QObject::connect(menu, &QMenu::aboutToShow, action, [action = action, caption] {
                action->setText(caption());
            });
    }
}
