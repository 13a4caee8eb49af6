#pragma once

#include <QString>
#include <QVector>
#include <utility>

class TOrder;
struct TSettings;

// Literal, case-sensitive replacement of every occurrence, left to right; inserted values are not
// scanned again.
QString ReplaceAll(const QString& text, const QString& word, const QString& value);
// A placeholder word and the text put in its place.
using TPlaceholders = QVector<std::pair<QString, QString>>;
// One pass over the text: each word found is replaced by its value (the first word of the list that
// matches there), and the scan goes on after it, so an inserted value is never scanned again.
QString FillPlaceholders(const QString& text, const TPlaceholders& values);
// A value put into the HTML as text: "<", "&" and quotes escaped.
QString HtmlText(const QString& value);
// The eight order placeholders (values escaped as HTML text), and every CR to "<br>" (in the values too), in
// one pass.
QString ApplyOrderPlaceholders(const QString& text, const TOrder& order);
// The text between the first plain-text markers, with the order placeholders; empty without them.
QString ExtractPlainText(const QString& templateText, const TOrder& order);
// Every <img> tag that holds the word is cut out; the word alone where it stands outside such a tag.
QString RemoveTagAround(const QString& text, const QString& word);
// The message's HTML as readable plain text: the same words, line breaks and paragraphs, no markup.
QString PlainTextOfHtml(const QString& html);
// Cuts the first start marker through the first end marker after it; unchanged when either is missing.
QString RemoveSection(const QString& text, const QString& startMarker, const QString& endMarker);

enum class THtmlForm { Preview, Sending };

struct TOrderUpdateInputs
{
    const TOrder* order = nullptr;
    // The stage's e-mail text as stored: its placeholders are filled in here, the order's with the rest.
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
// The custom logo when it is chosen and present, else empty: the message then shows no logo.
QString CompanyLogoFile(const TSettings& settings);
// The template read whole, lines joined with CR LF; false when it cannot be read.
bool ReadTemplate(const QString& path, QString& text);
} // namespace MailFiles
