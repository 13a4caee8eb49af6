#pragma once

#include <QString>

class TOrder;
struct TSettings;

// Literal, case-sensitive replacement of every occurrence, left to right; inserted values are not
// scanned again.
QString ReplaceAll(const QString& text, const QString& word, const QString& value);
// The eight order placeholders, then every CR to "<br>".
QString ApplyOrderPlaceholders(const QString& text, const TOrder& order);
// The text between the first plain-text markers, with the order placeholders; empty without them.
QString ExtractPlainText(const QString& templateText, const TOrder& order);
// Cuts the first start marker through the first end marker; unchanged when either is missing.
QString RemoveSection(const QString& text, const QString& startMarker, const QString& endMarker);

enum class THtmlForm { Preview, Sending };

struct TOrderUpdateInputs
{
    const TOrder* order = nullptr;
    QString bodyText;
    QString comments;
    bool includeChart = true;
    const TSettings* settings = nullptr;
};

// The template turned into the message's HTML: pictures as file URLs (preview) or cid: references.
QString BuildOrderUpdateHtml(const QString& templateText, THtmlForm form, const TOrderUpdateInputs& inputs);

// Where the template and its pictures are: beside the program, read again for every e-mail.
namespace MailFiles {
QString TemplateFile();
QString TemplatePicture(const QString& name); // Templates/images/<name>
QString ChartPictureBmp();
QString ChartPictureJpg();
// The custom logo when it is chosen and present, else the blank logo of the template.
QString CompanyLogoFile(const TSettings& settings);
// The template read whole, lines joined with CR LF; false when it cannot be read.
bool ReadTemplate(const QString& path, QString& text);
} // namespace MailFiles
