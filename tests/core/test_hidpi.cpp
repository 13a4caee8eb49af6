// The drawn windows on a high-DPI screen (200 %): pictures painted for the window are as sharp as the
// widgets' own drawing, not a 1x picture blown up into 2x2 blocks.
#include "PictureChecks.h"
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
        QRect heading; // where the picture writes, in window units
        if (window == "message box") {
            auto* box = new TfrmPellomarShow;
            box->setText(QStringLiteral("Please select an Order first."));
            box->setButtons(mbOK);
            box->drawIcon(mtInformation);
            dialog.reset(box);
            heading = QRect(40, 8, 200, 24); // the title in the band
        } else {
            dialog.reset(new TfrmAddACustomer);
            heading = QRect(38, 10, 200, 24); // "Add a new Customer" and the like
        }
        dialog->show();
        QApplication::processEvents();
        auto* picture = dialog->findChild<QLabel*>(QStringLiteral("imgMain"));
        QVERIFY(picture);
        QCOMPARE(picture->pixmap().devicePixelRatio(), 2.0);
        const QImage shot = dialog->grab().toImage();
        QCOMPARE(shot.width(), dialog->width() * 2);
        const double detail =
            Pictures::EvenBlockDetail(shot, QRect(heading.topLeft() * 2, heading.size() * 2));
        QVERIFY2(detail > 0.5, qPrintable(QString::number(detail)));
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
