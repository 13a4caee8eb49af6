// The drawn windows on a high-DPI screen (200 %): pictures painted for the window are as sharp as the
// widgets' own drawing, not a 1x picture blown up into 2x2 blocks.
#include "TestSupport.h"

#include "core/uPellomarShow.h"
#include "masters/uCustomerDialogs.h"

#include <QApplication>
#include <QLabel>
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
        QCOMPARE(picture->pixmap().size(), dialog->size() * 2);
        QCOMPARE(dialog->grab().size(), dialog->size() * 2);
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
