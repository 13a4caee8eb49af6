#pragma once

#include <QImage>
#include <QString>

// The template's pictures, drawn by our code (tools/render_mail_pictures writes them to the
// resources): "BlankLogo.jpg", "HorizontalLine.gif", "your_order_update.jpg",
// "Pellomar_Background_Logo.jpg". A null image for any other name.
QImage TemplatePictureArt(const QString& name);
QStringList TemplatePictureNames();
