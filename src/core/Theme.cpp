#include "core/Theme.h"

#include <QApplication>

QPalette ProgramPalette()
{
    QPalette p(QColor(0xF0, 0xF0, 0xF0), QColor(0xFF, 0xFF, 0xFF));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::ButtonText, Qt::black);
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::AlternateBase, QColor(0xF6, 0xF8, 0xFB));
        p.setColor(group, QPalette::Highlight, QColor(0x4A, 0x78, 0xB8));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xA0, 0xA0, 0xA0));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0xA0, 0xA0, 0xA0));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xA0, 0xA0, 0xA0));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF4, 0xF4, 0xF4));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Link, QColor(0x31, 0x6A, 0xC5));
    p.setColor(QPalette::BrightText, Qt::white);
    return p;
}

void UseProgramPalette()
{
    QApplication::setPalette(ProgramPalette());
}
