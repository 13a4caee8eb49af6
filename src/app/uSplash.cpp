/*
 * Draws the start-up splash as a fixed 376 by 214 card centred on the primary screen. The
 * constructor places two grey labels for version and build. paintEvent paints everything else
 * beneath them: a gradient band, logo, titles, a separator line, a tagline and a thin border.
 */
#include "app/uSplash.h"

#include "core/AppIcon.h"
#include "core/Fonts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(376, 214);
    lblVersion = new QLabel(QStringLiteral("Version 2.1.0 Beta"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setFont(TahomaPixelFont(21));
    lblVersion->setStyleSheet(QStringLiteral("color: #808080; background: transparent;"));
    lblVersion->move(27, 134);
    lblVersion->adjustSize();
    lblBuild = new QLabel(QStringLiteral("Build 0021"), this);
    lblBuild->setObjectName(QStringLiteral("lblBuild"));
    lblBuild->setFont(TahomaPixelFont(13));
    lblBuild->setStyleSheet(QStringLiteral("color: #808080; background: transparent;"));
    lblBuild->move(27, 160);
    lblBuild->adjustSize();
    // The window's centre is moved onto the screen's centre, which works because the size is
    // already fixed. Without a primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    QLinearGradient band(0, 0, width(), 0);
    band.setColorAt(0, QColor(0x1F, 0x3B, 0x73));
    band.setColorAt(1, QColor(0x4A, 0x78, 0xB8));
    // The band spans the full width and is 6 pixels tall, shading from left to right.
    p.fillRect(0, 0, width(), 6, band);
    p.drawImage(QPoint(27, 30), PellomarLogo(84));
    p.setPen(QColor(0x1F, 0x3B, 0x73));
    p.setFont(HeavyFont(20));
    p.drawText(QRect(122, 34, 250, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pellomar"));
    p.setPen(QColor(0x4A, 0x78, 0xB8));
    p.setFont(TahomaFont(14, true));
    p.drawText(QRect(122, 70, 250, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Brevanta Lite"));
    p.setPen(QColor(0xA7, 0xBA, 0xE4));
    // The separator sits 27 pixels in from each side at y 124, just above the version label at y
    // 134.
    p.drawLine(27, 124, width() - 27, 124);
    p.setPen(QColor(0xB9, 0xB9, 0xAF));
    p.setFont(TahomaFont(8));
    p.drawText(QRect(0, 186, width() - 16, 20), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Order tracking for small businesses"));
    p.setPen(QColor(0xE2, 0xE6, 0xEE));
    p.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one keeps the right and bottom edges on the widget: 0,0 to
    // 375,213.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
