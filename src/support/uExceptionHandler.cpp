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

// How an address is normally written ends: a password with one of these in it was not percent-encoded.
bool endsAddress(QChar c)
{
    return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') ||
           c == QLatin1Char('>');
}

bool startsHost(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('[');
}

// The last "@" in [from, to) that a host name follows; -1 when there is none.
qsizetype lastAtBeforeHost(const QString& line, qsizetype from, qsizetype to)
{
    for (qsizetype i = to - 1; i >= from; --i)
        if (line.at(i) == QLatin1Char('@') && i + 1 < line.size() && startsHost(line.at(i + 1)))
            return i;
    return -1;
}

// "scheme://user:password@host". The password ends at the last "@" of the address as normally written
// (it may hold an "@" that was not written as %40). With no "@" there, it was written with a space, a
// quote or a "<" in it: it then ends at the last "@" before a host up to the next address or the line's
// end, unless what follows the colon is a port and a path. Hiding a few words too many on such a line
// is better than leaving a password in it.
QString hideUrlPasswords(const QString& line)
{
    static const QRegularExpression scheme(QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://"));
    static const QRegularExpression portAndPath(QStringLiteral("^\\d+[/?#]"));
    QVector<qsizetype> starts, ends;
    for (auto it = scheme.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        starts.append(m.capturedStart());
        ends.append(m.capturedEnd());
    }
    QString out;
    qsizetype from = 0;
    for (qsizetype k = 0; k < starts.size(); ++k) {
        if (starts.at(k) < from)
            continue;
        const qsizetype start = ends.at(k);
        const qsizetype regionEnd = k + 1 < starts.size() ? starts.at(k + 1) : line.size();
        qsizetype end = start;
        while (end < regionEnd && !endsAddress(line[end]))
            ++end;
        const qsizetype colon = line.indexOf(QLatin1Char(':'), start);
        if (colon < 0 || colon >= end ||
            QStringView(line).mid(start, colon - start).contains(QLatin1Char('/')))
            continue;
        qsizetype at = lastAtBeforeHost(line, colon + 1, end);
        if (at >= 0 && end < regionEnd) {
            // "p@ss word@host": the next word still belongs to the password when it holds the "@".
            qsizetype next = end + 1;
            while (next < regionEnd && !line.at(next).isSpace())
                ++next;
            if (const qsizetype further = lastAtBeforeHost(line, end + 1, next); further >= 0)
                at = further;
        } else if (at < 0 &&
                   !portAndPath.match(QStringView(line).mid(colon + 1, end - colon - 1)).hasMatch()) {
            at = lastAtBeforeHost(line, colon + 1, regionEnd);
        }
        if (at <= colon + 1)
            continue;
        out += QStringView(line).mid(from, colon + 1 - from);
        out += kHidden;
        from = at;
    }
    out += QStringView(line).mid(from);
    return out;
}

// "user:password@host" without a scheme (a connection written as the database drivers take it). The
// user name stands alone (after a blank, "=", a quote or at the line's start) and the password holds no
// blank; "mailto:" and an address with "//" are no such thing.
QString hideUserPasswords(const QString& line)
{
    static const QRegularExpression userPassword(
        QStringLiteral("(?<![^\\s\"'<(\\[=,;])([^\\s:@/\"'<>()\\[\\]=,;]+):(?!//)(\\S+)@(?=[A-Za-z0-9\\[])"));
    QString out;
    qsizetype from = 0;
    for (auto it = userPassword.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
            continue;
        out += QStringView(line).mid(from, m.capturedStart(2) - from);
        out += kHidden;
        from = m.capturedEnd(2);
    }
    out += QStringView(line).mid(from);
    return out;
}

// A pattern for one character of a password as it may be written: as it is, percent-encoded (a blank
// also as "+"), or HTML-escaped.
QString characterPattern(char32_t c)
{
    const QString text = QString::fromUcs4(&c, 1);
    QStringList forms{QRegularExpression::escape(text)};
    QString percent;
    for (const char byte : text.toUtf8())
        percent += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'));
    forms << percent;
    if (c == U' ')
        forms << QStringLiteral("\\+");
    const std::pair<char32_t, const char*> entities[] = {
        {U'&', "amp"}, {U'<', "lt"}, {U'>', "gt"}, {U'"', "quot"}, {U'\'', "apos"}};
    for (const auto& [character, name] : entities)
        if (c == character)
            forms << QStringLiteral("&%1;").arg(QLatin1String(name)) << QStringLiteral("&#0*%1;").arg(uint(c))
                  << QStringLiteral("&#x0*%1;").arg(uint(c), 0, 16);
    return QStringLiteral("(?:") + forms.join(QLatin1Char('|')) + QLatin1Char(')');
}

// A password as it may be written in any case, percent-encoded or HTML-escaped. Four characters or more
// are hidden wherever they stand. A shorter one would blank bits of every stack trace and word ("ab"),
// so it is hidden only where it stands as a whole value: a line of its own, after "=", ":", " - ", a
// quote or the word password, and before the line's end, a blank, a quote or a separator.
QRegularExpression passwordPattern(const QString& password)
{
    QString pattern;
    for (const char32_t c : password.toUcs4())
        pattern += characterPattern(c);
    if (password.size() < 4)
        pattern = QStringLiteral("(?<=^|[=:'\"]|: | - |password |pass |pwd |pw )") + pattern +
                  QStringLiteral("(?=$|[\\s'\",;&)\\]>}]|\\.(?:\\s|$))");
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
}

// A password held base64-encoded: alone, or with a user name as logins send it ("\0user\0password",
// "user:password"), or a longer one anywhere in the encoded text.
bool encodesPassword(const QByteArray& token, const QStringList& passwords)
{
    const bool url = token.contains('-') || token.contains('_');
    const auto decoded = QByteArray::fromBase64Encoding(
        token, (url ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding) |
                   QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return false;
    const QString text = QString::fromUtf8(decoded.decoded);
    static const QRegularExpression separators(QStringLiteral("[\\x{0}:]"));
    const QStringList parts = text.split(separators);
    for (const QString& password : passwords)
        if ((password.size() >= 4 && text.contains(password, Qt::CaseInsensitive)) ||
            parts.contains(password))
            return true;
    return false;
}

QString hideEncodedPasswords(const QString& line, const QStringList& passwords)
{
    static const QRegularExpression base64(QStringLiteral("[A-Za-z0-9+/_\\-]{2,}={0,2}"));
    QString out;
    qsizetype from = 0;
    for (auto it = base64.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength() < 4 || !encodesPassword(m.captured().toLatin1(), passwords))
            continue;
        out += QStringView(line).mid(from, m.capturedStart() - from);
        out += kHidden;
        from = m.capturedEnd();
    }
    out += QStringView(line).mid(from);
    return out;
}

} // namespace

namespace ErrorReport {

QString HideSecrets(const QString& text, const QStringList& passwords)
{
    QStringList sorted;
    for (const QString& p : passwords)
        if (!p.isEmpty() && !sorted.contains(p))
            sorted << p;
    // The longest first, so that a password holding a shorter one is hidden whole.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QVector<QRegularExpression> patterns;
    for (const QString& password : std::as_const(sorted))
        patterns.append(passwordPattern(password));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (!sorted.isEmpty())
            line = hideEncodedPasswords(line, sorted);
        line = hideUserPasswords(hideUrlPasswords(line));
        for (const QRegularExpression& pattern : std::as_const(patterns))
            line.replace(pattern, kHidden);
    }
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
