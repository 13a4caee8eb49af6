// The e-mail template and its placeholders: a template, a stage's e-mail text, the comments, the
// order's values and the company values of the settings, all from the input. Filling them in must
// stay in proportion to what was given (a value is never filled in again), and cutting a section never
// makes a text longer.
#include "FuzzSupport.h"

#include "core/Settings.h"
#include "mail/uTemplates.h"
#include "orders/uClasses.h"

#include <algorithm>

namespace {

const QString kMarkers[][2] = {
    {QStringLiteral("[PLAIN_TEXT_START]"), QStringLiteral("[PLAIN_TEXT_END]")},
    {QStringLiteral("[PROCESS_CHART_START]"), QStringLiteral("[PROCESS_CHART_END]")},
};

qsizetype placeholdersIn(const QString& text)
{
    return text.count(QLatin1Char('['));
}

// The most a text can become when each placeholder in it is filled once with a value of at most
// `value` characters and every CR turns into "<br>".
qsizetype filledOnce(const QString& text, qsizetype value)
{
    return 4 * text.size() + placeholdersIn(text) * 4 * value + 64;
}

void checkBound(const QString& result, qsizetype bound, const char* what)
{
    Fuzz::check(result.size() <= bound, what,
                QByteArray::number(result.size()) + " characters, at most " + QByteArray::number(bound));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Fields in(data, size);
    const QString templateText = in.text(0);
    TOrder order;
    TOrderCustomer& customer = order.EditCustomer();
    QString* orderValues[] = {&customer.Salutation,   &customer.Title,       &customer.FirstName,
                              &customer.LastName,     &customer.FullName,    &order.CustomerOrderNo,
                              &order.InternalOrderNo, &customer.CompanyName, &customer.EmailAddress};
    int field = 3;
    for (QString* value : orderValues)
        *value = in.text(field++);
    TSettings settings;
    QString* companyValues[] = {&settings.Company,         &settings.Name,
                                &settings.CompanyAddress1, &settings.CompanyAddress2,
                                &settings.CompanyAddress3, &settings.CompanyCity,
                                &settings.CompanyRegion,   &settings.CompanyPostcode,
                                &settings.CompanyCountry,  &settings.CompanyTel,
                                &settings.CompanyFax};
    for (QString* value : companyValues)
        *value = in.text(field++);
    const int choice = in.number(field++, 256);
    // A due date anywhere from year 1 to 9999.
    order.OrderDueDate = double(in.number(field, 256) * 256 + in.number(field + 1, 256)) * 45.0 - 693000.0;

    qsizetype longest = 64; // the due date and the picture references
    for (const QString* value : orderValues)
        longest = std::max(longest, value->size());
    for (const QString* value : companyValues)
        longest = std::max(longest, value->size() + 16); // with "Tel: " and "<BR>"
    longest += Fuzz::programDir().size() + 64;           // picture file URLs

    // A stage text is filled from the order's values once.
    const QString body = ApplyOrderPlaceholders(in.text(1), order);
    checkBound(body, filledOnce(in.text(1), longest), "order placeholders filled more than once");
    const QString plain = ExtractPlainText(templateText, order);
    checkBound(plain, filledOnce(templateText, longest), "plain text filled more than once");

    for (const auto& marker : kMarkers) {
        const QString cut = RemoveSection(templateText, marker[0], marker[1]);
        Fuzz::check(cut.size() <= templateText.size(), "cutting a section made the text longer");
    }

    // The body and the comments may carry the company and picture placeholders (they are inserted
    // before those are filled), so they count as filled once themselves.
    const QString comments = in.text(2);
    const qsizetype inserted = std::max({longest, filledOnce(body, longest), filledOnce(comments, longest)});
    TOrderUpdateInputs inputs;
    inputs.order = &order;
    inputs.bodyText = body;
    inputs.comments = comments;
    inputs.includeChart = choice & 1;
    inputs.settings = &settings;
    const THtmlForm form = choice & 2 ? THtmlForm::Sending : THtmlForm::Preview;
    const QString html = BuildOrderUpdateHtml(templateText, form, inputs);
    checkBound(html, filledOnce(templateText, inserted), "template placeholders filled more than once");
    return 0;
}
