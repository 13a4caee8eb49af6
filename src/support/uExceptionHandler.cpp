#include "support/uExceptionHandler.h"

#include "core/DateTimeUtils.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/HeldPasswords.h"
#include "core/ProgramDir.h"
#include "core/uPellomarShow.h"
#include "support/uSupportAddresses.h"
#include "support/uWebUpdate.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>
#include <QTimeZone>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

using DialogKit::place;

TfrmExceptionHandler* frmExceptionHandler = nullptr;

namespace {

QString userName()
{
    if (const passwd* pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QString unameRelease()
{
    utsname u{};
    return ::uname(&u) == 0 ? QString::fromLocal8Bit(u.release) : QString();
}

// The first character of a format that is not a letter or a quote: the separator it uses.
QString separatorIn(const QString& format)
{
    for (const QChar c : format)
        if (!c.isLetter() && c != QLatin1Char('\''))
            return c;
    return QString();
}

// Digits after the last group separator of a large number: the size of a digit group.
QString groupSize(const QLocale& locale)
{
    const QString text = locale.toString(1234567890LL);
    const int last = text.lastIndexOf(locale.groupSeparator());
    return last < 0 ? QString() : QString::number(text.size() - last - locale.groupSeparator().size());
}

QString currencyDigits(const QLocale& locale)
{
    const QString text = locale.toCurrencyString(1.0);
    const int point = text.indexOf(locale.decimalPoint());
    if (point < 0)
        return QStringLiteral("0");
    int digits = 0;
    for (int i = point + locale.decimalPoint().size(); i < text.size() && text[i].isDigit(); ++i)
        ++digits;
    return QString::number(digits);
}

QString measurementName(QLocale::MeasurementSystem system)
{
    switch (system) {
    case QLocale::MetricSystem:
        return QStringLiteral("Metric");
    case QLocale::ImperialUSSystem:
        return QStringLiteral("Imperial (US)");
    case QLocale::ImperialUKSystem:
        return QStringLiteral("Imperial (UK)");
    }
    return QString();
}

const QString kHidden = QStringLiteral("(hidden)");

bool endsAddress(QChar c)
{
    return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') ||
           c == QLatin1Char('>');
}

QString hideUrlPasswords(const QString& line)
{
    static const QRegularExpression scheme(QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://"));
    QString out;
    qsizetype from = 0;
    for (auto it = scheme.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < from)
            continue;
        const qsizetype start = m.capturedEnd();
        qsizetype end = start;
        while (end < line.size() && !endsAddress(line[end]))
            ++end;
        // The last "@" ends the user part: a password may hold one that was not written as %40.
        const qsizetype at = line.lastIndexOf(QLatin1Char('@'), end - 1);
        const qsizetype colon = at > start ? line.indexOf(QLatin1Char(':'), start) : -1;
        if (colon < 0 || colon >= at || colon + 1 == at ||
            QStringView(line).mid(start, colon - start).contains(QLatin1Char('/')))
            continue;
        out += QStringView(line).mid(from, colon + 1 - from);
        out += kHidden;
        from = at;
    }
    out += QStringView(line).mid(from);
    return out;
}

QString hidePasswords(QString line, const QStringList& passwords)
{
    for (const QString& password : passwords) {
        if (password.size() >= 4) {
            line.replace(password, kHidden);
            continue;
        }
        if (!line.endsWith(password))
            continue;
        const QStringView before = QStringView(line).left(line.size() - password.size());
        if (before.isEmpty() || before.endsWith(QLatin1Char('=')) || before.endsWith(QLatin1Char(':')) ||
            before.endsWith(QLatin1String(" - ")))
            line = before.toString() + kHidden;
    }
    return line;
}

} // namespace

namespace ErrorReport {

QString HideSecrets(const QString& text, const QStringList& passwords)
{
    QStringList sorted;
    for (const QString& p : passwords)
        if (!p.isEmpty())
            sorted << p;
    // The longest first, so that a password holding a shorter one is hidden whole.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = hidePasswords(hideUrlPasswords(line), sorted);
    return lines.join(QLatin1Char('\n'));
}

QStringList Lines(const QString& message, const QString& settingsPath)
{
    const TDateTime now = Now();
    QStringList lines{
        QStringLiteral("Error Information:"),
        QString(),
        message,
        QString(),
        QStringLiteral("Pellomar Information:"),
        QString(),
        QStringLiteral("Error Date/Time - ") + FormatDateTime(QStringLiteral("dd mmm yyyy"), now) +
            FormatDateTime(QStringLiteral("tt"), now),
        QStringLiteral("Pellomar Version - %1 Build %2").arg(ProgramVersion::Version, ProgramVersion::Build),
        QString(),
        QStringLiteral("Pellomar Configuration Files:"),
        QString()};
    AppendFileToReport(lines, settingsPath);
    lines << QStringLiteral("System Information:") << QString();
    AppendSystemInformation(lines);
    return lines;
}

void AppendFileToReport(QStringList& lines, const QString& path)
{
    if (!QFileInfo::exists(path)) {
        lines << QStringLiteral("Unable to find configuration file - ") + path << QString();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        lines << QStringLiteral("An Error occurred while opening ") + path << QString();
        return;
    }
    lines << QStringLiteral("<Start of ") + path + QLatin1Char('>');
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line))
        lines << line;
    lines << QStringLiteral("<End of ") + path + QLatin1Char('>') << QString();
}

void AppendSystemInformation(QStringList& lines)
{
    lines << QStringLiteral("<Start of Fonts>") << QFontDatabase::families()
          << QStringLiteral("<End of Fonts>");
    lines << QStringLiteral("<Start of Printers>") << QPrinterInfo::availablePrinterNames()
          << QStringLiteral("<End of Printers>");
    lines << QStringLiteral("Plus! not installed");

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QLocale locale = QLocale::system();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now = QDateTime::currentDateTime();
    const QString none;
    const std::pair<const char*, QString> system[] = {
        {"Build - ", unameRelease()},
        {"Language - ", QLocale::languageToString(locale.language())},
        {"User - ", userName()},
        {"Computer Name - ", QSysInfo::machineHostName()},
        {"Color Depth - ", screen ? QString::number(screen->depth()) + QStringLiteral(" bit") : none},
        {"Platform - ", QSysInfo::kernelType()},
        {"Processor Number - ", QString::number(QThread::idealThreadCount())},
        {"Processor Type - ", QSysInfo::currentCpuArchitecture()},
        {"Registered Company - ", none},
        {"Registered Owner - ", none},
        {"Screen Height - ",
         screen ? QString::number(screen->geometry().height()) + QStringLiteral(" Pixel(s)") : none},
        {"Screen Width - ",
         screen ? QString::number(screen->geometry().width()) + QStringLiteral(" Pixel(s)") : none},
        {"Temporary Path - ", QDir::tempPath()},
        {"Time Zone - ", QString::fromUtf8(zone.id())},
        {"Time Difference - ", QString::number(zone.offsetFromUtc(now) / 60) + QStringLiteral(" min(s)")},
        {"Version - ", QSysInfo::prettyProductName()},
        {"Windows Path - ", none},
        {"System Path - ", none},
    };
    for (const auto& [label, value] : system)
        lines << QString::fromLatin1(label) + value;

    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const std::pair<const char*, QString> local[] = {
        {"Local Calendar Type - ", QStringLiteral("Gregorian")},
        {"Local Currency Digits - ", currencyDigits(locale)},
        {"Local Currency - ", locale.currencySymbol(QLocale::CurrencyIsoCode)},
        {"Local Digits - ", none},
        {"Local First Day of Week - ", locale.dayName(locale.firstDayOfWeek())},
        {"Local First Week of Year - ", none},
        {"Local Zero - ", locale.zeroDigit()},
        {"Local Measurement System - ", measurementName(locale.measurementSystem())},
        {"Local Negative Currency Format - ", locale.toCurrencyString(-1.1)},
        {"Local Negative Number Format - ", locale.toString(-1.1)},
        {"Local Time - ", locale.timeFormat(QLocale::LongFormat)},
        {"Local Morning Symbol - ", locale.amText()},
        {"Local Afternoon Symbol - ", locale.pmText()},
        {"Local Currency Symbol - ", locale.currencySymbol()},
        {"Local Date Separator - ", separatorIn(locale.dateFormat(QLocale::ShortFormat))},
        {"Local Decimal Separator - ", locale.decimalPoint()},
        {"Local Numeric Grouping - ", groupSize(locale)},
        {"Local List Separator - ", none},
        {"Local Long Date Format - ", locale.dateFormat(QLocale::LongFormat)},
        {"Local Month Decimal Separator - ", locale.decimalPoint()},
        {"Local Currency Grouping - ", groupSize(locale)},
        {"Local Thousand Separator - ", locale.groupSeparator()},
        {"Local Negative Sign - ", locale.negativeSign()},
        {"Local Positive Sign - ", locale.positiveSign()},
        {"Local Short Date Format - ", locale.dateFormat(QLocale::ShortFormat)},
        {"Local Thousand - ", locale.groupSeparator()},
        {"Local TimeSeparator - ", separatorIn(shortTime)},
        {"Local ShortTimeFormat - ", shortTime},
    };
    for (const auto& [label, value] : local)
        lines << QString::fromLatin1(label) + value;

    lines << QString() << QStringLiteral("<Start of Environment>");
    for (const QString& entry : QProcess::systemEnvironment())
        lines << EnvironmentLine(entry);
    lines << QStringLiteral("<End of Environment>");
}

QString EnvironmentLine(const QString& entry)
{
    const int equals = entry.indexOf(QLatin1Char('='), 1);
    const QString name = equals < 0 ? entry : entry.left(equals);
    static const QRegularExpression secret(QStringLiteral("PASS|SECRET|TOKEN|KEY|CREDENTIAL"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (equals >= 0 && secret.match(name).hasMatch())
        return name + QStringLiteral("=(hidden)");
    return entry;
}

} // namespace ErrorReport

std::function<void()>& TfrmExceptionHandler::ExitProgram()
{
    static std::function<void()> exit = [] {
        RequestTermination();
        QCoreApplication::exit(0);
    };
    return exit;
}

TfrmExceptionHandler::TfrmExceptionHandler(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExceptionHandler"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Error"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(395, 388);
    setFont(TahomaFont(8));
    imgMain = place<QLabel>(this, "imgMain", {0, 0, 395, 388});
    imgMain->setPixmap(QPixmap::fromImage(
        DialogKit::Background(size(), QStringLiteral("Pellomar has encountered an error"))));

    place<QLabel>(this, "lblSorry",
                  QStringLiteral("Sorry for the inconvenience, but Pellomar has experienced a problem."),
                  {28, 48, 345, 13});
    auto* please = place<QLabel>(
        this, "lblPlease",
        QStringLiteral("To help us improve Pellomar, please send the information below to us via email at:"),
        {28, 72, 332, 26});
    please->setWordWrap(true);
    const QString address = QString::fromLatin1(SupportAddresses::SupportMailbox);
    lblMailLink =
        place<QLabel>(this, "lblMailLink",
                      QStringLiteral("<a href=\"mailto:%1\" style=\"color:#0000FF;\">%1</a>").arg(address),
                      {28, 104, 200, 13});
    lblMailLink->setOpenExternalLinks(true);
    btnCopyToClipboard = place<QPushButton>(
        this, "btnCopyToClipboard", QStringLiteral("Copy Information to Clipboard"), {28, 128, 180, 25});
    elmemErrorReport = place<QPlainTextEdit>(this, "elmemErrorReport", {28, 160, 351, 177});
    elmemErrorReport->setReadOnly(true);
    elmemErrorReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    elmemErrorReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    elmemErrorReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnContinue = place<QPushButton>(this, "btnContinue", QStringLiteral("Continue"), {204, 352, 80, 25});
    btnExit = place<QPushButton>(this, "btnExit", QStringLiteral("Exit Pellomar"), {292, 352, 90, 25});
    connect(btnCopyToClipboard, &QPushButton::clicked, this, &TfrmExceptionHandler::copyToClipboard);
    connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        reject();
        ExitProgram()();
    });
    frmExceptionHandler = this;
    ApplicationErrorReport() = [this](const QString& message) { ShowErrorReport(message); };
}

TfrmExceptionHandler::~TfrmExceptionHandler()
{
    if (frmExceptionHandler == this) {
        frmExceptionHandler = nullptr;
        ApplicationErrorReport() = nullptr;
    }
}

void TfrmExceptionHandler::ShowErrorReport(const QString& message)
{
    if (m_open) {
        // Timers of other windows keep running while this one waits; their errors join the report on show.
        elmemErrorReport->appendPlainText(
            QStringLiteral("\nA further error occurred while this report was open:\n\n") +
            ErrorReport::HideSecrets(message, HeldPasswords::All()));
        return;
    }
    elmemErrorReport->clear();
    // The report is meant to be sent to others: no password leaves in it, on screen or by "Copy".
    elmemErrorReport->setPlainText(ErrorReport::HideSecrets(
        ErrorReport::Lines(message, ProgramDir::file(ProgramFiles::Settings)).join('\n'),
        HeldPasswords::All()));
    elmemErrorReport->moveCursor(QTextCursor::Start);
    if (TerminationRequested())
        return;
    m_open = true;
    exec();
    m_open = false;
}

void TfrmExceptionHandler::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QApplication::beep();
}

void TfrmExceptionHandler::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(elmemErrorReport->toPlainText());
    ShowStandardMessage(QStringLiteral("The Error Information has been copied to the Clipboard"));
}
