#include "ModalScript.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "core/DateTimeUtils.h"
#include "core/Prices.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "core/uRecords.h"
#include "entry/uAddASubItem.h"
#include "entry/uCompleteOrder.h"
#include "entry/uMainAddAnOrder.h"
#include "masters/uManageProducts.h"
#include "masters/uProductDialogs.h"
#include "orders/uBox32.h"
#include "orders/uClasses.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>
#include <numeric>

Q_DECLARE_METATYPE(QLocale)

namespace {

const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

// The desktop's language as the program meets it: Qt's default locale and the regional values the
// program's formats and readers use, both from that locale (the tests' support pins English ones).
void useLocale(const QLocale& locale)
{
    QLocale::setDefault(locale);
    Regional::set(TRegional::fromLocale(QLocale()));
}

QStringList shownTexts()
{
    QStringList texts;
    for (const MessageBoxHook::Shown& box : MessageBoxHook::shown())
        texts << box.text;
    return texts;
}

QMap<int, double> prices(const QString& sql)
{
    QMap<int, double> out;
    for (const TRow& row : Db::select(sql))
        out.insert(row.integer("ID"), row.number("Price"));
    return out;
}

QMap<int, double> productPrices()
{
    return prices("select ProductID as ID, Price from Products");
}

QMap<int, double> itemPrices()
{
    return prices("select OrderItemsID as ID, Price from OrderItems");
}

void selectProduct(TMasterListWindow& list, int id)
{
    for (int row = 0; row < list.Rows().size(); ++row)
        if (list.Rows()[row].ID == id)
            list.tree->setCurrentItem(list.tree->topLevelItem(row));
}

// A window a refused price kept open is closed, so that the test goes on to say what was stored.
void closeIfOpen(QDialog* dialog)
{
    if (!dialog->isVisible())
        return;
    MessageBoxHook::queueAnswer(mrYes);
    dialog->reject();
}

// The prices of the table: whole, cents, thousands, and more decimals than a field's two.
const QVector<double> kPrices{50.0, 99.95, 1234.5, 3470.99, 1234567.89, 12.345};

} // namespace

class TestRegional : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitTestEnvironment(); }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        Regional::set(TRegional::english());
        MessageBoxHook::clear();
    }

    void storedUnchanged_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shown"); // 1234.5 in the price fields
        QTest::addColumn<QString>("typed"); // 4321.5 as the user of that desktop types it
        QTest::newRow("C") << QLocale::c() << "1,234.50"
                           << "4,321.50";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "1,234.50"
                               << "4,321.50";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "1.234,50"
                               << "4.321,50";
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France)
                               << QString::fromUtf8("1\u202f234,50") << "4 321,50";
    }
    // Prices shown in the desktop's format and stored again unchanged keep their value, through the
    // real windows: Manage Products › Edit this Product › Finish, Ordered Items › Update Item › Finish;
    // a price typed in the wizard the way the desktop writes it, or in the plain form, is stored as
    // meant, and so is the new product the wizard creates from it.
    void storedUnchanged()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        MainWindowFixture f{kQuiet}; // sets the English formats of every test: the locale's come after
        useLocale(locale);
        QCOMPARE(FormatPriceField(1234.5), shown);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        TCustomerFields c;
        c.FullName = "Ann Field";
        c.CompanyName = "Field Ltd";
        c.Salutation = "Ann";
        const int customer = AddCustomer(c);
        const int order = AddOrder("PO-1", "W00001", 1, customer, 0);
        QVector<int> products;
        for (int i = 0; i < kPrices.size(); ++i) {
            products << AddProduct("Item", QString("M-%1").arg(i), 0, kPrices[i]);
            AddOrderItem(0, products.last(), 1, kPrices[i], order);
        }
        w.ReloadOrders();
        MessageBoxHook::clear();
        const QMap<int, double> productsBefore = productPrices(), itemsBefore = itemPrices();
        QCOMPARE(productsBefore.values().size(), kPrices.size());

        // Every product through its edit dialog, changing nothing.
        QStringList filled;
        ModalScript manage;
        manage.on("frmManageProducts", [&](QDialog* d) {
            auto* list = static_cast<TfrmManageProducts*>(d);
            for (int id : products) {
                selectProduct(*list, id);
                actInModal("frmEditAProduct", [&](QDialog* edit) {
                    filled << static_cast<TfrmEditAProduct*>(edit)->edUnitPrice->text();
                    static_cast<TfrmEditAProduct*>(edit)->btnFinish->click();
                    closeIfOpen(edit);
                });
                list->btnEdit->click();
            }
            list->btnClose->click();
        });
        manage.run([&] { w.findChild<QAction*>("tbiManageProducts")->trigger(); });
        QCOMPARE(manage.done(), 1);
        QCOMPARE(filled.size(), kPrices.size());
        QCOMPARE(filled.value(2), shown);
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(productPrices(), productsBefore);

        // Every item of the order through Update Item, changing nothing.
        const double totalBefore = w.LoadedOrders.value(0)->OrderValue;
        QCOMPARE(totalBefore, std::accumulate(kPrices.begin(), kPrices.end(), 0.0));
        w.findChild<QTreeView*>("treeBrevanta")
            ->setCurrentIndex(w.findChild<QTreeView*>("treeBrevanta")->model()->index(0, 0));
        ModalScript items;
        items.on("frmAddASubItem", [&](QDialog* d) {
            auto* step = static_cast<TfrmAddASubItem*>(d);
            for (int i = 0; i < kPrices.size(); ++i) {
                step->treeBrevanta->setCurrentItem(step->treeBrevanta->topLevelItem(0)->child(i));
                step->elbtnUpdateSubitem->click();
            }
            step->btnNext->click();
            closeIfOpen(d);
        });
        items.run([&] { w.findChild<QAction*>("tbiEditCustomerOrderOrderItems")->trigger(); });
        QCOMPARE(items.done(), 1);
        QCOMPARE(shownTexts(), QStringList());
        QCOMPARE(itemPrices(), itemsBefore);
        QCOMPARE(w.LoadedOrders.value(0)->OrderValue, totalBefore);

        // A new order: one price typed as the desktop writes it, one in the plain form, both of
        // products not stored yet.
        ModalScript wizard;
        wizard.on("frmMainAddAnOrder", [](QDialog* d) {
            auto* step = static_cast<TfrmMainAddAnOrder*>(d);
            step->edCompany->setText("Nordic AB");
            step->edFullName->setText("Zoe Berg");
            step->edSalutation->setText("Zoe");
            step->edCustomersOrderNumber->setText("PO-NEW");
            step->btnNext->click();
        });
        wizard.on("frmAddASubItem", [&](QDialog* d) {
            auto* step = static_cast<TfrmAddASubItem*>(d);
            for (const auto& [model, price] : {std::make_pair(QString("Typed"), typed),
                                               std::make_pair(QString("Plain"), QString("4500.99"))}) {
                step->edProductName->setText("New");
                step->edProductModel->setText(model);
                step->edProductPrice->setText(price);
                step->edProductQuantity->setText("1");
                step->elbtnAddNewSubitem->click();
            }
            step->btnNext->click();
            closeIfOpen(d);
        });
        wizard.on("frmSetupProcessChartStages",
                  [](QDialog* d) { d->findChild<QPushButton*>("btnNext")->click(); });
        wizard.on("frmCompleteOrder",
                  [](QDialog* d) { static_cast<TfrmCompleteOrder*>(d)->btnFinish->click(); });
        wizard.run([&] { w.tbiAddOrder->trigger(); });
        QCOMPARE(wizard.done(), 4);
        QCOMPARE(shownTexts(), QStringList());
        for (const auto& [model, price] :
             {std::make_pair("Typed", 4321.5), std::make_pair("Plain", 4500.99)}) {
            const QString sql =
                QString("select OrderItems.Price as ItemPrice, Products.Price from OrderItems, "
                        "Products where OrderItems.ProductID = Products.ProductID and "
                        "ProductModel = '%1'")
                    .arg(model);
            const QVector<TRow> stored = Db::select(sql);
            QCOMPARE(stored.size(), 1);
            QCOMPARE(stored[0].number("ItemPrice"), price);
            QCOMPARE(stored[0].number("Price"), price);
        }
    }

    // On a desktop whose thousands separator is the plain form's point, "1.234" could be either price:
    // it is refused with a message naming the field, and nothing is stored; each reading typed alone
    // without thousands is taken.
    void captionsInOneLanguage_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("money");  // 3570.95 with the desktop's symbol
        QTest::addColumn<QString>("chosen"); // with "$" chosen in the options
        QTest::addColumn<QString>("due");    // the summary's due date line, 25 days ahead
        QTest::addColumn<QString>("dueShort");
        QTest::newRow("C") << QLocale::c() << "$3,570.95" << "$3,570.95" << "Thursday, 7 January 2027, 25 days time"
                           << "07/01/2027, 25 days time";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "$3,570.95"
                               << "$3,570.95" << "Thursday, January 7, 2027, 25 days time"
                               << "1/7/27, 25 days time";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << QString::fromUtf8("3.570,95\u00A0€")
                               << QString::fromUtf8("3.570,95\u00A0$") << "Thursday, 7 January 2027, 25 days time"
                               << "07.01.27, 25 days time";
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France)
                               << QString::fromUtf8("3\u202F570,95\u00A0€") << QString::fromUtf8("3\u202F570,95\u00A0$")
                               << "Thursday, 7 January 2027, 25 days time" << "07/01/2027, 25 days time";
    }
    // Amounts carry the desktop's symbol where its language puts it, also one chosen in the options;
    // dates in captions name days and months in the program's language, or are the desktop's numeric
    // date where the box is narrow, never a cut-off mixture.
    void captionsInOneLanguage()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, money);
        QFETCH(QString, chosen);
        QFETCH(QString, due);
        QFETCH(QString, dueShort);
        useLocale(locale);
        QCOMPARE(FormatMoney(3570.95, QString()), money);
        QCOMPARE(FormatMoney(3570.95, "$"), chosen);
        TSettings settings;
        QCOMPARE(FormatMoney(3570.95, settings.currency()), money); // nothing chosen: the desktop's
        const TDateTime now = EncodeDate(2026, 12, 13) + 0.5;
        SetNowOverride(now);
        const TSummaryLine line = DueDateLine(now + 25, false);
        QCOMPARE(line.text, due);
        QCOMPARE(line.shorter, QStringList{dueShort});
        for (int width : {560, 300}) {
            QImage image(width, 145, QImage::Format_ARGB32);
            TOrderSummaryBox box(&image, 0, 0, width, 145, width, 140);
            box.SetOrderValues("PO-1", "W1", false, false, false, now - 5, now + 25, money);
            box.Draw();
            const TCleverString32* shown = box.valueLine(TOrderSummaryBox::DueDateValue);
            QCOMPARE(shown->shownText(), width == 560 ? due : dueShort);
            QVERIFY(SummarySpokenText(box).contains(due)); // read out whole
        }
        SetNowOverride(0);
    }

    void unclearPriceRefused()
    {
        useLocale(QLocale(QLocale::German, QLocale::Germany));
        TestDatabase db;
        const int product = AddProduct("Television", "TV-1", 0, 500.0);
        {
            TfrmEditAProduct edit("€");
            QVERIFY(edit.Load(product));
            edit.show();
            QCOMPARE(edit.edUnitPrice->text(), QString("500,00"));
            edit.edUnitPrice->setText("€ 1.234");
            edit.btnFinish->click();
            QCOMPARE(MessageBoxHook::lastText(),
                     QString("The Unit Price \"€ 1.234\" could mean 1.234,00 or 1,234. Please type it "
                             "without a thousands separator: 1234,00 or 1,234."));
            QVERIFY(edit.isVisible());
            QCOMPARE(edit.edUnitPrice->text(), QString("1.234"));
            QCOMPARE(Db::select("select Price from Products").value(0).number("Price"), 500.0);
        }
        for (const auto& [typed, stored] :
             {std::make_pair("1234,00", 1234.0), std::make_pair("1,234", 1.234)}) {
            TfrmEditAProduct edit("€");
            QVERIFY(edit.Load(product));
            edit.show();
            edit.edUnitPrice->setText(typed);
            edit.btnFinish->click();
            QCOMPARE(edit.result(), int(QDialog::Accepted));
            QCOMPARE(Db::select("select Price from Products").value(0).number("Price"), stored);
        }

        TOrder order;
        order.EditCustomer().FullName = "Ann";
        TOrderItem* item = order.AddItem();
        item->ProductCategory = "Television";
        item->Quantity = 1;
        item->Price = 99.95;
        TfrmAddASubItem step(&order, "€");
        step.show();
        step.treeBrevanta->setCurrentItem(step.treeBrevanta->topLevelItem(0)->child(0));
        QCOMPARE(step.edProductPrice->text(), QString("99,95"));
        step.edProductPrice->setText("12.500");
        step.elbtnUpdateSubitem->click();
        QCOMPARE(MessageBoxHook::lastText(),
                 QString("The Product Price \"12.500\" could mean 12.500,00 or 12,50. Please type it "
                         "without a thousands separator: 12500,00 or 12,50."));
        QCOMPARE(item->Price, 99.95);
        step.edProductName->setText("Cable");
        step.edProductPrice->setText("3.000");
        step.edProductQuantity->setText("2");
        step.elbtnAddNewSubitem->click();
        QVERIFY(MessageBoxHook::lastText().endsWith(
            "The Product Price \"3.000\" could mean 3.000,00 or 3,00. Please type it without a thousands "
            "separator: 3000,00 or 3,00.\r\n"));
        QCOMPARE(order.Items.size(), 1);
    }
};

QTEST_MAIN(TestRegional)
#include "test_regional.moc"
