// How the windows look on other desktops than a light one at 1x, judged from their pixels.
#include "PictureChecks.h"
#include "TestSupport.h"

#include "app/uMain.h"
#include "charts/uEditProcessChart.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/uPellomarShow.h"
#include "entry/uAddASubItem.h"
#include "masters/uCustomerDialogs.h"
#include "masters/uManageCustomers.h"
#include "masters/uMasterList.h"
#include "masters/uProductDialogs.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QByteArray kQuiet = "[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\n";

struct Area
{
    QString what;
    QImage image;
    QRect rect; // null: the whole picture
};

} // namespace

class TestLooks : public QObject
{
    Q_OBJECT

    QPalette m_palette;
    QString m_style;

private slots:
    void initTestCase()
    {
        InitTestEnvironment();
        m_palette = QApplication::palette();
        m_style = QApplication::style()->name();
    }
    void init() { MessageBoxHook::clear(); }
    void cleanup()
    {
        QApplication::setStyle(m_style);
        QApplication::setPalette(m_palette);
    }

    // On a dark desktop (the Fusion style with a dark palette) every writing of the program stands out
    // from its ground: the menus, the orders tree, the message box, the customer window's panel.
    void darkDesktop()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(Pictures::DarkDesktopPalette());
        MainWindowFixture f(kQuiet, true); // with the sample orders
        QVERIFY(f.start());
        QVector<Area> areas;
        areas.append({"menu bar", f.window->menuBar()->grab().toImage(), {}});
        QMenu* orders = f.window->menuBar()->actions().value(0)->menu();
        QVERIFY(orders);
        orders->popup(QPoint(0, 0));
        QApplication::processEvents();
        areas.append({"Orders menu", orders->grab().toImage(), orders->rect().adjusted(2, 2, -2, -2)});
        orders->hide();

        QTreeView* tree = f.window->OrdersTree()->treeBrevanta;
        tree->clearSelection();
        tree->setCurrentIndex({});
        QApplication::processEvents();
        const QModelIndex row = tree->model()->index(0, 0);
        QVERIFY(row.isValid());
        const QRect rowRect = tree->visualRect(row);
        const QRect numberCell(tree->header()->sectionViewportPosition(1), rowRect.top(),
                               tree->header()->sectionSize(1), rowRect.height());
        areas.append({"order number", tree->viewport()->grab().toImage(), numberCell});
        areas.append({"customer name", tree->viewport()->grab().toImage(),
                      QRect(tree->header()->sectionViewportPosition(0) + 24, rowRect.top(),
                            tree->header()->sectionSize(0) - 24, rowRect.height())});

        TfrmPellomarShow box;
        box.setText(QStringLiteral("Please select an Order first."));
        box.setButtons(mbOK);
        box.show();
        areas.append({"message box", box.grab().toImage(), box.lblText->geometry()});

        TfrmManageCustomers customers;
        customers.LoadList(QString());
        customers.show();
        QVERIFY(customers.tree->topLevelItemCount() > 0);
        customers.tree->setCurrentItem(customers.tree->topLevelItem(0));
        QVERIFY(!customers.lblPanel->text().isEmpty());
        areas.append({"customer panel", customers.grab().toImage(), customers.lblPanel->geometry()});

        for (const Area& a : areas) {
            const double contrast = Pictures::InkContrast(a.image, a.rect);
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2").arg(a.what).arg(contrast)));
        }
    }

    // A message box is as big as its words: a line gives a small box with the icon at the top left of
    // the text; long text wraps inside a readable width, and a path too long to wrap widens the box.
    void messageBoxFitsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("maxHeight");
        QTest::newRow("one line") << "Please select an Order first." << int(mtInformation) << 150;
        QTest::newRow("plain") << "An error occured while creating the Form." << -1 << 120;
        QTest::newRow("paragraphs")
            << "Are you sure that you want to completely replace the current database with the backup "
               "copy?\r\n\r\nThe backup copy is /home/someone/.local/share/Pellomar Brevanta Lite/"
               "PellomarBrevantaLite_Backup.mdb, made on 12 Dec 2026 at 14:05."
            << int(mtWarning) << 260;
        QTest::newRow("long path") << "Written to /srv/a-rather-long-folder-name/that-has-no-spaces/in-it/"
                                      "anywhere-at-all/customerorders_export.txt"
                                   << int(mtInformation) << 200;
    }
    void messageBoxFitsItsText()
    {
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(int, maxHeight);
        TfrmPellomarShow box;
        box.setText(text);
        if (icon >= 0) {
            box.setButtons(mbOK);
            box.drawIcon(TMsgIcon(icon));
        }
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY2(box.height() <= maxHeight, qPrintable(QString::number(box.height())));
        QVERIFY(box.width() < QGuiApplication::primaryScreen()->availableGeometry().width());
        // The whole text is shown: its lines fit the label, which lies inside the box above the buttons.
        QLabel* label = box.lblText;
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        for (const QString& word : text.split(QRegularExpression("[\\s/]+")))
            QVERIFY2(label->fontMetrics().horizontalAdvance(word) <= label->width(), qPrintable(word));
        QVERIFY(box.rect().contains(label->geometry()));
        QVERIFY(label->geometry().bottom() < box.btnOK->geometry().top());
        QCOMPARE(box.imgMain->isVisible(), icon >= 0);
        if (icon >= 0) {
            const QRect picture = box.imgMain->geometry();
            QVERIFY(picture.right() < label->geometry().left());
            QVERIFY(qAbs(picture.top() - label->geometry().top()) <= 8);
            QVERIFY(picture.bottom() < box.btnOK->geometry().top());
            QVERIFY(!box.imgMain->accessibleName().isEmpty());
        }
    }

    // Wrapped lines keep apart: below the descenders of one line ("gjpqy") and above the ascenders and
    // capitals of the next ("bdhklT") stay clear pixel rows, in the drawn notes of the wizards and the
    // options and in the labels of the tutorial and the message box.
    void wrappedLinesKeepApart_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QFont>("font");
        QTest::newRow("drawn note") << "note" << TahomaFont(8);
        QTest::newRow("label 8 pt") << "plain" << TahomaFont(8);
        QTest::newRow("rich label 9 pt") << "rich" << TahomaFont(9);
        QTest::newRow("message box") << "plain" << TahomaPixelFont(15);
    }
    void wrappedLinesKeepApart()
    {
        QFETCH(QString, how);
        QFETCH(QFont, font);
        // The ink rows of one line drawn with the other left blank.
        const auto inkRows = [&](const QString& first, const QString& second) {
            QImage image;
            if (how == "note") {
                image = QImage(200, 60, QImage::Format_ARGB32);
                image.fill(Qt::white);
                QPainter p(&image);
                DialogKit::Note(p, QRect(0, 0, 200, 60), first + "\n" + second);
            } else {
                QLabel label(how == "rich" ? "<p>" + first + "<br>" + second + "</p>"
                                           : first + "\n" + second);
                label.setFont(font);
                label.setWordWrap(true);
                label.setStyleSheet("background: white; color: black;");
                label.resize(200, label.heightForWidth(200));
                image = label.grab().toImage();
            }
            QPair<int, int> rows(image.height(), -1);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 200)
                        rows = {qMin(rows.first, y), qMax(rows.second, y)};
            return rows;
        };
        const QString blank(QChar(0x00A0));
        const auto descenders = inkRows("gjpqy gjpqy", blank);
        const auto capitals = inkRows(blank, "bdhklT bdhklT");
        QVERIFY(descenders.second >= 0 && capitals.second >= 0);
        QVERIFY2(capitals.first - descenders.second - 1 >= 2,
                 qPrintable(QString("descenders down to %1, capitals from %2")
                                .arg(descenders.second)
                                .arg(capitals.first)));
    }

    // A desktop without Tahoma gives a wider face (DejaVu Sans where only the package's dependencies
    // are installed): it is set smaller, so a caption takes the room it has in Tahoma, bold as well.
    void fallbackFaceAsWideAsTahoma()
    {
        QCOMPARE(FallbackScale(TahomaFont(8)), 1.0);
        QCOMPARE(FallbackScale(TahomaFont(8, true)), 1.0);
        const QString caption = QStringLiteral("Edit an existing Order: Order Items");
        for (const bool bold : {false, true}) {
            QFont wide(QStringLiteral("DejaVu Sans"));
            wide.setBold(bold);
            if (QFontInfo(wide).family() != QLatin1String("DejaVu Sans"))
                QSKIP("no DejaVu Sans");
            const double scale = FallbackScale(wide);
            QVERIFY2(scale < 0.95, qPrintable(QString::number(scale)));
            wide.setPointSizeF(8 * scale);
            const double tahoma = QFontMetricsF(TahomaFont(8, bold)).horizontalAdvance(caption);
            const double fallback = QFontMetricsF(wide).horizontalAdvance(caption);
            // Not wider than in Tahoma, and not much narrower.
            QVERIFY2(fallback <= tahoma * 1.03 && fallback >= tahoma * 0.85,
                     qPrintable(QString("%1 against %2").arg(fallback).arg(tahoma)));
        }
    }

    // Under the theme every one-line field is tall enough for its font, descenders and all: the chart
    // editor's stage names, the fields of the customer, product and ordered item windows.
    void fieldsFitTheirText()
    {
        TestDatabase db; // the item window looks up the products as it opens
        QFile theme(QStringLiteral(PELLOMAR_TEST_SOURCE_DIR "/resources/Style.plm"));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
        const QFont font = QApplication::font();
        QApplication::setFont(TahomaFont(8)); // as the program starts
        TfrmEditProcessChart editor;
        TfrmAddACustomer customer;
        TfrmAddAProduct product(QStringLiteral("$"));
        TAddOrder holder;
        TfrmAddASubItem items(holder.Order(), QStringLiteral("$"));
        for (QDialog* window : std::initializer_list<QDialog*>{&editor, &customer, &product, &items}) {
            window->show();
            QApplication::processEvents();
            int fields = 0;
            for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
                if (!e->isVisible() || qobject_cast<QAbstractSpinBox*>(e->parentWidget()) ||
                    qobject_cast<QComboBox*>(e->parentWidget()))
                    continue;
                ++fields;
                QVERIFY2(e->height() >= e->minimumSizeHint().height(),
                         qPrintable(QString("%1 %2: %3 < %4")
                                        .arg(window->objectName(), e->objectName())
                                        .arg(e->height())
                                        .arg(e->minimumSizeHint().height())));
            }
            QVERIFY(fields > 0);
            window->hide();
        }
        qApp->setStyleSheet(QString());
        QApplication::setFont(font);
    }
};

QTEST_MAIN(TestLooks)
#include "test_looks.moc"
