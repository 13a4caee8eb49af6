// The drawn windows on a high-DPI screen (200 %): pictures painted for the window are as sharp as the
// widgets' own drawing, not a 1x picture blown up into 2x2 blocks.
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uEditProcessChart.h"
#include "charts/uStateCharts.h"
#include "core/ImageView.h"
#include "core/uPellomarShow.h"
#include "entry/uSetupProcessChart.h"
#include "mail/uChartPicture.h"
#include "mail/uTemplates.h"
#include "masters/uCustomerDialogs.h"
#include "orders/uClasses.h"

#include <QApplication>
#include <QLabel>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

class TestHiDpi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InitTestEnvironment();
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
    }

    void drawnWindowsAreSharp_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("message box") << "message box";
        QTest::newRow("customer dialog") << "customer dialog";
    }
    void drawnWindowsAreSharp()
    {
        QFETCH(QString, window);
        std::unique_ptr<QDialog> dialog;
        if (window == "message box") {
            auto* box = new TfrmPellomarShow;
            box->setText(QStringLiteral("Please select an Order first."));
            box->setButtons(mbOK);
            box->drawIcon(mtInformation);
            dialog.reset(box);
        } else {
            dialog.reset(new TfrmAddACustomer);
        }
        dialog->show();
        QApplication::processEvents();
        auto* picture = dialog->findChild<QLabel*>(QStringLiteral("imgMain"));
        QVERIFY(picture);
        // Drawn with the screen's pixels, not a window-sized picture that the screen blows up.
        QCOMPARE(picture->pixmap().devicePixelRatio(), 2.0);
        QCOMPARE(picture->pixmap().size(), picture->size() * 2);
        QCOMPARE(dialog->grab().size(), dialog->size() * 2);
    }

    // The main window's drawn areas paint with the screen's pixels: the title, the user box, the
    // summary box, the process chart and the memo chart.
    void mainWindowAreasAreSharp()
    {
        MainWindowFixture f("[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n", true);
        QVERIFY(f.start());
        TfrmMainPellomarAlpha& w = *f.window;
        w.resize(1400, 900);
        QApplication::processEvents();
        auto* tree = w.findChild<QTreeView*>("treeBrevanta");
        tree->setCurrentIndex(tree->model()->index(0, 0));
        QVERIFY(w.CurrentOrder);
        QVERIFY(w.MemoPanelShown());
        for (const char* name : {"imgBrevantaTitle", "imgTopLeft", "imgMiddleMiddle", "imgOrderProgress",
                                 "imgMiddleBottom", "imgTasks"}) {
            auto* view = w.findChild<TImage32View*>(name);
            QVERIFY2(view && view->isVisible(), name);
            QVERIFY2(view->width() > 1, name);
            QCOMPARE(view->Bitmap().devicePixelRatio(), 2.0);
            QCOMPARE(view->Bitmap().size(), view->BitmapSize() * 2);
            QCOMPARE(view->BitmapSize(), view->size());
        }
    }

    // The chart previews of the chart editor and of the new order's step 3 paint with the screen's
    // pixels too; the chart picture for an e-mail keeps its size.
    void chartPreviewsAreSharp()
    {
        TestDatabase db;
        TGraphicalStateChart chart(nullptr, nullptr, false);
        for (const char* caption : {"Acknowledge", "Build", "Deliver"})
            chart.AddStage(caption, false, 0, 0, QString(), false, false, false, false);
        TfrmEditProcessChart editor;
        editor.LoadForEditing(chart);
        TAddOrder holder;
        TfrmSetupProcessChartStages step3(holder.Order(), false);
        for (QDialog* window : std::initializer_list<QDialog*>{&editor, &step3}) {
            window->show();
            QApplication::processEvents();
            int previews = 0;
            for (TImage32View* view : window->findChildren<TImage32View*>()) {
                if (!view->isVisible() || view->width() < 50)
                    continue;
                ++previews;
                QCOMPARE(view->Bitmap().devicePixelRatio(), 2.0);
                QCOMPARE(view->Bitmap().size(), view->BitmapSize() * 2);
            }
            QVERIFY2(previews > 0, qPrintable(window->objectName()));
            window->hide();
        }
        QVERIFY(SaveChartPicture(chart, 0));
        const QImage picture(MailFiles::ChartPictureBmp());
        QCOMPARE(picture.width(), 225);
    }
};

int main(int argc, char* argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_hidpi.moc"
