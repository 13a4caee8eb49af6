// How the windows look on other desktops than a light one at 1x, judged from their pixels.
#include "PictureChecks.h"
#include "TestSupport.h"

#include "charts/uEditProcessChart.h"
#include "core/Fonts.h"
#include "app/uMain.h"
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
