/*
 * Qt Test suite that drives the customer and product master lists and their add and edit dialogs
 * against a fresh test database for each slot, then checks both the widgets and the stored rows.
 * Before every slot, init clears the MessageBoxHook and builds a new TestDatabase, and cleanup
 * drops it, so each slot starts with empty tables and no queued answers or recorded messages.
 * Modal dialogs are worked through ModalScript, which is given a handler per dialog name and
 * drives dialogs opened inside run(). Message boxes are answered and read back through
 * MessageBoxHook. The helpers add a customer, read the company column of a list and select a row
 * by record ID.
 */
#include "ModalScript.h"
#include "PictureChecks.h"
#include "TestSupport.h"

#include "core/HtmlItemDelegate.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uOrderStoring.h"
#include "masters/uCustomerDialogs.h"
#include "masters/uExtraCustomerDetails.h"
#include "masters/uManageCustomers.h"
#include "masters/uManageProducts.h"
#include "masters/uProductDialogs.h"
#include "masters/uProductRecords.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Returns AddCustomer's result, which the slots use as the customer's ID, for example as the
// customer passed to AddOrder.
int addCustomer(const QString& name, const QString& company)
{
    TCustomerFields c;
    c.FullName = name;
    c.CompanyName = company;
    // A fixed salutation keeps the list's second column predictable, as in "Dear </font>Hi".
    c.Salutation = "Hi";
    return AddCustomer(c);
}

// Collects the second value of each listed row, in list order; QList::value yields an empty string
// for a row with fewer values rather than failing.
QStringList companies(const TMasterListWindow& list)
{
    QStringList out;
    for (const TListedRow& r : list.Rows())
        out << r.Values.value(1);
    return out;
}

// Assumes the tree's top-level items are in the same order as Rows(); with no matching ID the
// selection is left as it was, and with repeated IDs the last match wins.
void selectID(TMasterListWindow& list, int id)
{
    for (int row = 0; row < list.Rows().size(); ++row)
        if (list.Rows()[row].ID == id)
            list.tree->setCurrentItem(list.tree->topLevelItem(row));
}

} // namespace

class TestMasters : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all slots.
    void initTestCase() { InitTestEnvironment(); }
    // Runs before each slot; clearing the hook first keeps answers and texts from the previous
    // slot out of this one.
    void init()
    {
        MessageBoxHook::clear();
        m_db = std::make_unique<TestDatabase>();
    }
    // Dropping the database after each slot leaves nothing for the next one.
    void cleanup() { m_db.reset(); }

    // The company filter runs once, 650 ms after the last keystroke, and not at all when the text comes
    // back to what is listed; an empty company is listed only without a filter.
    void customerFilter()
    {
        // Two of the four companies contain "smi", and one customer has no company, so the counts
        // below can tell the filtered list from the full one.
        addCustomer("Ann Smith", "Smith & Co");
        addCustomer("Bob Smiley", "Smiley Ltd");
        addCustomer("Cy Other", "Other plc");
        addCustomer("No Company", "");
        TfrmManageCustomers list;
        // A null filter loads every customer; this first load is the one query counted.
        list.LoadList(QString());
        list.show();
        QCOMPARE(list.Total(), 4);
        QCOMPARE(list.Visible(), 4);
        QCOMPARE(list.lblTotal->text(), QString("Total: <b>4</b>"));
        QCOMPARE(list.QueriesRun(), 1);
        // The row with the empty company comes first, and its grey second line is empty.
        QCOMPARE(list.treeCustomers->topLevelItem(0)->text(0),
                 QString("<html>No Company<br><font color=clGray></font>"));
        QCOMPARE(list.treeCustomers->topLevelItem(0)->text(1),
                 QString("<html><font color=\"clGray\">Dear </font>Hi<br>"));
        QVERIFY(list.lblPanel->text().contains("No Company")); // the first row is selected

        // The three keystrokes alone must not run a query, so the count is still 1 straight after
        // typing.
        QTest::keyClicks(list.edCompanyFilter, "smi");
        QCOMPARE(list.QueriesRun(), 1);
        // Polls for up to 3000 ms until the delayed query has run.
        QTRY_COMPARE_WITH_TIMEOUT(list.QueriesRun(), 2, 3000);
        // Waiting 800 ms, longer than the 650 ms delay, shows that the earlier keystrokes queued
        // no further query.
        QTest::qWait(800);
        QCOMPARE(list.QueriesRun(), 2); // once, not once per key
        // Total still counts all customers, while Visible and the rows follow the filter.
        QCOMPARE(companies(list), (QStringList{"Smiley Ltd", "Smith & Co"}));
        QCOMPARE(list.Total(), 4);
        QCOMPARE(list.lblVisible->text(), QString("Visible: <b>2</b>"));

        // X then Backspace brings the text back to "smi", which is what is listed, so a full
        // second passes with no new query.
        QTest::keyClick(list.edCompanyFilter, Qt::Key_X);
        QTest::keyClick(list.edCompanyFilter, Qt::Key_Backspace);
        QTest::qWait(1000);
        QCOMPARE(list.QueriesRun(), 2);

        // Clearing the filter lists the customer with no company again, so all four are visible.
        list.edCompanyFilter->clear();
        QTRY_COMPARE_WITH_TIMEOUT(list.Visible(), 4, 3000);
        // With nothing matched, nothing is selected and the details panel is blank.
        list.edCompanyFilter->setText("Zzz");
        QTRY_COMPARE_WITH_TIMEOUT(list.Visible(), 0, 3000);
        QVERIFY(list.lblPanel->text().isEmpty());
    }

    // A customer with an order is refused with the warning; once the order is gone it is deleted, and
    // the list filtered on it ends empty.
    void customerInUse()
    {
        const int id = addCustomer("Dana Used", "Used Ltd");
        // The order refers to this customer, which is what blocks its deletion.
        const int order = AddOrder("PO-1", "W1", 1, id, 0);
        TfrmManageCustomers list;
        list.LoadList("Used");
        QCOMPARE(list.Visible(), 1);

        // The queued Yes answers the confirmation, so the hook records two boxes: the question,
        // then the warning.
        MessageBoxHook::queueAnswer(mrYes);
        list.lblRemoveThisCustomer->click();
        QCOMPARE(MessageBoxHook::shown().size(), 2);
        QCOMPARE(MessageBoxHook::shown()[0].text,
                 QString("Do you wish to delete the currently selected Customer?"));
        QCOMPARE(MessageBoxHook::shown()[1].icon, int(mtWarning));
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("This Customer is being used for one or more Order(s) and cannot be deleted.\r\n\r\n"
                         "To delete this Customer, please remove any Orders to which the Customer is "
                         "allocated first."));
        QCOMPARE(Db::count("select count(*) from Customers"), 1);

        list.lblRemoveThisCustomer->click(); // answered No: nothing happens
        QCOMPARE(Db::count("select count(*) from Customers"), 1);

        // Removing the order row from Brevanta drops the only reference to the customer.
        Db::exec("delete from Brevanta where OrderID = :id", {{"id", order}});
        MessageBoxHook::queueAnswer(mrYes);
        list.lblRemoveThisCustomer->click();
        QCOMPARE(MessageBoxHook::lastText(), QString("The currently selected Customer has been deleted."));
        QCOMPARE(Db::count("select count(*) from Customers"), 0);
        // The list reloads with its "Used" filter still applied, so it ends empty.
        QCOMPARE(list.Visible(), 0);

        // With no row selected, both Edit and Remove give the same prompt instead of opening a
        // dialog or asking to confirm.
        MessageBoxHook::clear();
        list.btnEditCustomer->click();
        QCOMPARE(MessageBoxHook::lastText(), QString("Please select a Customer first."));
        list.lblRemoveThisCustomer->click();
        QCOMPARE(MessageBoxHook::lastText(), QString("Please select a Customer first."));
    }

    // Adding with the further details and editing: every field lands in its column, notes with
    // apostrophes and quotes unchanged; Cancel writes nothing.
    void customerDialogs()
    {
        // Apostrophes, double quotes, a semicolon and "--" must all reach the Notes column
        // unchanged.
        const QString notes = "O'Brien's \"main\" site; don't ring before 9 -- ok?";
        TfrmManageCustomers list;
        list.LoadList(QString());
        {
            ModalScript script;
            script.on("frmAddACustomer", [](QDialog* d) {
                auto* dialog = static_cast<TfrmAddACustomer*>(d);
                dialog->edFullname->setText("Eve O'Hara");
                dialog->edCompany->setText("O'Hara \"Quotes\" Ltd");
                dialog->edSalutation->setText("Eve");
                dialog->edEmailAddress->setText("eve@example.com");
                // The zero-delay timer presses Extra Details from the event loop after this
                // handler returns, rather than opening the nested modal inside it.
                QTimer::singleShot(0, dialog->btnExtraDetails, &QPushButton::click);
            });
            script.on("frmExtraCustomerDetails", [&](QDialog* d) {
                auto* details = static_cast<TfrmExtraCustomerDetails*>(d);
                details->memoNotes->setPlainText(notes);
                details->edCity->setText("Cork");
                details->edIAddress1->setText("PO Box 1");
                details->btnClose->click();
                // 50 ms after the details close, Finish is pressed only if the active modal is the
                // add dialog; qobject_cast gives null for any other window, so nothing is clicked.
                QTimer::singleShot(50, [] {
                    if (auto* add = qobject_cast<TfrmAddACustomer*>(QApplication::activeModalWidget()))
                        add->btnFinish->click();
                });
            });
            script.run([&] { list.btnNewCustomer->click(); });
            // Expects two handled dialogs, one add and one details.
            QCOMPARE(script.done(), 2);
        }
        QCOMPARE(list.Visible(), 1);
        // Changed is set once a customer has been added through the list.
        QVERIFY(list.Changed);
        // value(0) gives a default TRow when the query returns no rows.
        TRow row = Db::select("select * from Customers").value(0);
        QCOMPARE(row.text("FullName"), QString("Eve O'Hara"));
        QCOMPARE(row.text("CompanyName"), QString("O'Hara \"Quotes\" Ltd"));
        QCOMPARE(row.text("EmailAddress"), QString("eve@example.com"));
        QCOMPARE(row.text("City"), QString("Cork"));
        QCOMPARE(row.text("InvoiceAddress1"), QString("PO Box 1"));
        QCOMPARE(row.text("Notes"), notes);

        {
            ModalScript cancel;
            cancel.on("frmEditACustomer", [](QDialog* d) {
                auto* dialog = static_cast<TfrmEditACustomer*>(d);
                QCOMPARE(dialog->edCompany->text(), QString("O'Hara \"Quotes\" Ltd"));
                // Edit opens with the stored company and the focus in the full name field.
                QVERIFY(dialog->focusWidget() == dialog->edFullname); // not hasFocus(): the window may not be active yet under load
                dialog->edSalutation->setText("Dear Eve");
                dialog->btnCancel->click();
            });
            cancel.run([&] { list.btnEditCustomer->click(); });
            QCOMPARE(cancel.done(), 1);
        }
        // The cancelled salutation was not written.
        QCOMPARE(Db::select("select Salutation from Customers").value(0).text("Salutation"), QString("Eve"));
        {
            ModalScript finish;
            finish.on("frmEditACustomer", [](QDialog* d) {
                auto* dialog = static_cast<TfrmEditACustomer*>(d);
                dialog->edSalutation->setText("Ms O'Hara");
                dialog->btnFinish->click();
            });
            finish.run([&] { list.btnEditCustomer->click(); });
            QCOMPARE(finish.done(), 1);
        }
        // Finish in the edit dialog changes the salutation and keeps the notes and city set
        // through the details dialog.
        row = Db::select("select * from Customers").value(0);
        QCOMPARE(row.text("Salutation"), QString("Ms O'Hara"));
        QCOMPARE(row.text("Notes"), notes);
        QCOMPARE(row.text("City"), QString("Cork"));
        QVERIFY(list.lblPanel->text().contains("Dear Ms O'Hara"));

        // Two customers of one name and company may coexist; an all-empty customer is a row too.
        TfrmAddACustomer add;
        // Pressing Finish with every field empty is accepted and stores a row with an empty
        // FullName.
        add.show();
        add.btnFinish->click();
        QCOMPARE(add.result(), int(QDialog::Accepted));
        QCOMPARE(Db::count("select count(*) from Customers where FullName = ''"), 1);
    }

    // A database that refuses the write: the message, the dialog still open, the entries kept.
    void customerDialogDatabaseError()
    {
        // Inserts into Customers now fail until AllowWrites below.
        RefuseWrites("Customers", "insert");
        TfrmAddACustomer add;
        add.show();
        add.edFullname->setText("Kept Name");
        add.btnFinish->click();
        QVERIFY(add.isVisible());
        // A result of 0 means the dialog was neither accepted nor closed.
        QCOMPARE(add.result(), 0);
        QVERIFY(MessageBoxHook::lastText().startsWith("The Customer could not be saved"));
        QCOMPARE(add.edFullname->text(), QString("Kept Name"));
        AllowWrites("Customers", "insert");
        // The same dialog saves on a second Finish, and only one row exists, so the refused
        // attempt left nothing behind.
        add.btnFinish->click();
        QCOMPARE(add.result(), int(QDialog::Accepted));
        QCOMPARE(Db::count("select count(*) from Customers where FullName = 'Kept Name'"), 1);
    }

    // A customer or product deleted elsewhere while its edit window is open is not brought back, and
    // the edit is not reported as saved.
    void editOfADeletedRecord()
    {
        // Rows are inserted directly, without the dialogs, so only the edit windows below touch
        // them.
        const int customer = Db::insert("Customers", {{"FullName", "Gone Soon"}});
        const int product = Db::insert("Products", {{"ProductCategory", "Ovens"}, {"ProductModel", "O-1"}});
        TfrmEditACustomer editCustomer;
        QVERIFY(editCustomer.Load(customer));
        // The "$" passed in is the prefix that prices are shown with, as in "$2.50" further on.
        TfrmEditAProduct editProduct("$");
        QVERIFY(editProduct.Load(product));
        // Both rows are deleted after Load and before Finish, so each dialog holds a record that
        // is no longer stored.
        Db::exec("delete from Customers");
        Db::exec("delete from Products");
        editCustomer.show();
        editCustomer.edFullname->setText("Renamed");
        editCustomer.btnFinish->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("This customer was deleted on another computer; your changes were not saved."));
        QCOMPARE(editCustomer.result(), int(QDialog::Rejected));
        editProduct.show();
        editProduct.btnFinish->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("This product was deleted on another computer; your changes were not saved."));
        // Zero rows show that neither Finish inserted its record again.
        QCOMPARE(Db::count("select count(*) from Customers"), 0);
        QCOMPARE(Db::count("select count(*) from Products"), 0);
    }

    // Each row gives the category, the typed price, the expected message and the stored price; for
    // example, "1,250.50" loses its separator and is stored as 1250.5, and "$99" is stored as 99.
    void productEntry_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message"); // empty: stored
        QTest::addColumn<double>("stored");
        QTest::newRow("thousands") << "TV"
                                   << "1,250.50"
                                   << "" << 1250.5;
        QTest::newRow("currency typed") << "TV"
                                        << "$99"
                                        << "" << 99.0;
        QTest::newRow("two points") << "TV"
                                    << "12.3.4"
                                    << "Please enter a valid Price (format 4500.99) for your New Product."
                                    << 0.0;
        QTest::newRow("empty price") << "TV"
                                     << ""
                                     << "Please enter a valid Price (format 4500.99) for your New Product."
                                     << 0.0;
        QTest::newRow("no category") << ""
                                     << "5"
                                     << "Please enter a Product Category." << 0.0;
    }
    // The new product dialog: the price cleaned back into its field, the checks' messages, the row.
    void productEntry()
    {
        QFETCH(QString, category);
        QFETCH(QString, price);
        QFETCH(QString, message);
        QFETCH(double, stored);
        TfrmAddAProduct add("$");
        add.show();
        add.edProdBaseType->setText(category);
        add.edUnitPrice->setText(price);
        add.btnFinish->click();
        // In every row, refused ones included, Finish rewrites the price field to CleanPriceText
        // of what was typed.
        QCOMPARE(add.edUnitPrice->text(), CleanPriceText(price));
        // A refused entry shows its message, keeps the dialog open and stores no product.
        if (!message.isEmpty()) {
            QCOMPARE(MessageBoxHook::lastText(), message);
            QVERIFY(add.isVisible());
            QCOMPARE(Db::count("select count(*) from Products"), 0);
            return;
        }
        QCOMPARE(add.result(), int(QDialog::Accepted));
        const TRow row = Db::select("select * from Products").value(0);
        QCOMPARE(row.text("ProductCategory"), category);
        // An empty model is stored as an empty string, and DefaultStateID is 0 when none was set.
        QCOMPARE(row.text("ProductModel"), QString(""));
        QCOMPARE(row.number("Price"), stored);
        QCOMPARE(row.integer("DefaultStateID"), 0);
    }

    void enterKey_data()
    {
        QTest::addColumn<bool>("product");
        QTest::addColumn<bool>("onCancel");
        QTest::newRow("customer, in a field") << false << false;
        QTest::newRow("customer, on Cancel") << false << true;
        QTest::newRow("product, in a field") << true << false;
        QTest::newRow("product, on Cancel") << true << true;
    }
    // Enter in a field presses Finish; on a focused Cancel it cancels.
    void enterKey()
    {
        QFETCH(bool, product);
        QFETCH(bool, onCancel);
        // The unique_ptr owns whichever dialog is built and deletes it when the slot ends.
        std::unique_ptr<QDialog> dialog;
        QPushButton* finish = nullptr;
        QPushButton* cancel = nullptr;
        QLineEdit* field = nullptr;
        if (product) {
            auto* add = new TfrmAddAProduct("$");
            add->edProdBaseType->setText("TV");
            add->edUnitPrice->setText("5");
            // The comma operator assigns the dialog and its three widgets in one statement.
            dialog.reset(add), finish = add->btnFinish, cancel = add->btnCancel, field = add->edUnitPrice;
        } else {
            auto* add = new TfrmAddACustomer;
            add->edFullname->setText("Eve O'Hara");
            dialog.reset(add), finish = add->btnFinish, cancel = add->btnCancel, field = add->edEmailAddress;
        }
        dialog->show();
        // Finish being the default button is what makes Return in a line edit press it.
        QVERIFY(finish->isDefault());
        // The cast gives both branches of the conditional the same QWidget* type.
        QWidget* target = onCancel ? static_cast<QWidget*>(cancel) : field;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
        // Return in a field accepts and stores one row; Return on Cancel rejects and stores none.
        QCOMPARE(dialog->result(), int(onCancel ? QDialog::Rejected : QDialog::Accepted));
        QCOMPARE(Db::count(product ? "select count(*) from Products" : "select count(*) from Customers"),
                 onCancel ? 0 : 1);
    }

    // Names, companies, numbers and products put into the captions of the lists (orders tree, customer
    // and product lists, new order summary) show as typed, markup and all.
    void captionsShowValuesAsTyped()
    {
        // The values carry tags and an already-escaped entity, and they must show exactly as
        // typed.
        const QString name = "Ann <b>Bold</b> Smith", company = "A&amp;B <i>Co</i> & Sons";
        const QString number = "<u>P-1</u>", model = "X<br>1", category = "<font color=red>TV</font>";
        addCustomer(name, company);
        InsertProduct(category, model, 0);
        TOrder order;
        order.EditCustomer().FullName = name;
        order.EditCustomer().CompanyName = company;
        order.CustomerOrderNo = number;
        order.EditCustomer().Salutation = "Hi";
        TOrderItem* item = order.AddItem();
        item->ProductCategory = category;
        item->ProductModel = model;
        item->Quantity = 2;
        TfrmManageCustomers customers;
        customers.LoadList(QString());
        TfrmManageProducts products("$");
        products.LoadList(QString());
        QVector<TSummaryRow> customerRows, productRows;
        // Fills the customer and product summary rows for the unsaved order.
        BuildNewOrderSummary(order, "$", customerRows, productRows);
        // Each case pairs a caption with the plain text it must render to.
        const struct
        {
            QString caption;
            QString shown;
        } cases[] = {
            {TOrdersTree::OrderCaption(&order), name + "\n" + company},
            {TOrdersTree::OrderNumberCaption(&order), number},
            {TOrdersTree::ItemCaption(item), "2 x " + model},
            {customers.Rows().value(0).Caption, name + "\n" + company},
            {products.Rows().value(0).Caption, category + "\n" + model},
            {customerRows.value(0).Caption, "Existing Customer\n" + name},
            {productRows.value(0).Caption, category + ", " + model + "\n$0.00"},
        };
        for (const auto& c : cases) {
            QTextDocument doc;
            // The caption is rendered the way THtmlItemDelegate::ToRichText prepares it; line
            // breaks come back as LineSeparator characters and are turned into '\n' before
            // comparing.
            doc.setHtml(THtmlItemDelegate::ToRichText(c.caption));
            QCOMPARE(doc.toPlainText().replace(QChar::LineSeparator, '\n'), c.shown);
            // No fragment may be bold, italic, underlined or red, so none of the markup typed into
            // the values took effect.
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
                for (auto f = b.begin(); !f.atEnd(); ++f) {
                    const QTextCharFormat format = f.fragment().charFormat();
                    QVERIFY2(format.fontWeight() <= QFont::Normal && !format.fontItalic() &&
                                 !format.fontUnderline() && format.foreground().color() != QColor(Qt::red),
                             qPrintable(c.caption));
                }
        }
    }

    // The active tab of the customer details stands out from the others and takes its page's colour.
    void detailsActiveTab()
    {
        TfrmExtraCustomerDetails details;
        details.show();
        QTabBar* bar = details.pcDetails->tabBar();
        // Runs the check with the first tab active and again with the third.
        for (int active : {0, 2}) {
            details.pcDetails->setCurrentIndex(active);
            // tabColour reads a tab's background from the grabbed image, using the tab's rectangle
            // in window coordinates shrunk by 2 px on each side.
            const QImage image = details.grab().toImage();
            auto tabColour = [&](int i) {
                const QRect r = bar->tabRect(i).translated(bar->mapTo(&details, QPoint(0, 0)));
                return Pictures::Background(image, r.adjusted(2, 2, -2, -2));
            };
            const QWidget* page = details.pcDetails->currentWidget();
            // The page colour is sampled from a strip 10 px high that starts 14 px above the
            // page's bottom edge.
            const QColor pageColour =
                Pictures::Background(image, QRect(page->mapTo(&details, QPoint(0, page->height() - 14)),
                                                  QSize(page->width(), 10)));
            QCOMPARE(tabColour(active), pageColour);
            for (int i = 0; i < bar->count(); ++i) {
                if (i == active)
                    continue;
                const QColor a = tabColour(active), other = tabColour(i);
                // Sum of the absolute RGB differences; white against (240,240,240) gives 15+15+15
                // = 45, which passes the 40 threshold.
                const int distance = qAbs(a.red() - other.red()) + qAbs(a.green() - other.green()) +
                                     qAbs(a.blue() - other.blue());
                QVERIFY2(distance >= 40, qPrintable(QString("%1 against %2").arg(a.name(), other.name())));
            }
        }
    }

    // The list of products: captions, a product in use refused, deletable once its item is gone; the
    // edit keeps the default chart, and an item keeps its own price.
    void productList()
    {
        // The third argument becomes DefaultStateID, as the check after the edit shows; the two
        // "TV-1" rows differ only in that value and in price.
        const int used = AddProduct("Television", "TV-1", 7, 500.0);
        AddProduct("Television", "TV-1", 0, 510.0);
        AddProduct("Cable", "", 0, 2.5);
        const int order = AddOrder("PO-1", "W1", 1, addCustomer("A", "B"), 0);
        // The item's price of 450 differs from the product's 500, so it can be checked apart from
        // the product's own price.
        const int item = AddOrderItem(0, used, 1, 450.0, order);
        TfrmManageProducts list("$");
        list.LoadList(QString());
        QCOMPARE(list.Total(), 3);
        // Cable is listed first; its empty model leaves an empty grey line, and its price shows as
        // "$2.50".
        QCOMPARE(list.treeProducts->topLevelItem(0)->text(0),
                 QString("<html>Cable<br><font color=clGray></font>"));
        QCOMPARE(list.treeProducts->topLevelItem(0)->text(1),
                 QString("<html><font color=\"clGray\"></font><br>$2.50"));
        // The product is selected by ID because two rows share the same category and model.
        selectID(list, used);
        QCOMPARE(list.SelectedID(), used);
        QVERIFY(list.lblPanel->text().contains("$500.00"));

        {
            ModalScript script;
            script.on("frmEditAProduct", [](QDialog* d) {
                auto* dialog = static_cast<TfrmEditAProduct*>(d);
                // The stored 500.0 is shown with two decimals, and the focus starts in the
                // category field.
                QCOMPARE(dialog->edUnitPrice->text(), QString("500.00"));
                QVERIFY(dialog->focusWidget() == dialog->edProdBaseType);
                dialog->edProdModel->setText("TV-1 Mk2");
                dialog->edUnitPrice->setText("1,999.00");
                dialog->btnFinish->click();
            });
            script.run([&] { list.btnEdit->click(); });
            QCOMPARE(script.done(), 1);
        }
        TRow product = Db::select("select * from Products where ProductID = :id", {{"id", used}}).value(0);
        QCOMPARE(product.text("ProductModel"), QString("TV-1 Mk2"));
        QCOMPARE(product.number("Price"), 1999.0);
        // The edit leaves DefaultStateID at 7 and does not change the price already stored on the
        // order item.
        QCOMPARE(product.integer("DefaultStateID"), 7);
        QCOMPARE(Db::select("select Price from OrderItems").value(0).number("Price"), 450.0);

        // "Tele" lists the two Television rows, the one in use among them.
        list.LoadList("Tele");
        selectID(list, used);
        QCOMPARE(list.SelectedID(), used);
        MessageBoxHook::queueAnswer(mrYes);
        list.lblRemoveThisProduct->click();
        QCOMPARE(
            MessageBoxHook::lastText(),
            QString("This Product is being used in one or more Order(s) and it cannot be deleted.\r\n\r\n"
                    "To delete this Product, please remove it from any Orders that it is being used in "
                    "first."));
        // With its only item removed, the product is no longer in use.
        Db::exec("delete from OrderItems where OrderItemsID = :id", {{"id", item}});
        MessageBoxHook::queueAnswer(mrYes);
        list.lblRemoveThisProduct->click();
        QCOMPARE(MessageBoxHook::lastText(), QString("The currently selected Product has been deleted."));
        // The other Television row stays visible under the filter.
        QCOMPARE(Db::count("select count(*) from Products"), 2);
        QCOMPARE(list.Visible(), 1);
        QCOMPARE(list.Total(), 3); // kept while a filter applies

        // The edit dialog's own price message.
        TfrmEditAProduct edit("$");
        // After the deletion the selection is on the remaining row, which loads into a fresh edit
        // dialog.
        QVERIFY(edit.Load(list.SelectedID()));
        edit.show();
        edit.edUnitPrice->setText("1.2.3");
        edit.btnFinish->click();
        // The edit dialog's wording says "your Product", while the add dialog's says "your New
        // Product".
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("Please enter a valid Price (format 4500.99) for your Product."));
    }

private:
    // Owns the database for the current slot; it is created in init and reset in cleanup.
    std::unique_ptr<TestDatabase> m_db;
};

// Creates the application and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMasters)
#include "test_masters.moc"
