/*
 * Builds and runs the Options dialog, which edits the settings it was given. The constructor lays
 * out six tab pages, each drawn as an image with real controls placed over it. The first showing
 * fills the controls from the settings. Save writes every control back and stores changed SMTP
 * passwords in the keychain. The three e-mail accounts share one set of fields and are edited one
 * at a time. While another account is shown, m_accounts and the per-account password arrays carry
 * their values. RunOptionsDialog and RunStartupWizardAgain run their dialogs modally, save
 * accepted settings at once and refresh the main window. InstallOptionsCommands puts both commands
 * at the top of the Tools menu.
 */
#include "setup/uOptions.h"

#include "charts/uEditProcessChart.h"
#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/ImageView.h"
#include "core/OrderHost.h"
#include "core/Keychain.h"
#include "core/uPellomarShow.h"
#include "mail/uEmail.h"
#include "mail/uMime.h"
#include "mail/uPasswords.h"
#include "mail/uSendProgress.h"
#include "mail/uSmtp.h"
#include "reports/uReports.h"
#include "setup/uStartupWizard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>

using namespace DialogKit;

namespace {

// The left edge of the fields on pages whose captions fit left of it. Captions always start at x
// 20.
constexpr int kFieldX = 170;

// A tab page drawn in the dialogs' style: labels and field frames on white, controls on top.
class TDrawnPage : public QWidget
{
public:
    // The page adds itself to the tab widget as it is built. Its 553x352 canvas starts white, and
    // whatever the builders draw into it stays there.
    TDrawnPage(QTabWidget* tabs, const char* name, const QString& caption)
        : QWidget(tabs), m_image(QSize(553, 352), QImage::Format_ARGB32)
    {
        setObjectName(QString::fromLatin1(name));
        m_image.fill(Qt::white);
        tabs->addTab(this, caption);
    }
    QImage& canvas() { return m_image; }
    void label(int x, int y, const QString& text, bool bold = false)
    {
        QPainter p(&m_image);
        Label(p, x, y, text, bold);
    }
    // The page's default x for field. A page that needs wider captions changes it before its first
    // field.
    int fieldX = kFieldX;
    // An x of 0 means fieldX, so 0 cannot be asked for explicitly. The caption is drawn at x 20, 3
    // pixels below the field's top. An empty caption draws nothing, as for the SMTP port, which
    // has its own label. The frame is painted into the canvas, and the real line edit, 18 pixels
    // high, is placed exactly over it.
    QLineEdit* field(const char* name, const QString& caption, int y, int width, int maxLength, int x = 0)
    {
        if (x == 0)
            x = fieldX;
        if (!caption.isEmpty())
            label(20, y + 3, caption); // on the line of the field's text
        {
            QPainter p(&m_image);
            FieldFrame(p, QRect(x, y, width, 18));
        }
        return Field(this, name, QRect(x, y, width, 18), maxLength);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // White first, so any area beyond the canvas is white too. The child controls then paint
        // over the canvas.
        p.fillRect(rect(), Qt::white);
        p.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

QCheckBox* check(QWidget* page, const char* name, const QString& caption, int x, int y, int width = 330)
{
    // Check boxes are 20 pixels high and 330 wide unless a width is given.
    return place<QCheckBox>(page, name, caption, QRect(x, y, width, 20));
}

const QString kLogoNote = QStringLiteral(
    "This allows you to choose a logo to place on your printouts.\r\n\r\nEnsure that the logo you choose "
    "fits into the preview window.  (It must be smaller than 200 pixels wide x 100 pixels high.)\r\n\r\nIf "
    "it does not fit, please try using the 'Stretch Company Logo to Fit' option.\r\n\r\nPlease note that the "
    "Company Logo must be a Windows Bitmap (.BMP) graphics file.");
const QString kStagesNote = QStringLiteral(
    "When a new order is created a defaut order progress chart will be created for this order.  For each "
    "stage of the order fulfillment process the default chart specifies the Stage text, which is the brief "
    "description identifying the stage, and the E-mail text, which is the text which will be merged with "
    "the HTML e-mail template for informing the customer concerning the progress of the order.\r\n\r\nTo "
    "change the default progress chart click on 'Modify'.");

QString passwordKey(const TEmailAccount& account)
{
    // A password is filed under the log-in and the server together. A change to either one gives a
    // new key, and storePasswords relies on this.
    return SmtpPasswords::KeyFor(account.SMTPLogin, account.SMTPServer);
}

} // namespace

// The settings are held by reference and are written only in Save, which also writes m_accounts
// back into them. m_chart holds the default progress chart loaded from the template file. m_frame
// only draws the box titled "Preview:" behind it.
TfrmOptions::TfrmOptions(TSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_accounts(settings.Accounts),
      m_chart(std::make_unique<TGraphicalStateChart>(nullptr, nullptr, false)),
      m_frame(std::make_unique<TGraphicalStateChart>(nullptr, nullptr, false))
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: Options"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    setFixedSize(588, 480);
    setFont(TahomaFont(8));

    auto* imgMain = place<QLabel>(this, "imgMain", QRect(QPoint(0, 0), size()));
    imgMain->setPixmap(QPixmap::fromImage(Background(size(), QStringLiteral("Options:"))));
    pgcMain = place<QTabWidget>(this, "pgcMain", QRect(16, 56, 553, 377));
    pgcMain->setDocumentMode(true);
    // The build order is the tab order. firstShow selects index 0, General.
    buildGeneral();
    buildCompany();
    buildLogo();
    buildEmail();
    buildStages();
    buildPrintout();

    elbtnSave = place<QPushButton>(this, "elbtnSave", QStringLiteral("Save"), QRect(412, 443, 75, 25));
    elbtnCancel = place<QPushButton>(this, "elbtnCancel", QStringLiteral("Cancel"), QRect(494, 443, 75, 25));
    elbtnSave->setDefault(true);
    connect(elbtnSave, &QPushButton::clicked, this, &TfrmOptions::Save);
    connect(elbtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A white 200x100 picture, the size of the logo preview. It is put into the preview whenever
    // the custom logo is off.
    m_placeholder = QImage(200, 100, QImage::Format_ARGB32);
    m_placeholder.fill(Qt::white);
    // Only the template is loaded here. The charts are laid out in firstShow, once the views have
    // their final sizes.
    m_chart->LoadTemplate(ChartTemplateFile());
    m_frame->ShowFrame = true;
    m_frame->Title = QStringLiteral("Preview:");
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::buildGeneral()
{
    auto* page = new TDrawnPage(pgcMain, "tabGeneral", QStringLiteral("General"));
    page->fieldX = 210; // the longest caption of this page is wider
    const int x = page->fieldX;
    page->label(20, 22, QStringLiteral("Currency Symbol:"));
    cboCurrencySymbol = place<QComboBox>(page, "cboCurrencySymbol", QRect(x, 18, 90, 22));
    cboCurrencySymbol->setEditable(true);
    // Left empty, amounts carry the desktop's symbol, in its place.
    cboCurrencySymbol->addItems({"", "$", "£", "€", "USD", "GBP", "EUR", "CAD", "AUD", "NZD"});
    // The tooltip of the empty item names the desktop's symbol, which that item stands for.
    cboCurrencySymbol->setItemData(0, QStringLiteral("The desktop's (%1)").arg(Regional::current().CurrencySymbol),
                                   Qt::ToolTipRole);
    // Three characters, the same limit Save applies with left(3).
    cboCurrencySymbol->lineEdit()->setMaxLength(3);
    cboCurrencySymbol->lineEdit()->setPlaceholderText(Regional::current().CurrencySymbol);
    cboCurrencySymbol->setToolTip(
        QStringLiteral("Leave empty to use the desktop's symbol (%1)").arg(Regional::current().CurrencySymbol));
    cboCurrencySymbol->setAccessibleDescription(cboCurrencySymbol->toolTip());
    page->label(20, 54, QStringLiteral("Page Size:"));
    cboPageSize = place<QComboBox>(page, "cboPageSize", QRect(x, 50, 90, 22));
    cboPageSize->addItems({QStringLiteral("A4"), QStringLiteral("Letter")});
    page->label(20, 96, QStringLiteral("Next Internal Order Number:"));
    seInternalOrderNo = place<QSpinBox>(page, "seInternalOrderNo", QRect(x, 92, 110, 22));
    seInternalOrderNo->setRange(1, 999999999);
    txtInternalOrderNoPrefix = page->field("txtInternalOrderNoPrefix",
                                           QStringLiteral("Internal Order Number Prefix:"), 128, 250, 200);
    txtOrderNumberPreview = page->field("txtOrderNumberPreview",
                                        QStringLiteral("Internal Order Number Preview:"), 160, 250, 32767);
    // Disabled: it only shows what updatePreview writes.
    txtOrderNumberPreview->setEnabled(false);
    chkGenerateInternalOrderNo =
        check(page, "chkGenerateInternalOrderNo",
              QStringLiteral("Automatically generate Internal Order Numbers"), 20, 200);
    chkWeeklyWebUpdateCheck =
        check(page, "chkWeeklyWebUpdateCheck", QStringLiteral("Check for a Web Update every week"), 20, 228);
    // Changing either the number or the prefix rebuilds the preview.
    connect(seInternalOrderNo, qOverload<int>(&QSpinBox::valueChanged), this, &TfrmOptions::updatePreview);
    connect(txtInternalOrderNoPrefix, &QLineEdit::textChanged, this, &TfrmOptions::updatePreview);
}

void TfrmOptions::buildCompany()
{
    auto* page = new TDrawnPage(pgcMain, "tabCompanyDetails", QStringLiteral("My Company Details"));
    page->label(20, 18, QStringLiteral("Name:"));
    page->label(20, 40, QStringLiteral("Company:"));
    lblName = place<QLabel>(page, "lblName", QRect(kFieldX, 16, 360, 18));
    lblCompany = place<QLabel>(page, "lblCompany", QRect(kFieldX, 38, 360, 18));
    // Name and company are shown as bold labels, not edits, so this dialog cannot change them.
    for (QLabel* l : {lblName, lblCompany})
        l->setFont(TahomaFont(8, true));
    // Each row names the member it fills, so the loop below assigns the nine address fields in
    // order.
    const struct
    {
        QLineEdit** edit;
        const char* name;
        const char* caption;
        int maxLength;
    } rows[] = {
        {&txtCompanyAddress1, "txtCompanyAddress1", "Address 1:", 28},
        {&txtCompanyAddress2, "txtCompanyAddress2", "Address 2:", 28},
        {&txtCompanyAddress3, "txtCompanyAddress3", "Address 3:", 28},
        {&txtCompanyCity, "txtCompanyCity", "City:", 35},
        {&txtCompanyRegion, "txtCompanyRegion", "State / Region:", 35},
        {&txtCompanyPostcode, "txtCompanyPostcode", "Postal Code / Zip:", 35},
        {&txtCompanyCountry, "txtCompanyCountry", "Country:", 35},
        {&txtCompanyTel, "txtCompanyTel", "Telephone:", 35},
        {&txtCompanyFax, "txtCompanyFax", "Fax:", 35},
    };
    // Rows start at 72 and are 27 apart, so the ninth row, Fax, lands at 72+8*27=288.
    int y = 72;
    for (const auto& row : rows) {
        *row.edit = page->field(row.name, QString::fromLatin1(row.caption), y, 250, row.maxLength);
        y += 27;
    }
}

void TfrmOptions::buildLogo()
{
    auto* page = new TDrawnPage(pgcMain, "tabCompanyLogo", QStringLiteral("My Company Logo"));
    {
        QPainter p(&page->canvas());
        Note(p, QRect(20, 14, 280, 220), kLogoNote);
        Panel(p, QRect(318, 10, 216, 140), PreviewPanel, QStringLiteral("Preview"));
        // This white area, the logo label and the "No Company Logo Selected" label share one
        // 200x100 rectangle. ApplyLogoState shows one label or the other over it.
        p.fillRect(QRect(326, 40, 200, 100), Qt::white);
    }
    imgCompanyLogo = place<QLabel>(page, "imgCompanyLogo", QRect(326, 40, 200, 100));
    imgCompanyLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNoCompanyLogoSelected =
        place<QLabel>(page, "lblNoCompanyLogoSelected", QStringLiteral("No Company Logo Selected"),
                      QRect(326, 40, 200, 100));
    lblNoCompanyLogoSelected->setAlignment(Qt::AlignCenter);
    txtCustomImagePath =
        page->field("txtCustomImagePath", QStringLiteral("Logo File:"), 246, 320, 32767, 100);
    // The path is only set through the browse button, so it always names a file that was picked or
    // read from the settings.
    txtCustomImagePath->setReadOnly(true);
    btnBrowseImage =
        place<QPushButton>(page, "btnBrowseImage", QStringLiteral("..."), QRect(430, 241, 32, 25));
    chkUseCustomImage = check(page, "chkUseCustomImage", QStringLiteral("Use Custom Company Logo"), 20, 280);
    chkStretchCompanyLogo =
        check(page, "chkStretchCompanyLogo", QStringLiteral("Stretch Company Logo to Fit"), 20, 306);
    // Either check box redraws the preview at once.
    connect(chkUseCustomImage, &QCheckBox::toggled, this, &TfrmOptions::ApplyLogoState);
    connect(chkStretchCompanyLogo, &QCheckBox::toggled, this, &TfrmOptions::ApplyLogoState);
    connect(btnBrowseImage, &QPushButton::clicked, this, &TfrmOptions::chooseLogoFile);
}

void TfrmOptions::buildEmail()
{
    auto* page = new TDrawnPage(pgcMain, "tabEmail", QStringLiteral("E-mail"));
    page->label(20, 16, QStringLiteral("Mail Account:"), true);
    cboEmailAccounts = place<QComboBox>(page, "cboEmailAccounts", QRect(kFieldX - 4, 12, 258, 22));
    // One empty item per account. The captions are written by rewriteAccountList when an account
    // is shown.
    for (int n = 1; n <= 3; ++n)
        cboEmailAccounts->addItem(QString());
    chkUseEmailAccountAsDefault = check(page, "chkUseEmailAccountAsDefault",
                                        QStringLiteral("Use this as Default Account"), kFieldX - 4, 38, 250);
    txtAccountName = page->field("txtAccountName", QStringLiteral("Account Name:"), 68, 250, 255);
    txtUserName = page->field("txtUserName", QStringLiteral("My Name:"), 94, 250, 255);
    txtUserEmail = page->field("txtUserEmail", QStringLiteral("My E-mail Address:"), 120, 250, 255);
    txtSMTPServer = page->field("txtSMTPServer", QStringLiteral("SMTP Server:"), 146, 250, 255);
    page->label(438, 149, QStringLiteral("Port:"));
    // No caption, because the "Port:" label is drawn beside it. Five characters is enough for
    // 65535.
    txtSMTPPort = page->field("txtSMTPPort", QString(), 146, 54, 5, 472);
    page->label(20, 175, QStringLiteral("Security:"));
    cboSMTPSecurity = place<QComboBox>(page, "cboSMTPSecurity", QRect(kFieldX - 4, 171, 130, 22));
    // The item index is the account's SMTPSecurity. ShowAccount clamps a stored value to 0..2
    // before selecting it.
    cboSMTPSecurity->addItems(
        {QStringLiteral("None"), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS")});
    txtSMTPLogin = page->field("txtSMTPLogin", QStringLiteral("Log-in Name:"), 202, 250, 255);
    txtSMTPPassword = page->field("txtSMTPPassword", QStringLiteral("Password:"), 228, 250, 255);
    txtSMTPPassword->setEchoMode(QLineEdit::Password);
    elbtnTestSMTP =
        place<QPushButton>(page, "elbtnTestSMTP", QStringLiteral("Test"), QRect(438, 223, 88, 25));
    txtCCEmail = page->field("txtCCEmail", QStringLiteral("CC E-mail Addresses:"), 262, 356, 32767);
    {
        QPainter p(&page->canvas());
        Note(p, QRect(kFieldX, 284, 360, 30),
             QStringLiteral("Multiple e-mail addresses are separated by the ; symbol."));
    }
    connect(cboEmailAccounts, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Accounts are numbered 1 to 3 and items 0 to 2, hence index + 1. Choosing the account
        // already shown does nothing. Example: with account 1 shown, choosing the third item
        // stores account 1's fields, then shows account 3.
        if (index + 1 == m_shown)
            return;
        if (!StoreShownAccount()) {
            // The rest of the account's fields would be lost: stay on it.
            cboEmailAccounts->setCurrentIndex(m_shown - 1);
            return;
        }
        ShowAccount(index + 1);
    });
    connect(chkUseEmailAccountAsDefault, &QCheckBox::clicked, this, [this] {
        // ShowAccount raises m_filling, so its own changes to the box are ignored.
        if (m_filling)
            return;
        MakeDefaultAccount(m_accounts, m_shown);
        // Set back to checked even if the click unchecked it, because a click only ever makes the
        // shown account the default. The list captions are then rewritten to follow.
        chkUseEmailAccountAsDefault->setChecked(true);
        rewriteAccountList();
    });
    connect(elbtnTestSMTP, &QPushButton::clicked, this, &TfrmOptions::TestAccount);
}

void TfrmOptions::buildStages()
{
    auto* page = new TDrawnPage(pgcMain, "tabOrderStages", QStringLiteral("Order Stages"));
    page->label(20, 14, QStringLiteral("Default Order Progress Chart"), true);
    {
        QPainter p(&page->canvas());
        Note(p, QRect(20, 36, 262, 250), kStagesNote);
    }
    imgBox = new TImage32View(page, QStringLiteral("imgBox"));
    imgBox->setGeometry(294, 8, 244, 330);
    imgChartScroll = place<QScrollArea>(page, "imgChartScroll", QRect(300, 40, 232, 292));
    imgChartScroll->setFrameShape(QFrame::NoFrame);
    // The chart is laid out to the scroll area's width less 14, so only vertical scrolling is
    // needed.
    imgChartScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    imgChartScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #FFF3DA; }"));
    // Made without a parent; setWidget hands it to the scroll area.
    imgChart = new TImage32View(nullptr, QStringLiteral("imgChart"));
    imgChartScroll->setWidget(imgChart);
    elbtnModify = place<QPushButton>(page, "elbtnModify", QStringLiteral("Modify"), QRect(20, 300, 88, 25));
    connect(elbtnModify, &QPushButton::clicked, this, &TfrmOptions::ModifyDefaultChart);
}

void TfrmOptions::buildPrintout()
{
    auto* page = new TDrawnPage(pgcMain, "tabReports", QStringLiteral("Order Printout"));
    txtCustomerOrderReportTitle =
        page->field("txtCustomerOrderReportTitle", QStringLiteral("Order Printout Title:"), 22, 250, 30);
    txtOrderPrintoutAdditionalText = page->field("txtOrderPrintoutAdditionalText",
                                                 QStringLiteral("Additional Information:"), 52, 356, 125);
    chkPrintOrderPricesAndTotals =
        check(page, "chkPrintOrderPricesAndTotals", QStringLiteral("Print Order Prices and Totals"), 20, 88);
    connect(chkPrintOrderPricesAndTotals, &QCheckBox::clicked, this, &TfrmOptions::ApplyLogoState);
}

void TfrmOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Filling waits for the first show, when the chart views have their laid-out sizes. Later
    // shows neither refill the controls nor lose edits.
    if (!m_shownOnce) {
        m_shownOnce = true;
        firstShow();
    }
}

void TfrmOptions::firstShow()
{
    drawCharts();
    KeepFirstDefaultAccount(m_accounts);
    // Account 1 is shown first. That also reads its password from the keychain.
    ShowAccount(1);
    fillControls();

    const QString path = m_settings.CustomCompanyLogoPath;
    bool useLogo = m_settings.UseCustomCompanyLogo;
    // A logo file that has gone missing is reported, and the logo is turned off in the controls
    // only. The settings change only if Save is pressed. This runs after fillControls, so clearing
    // the path undoes the path it filled in.
    if (useLogo && !QFileInfo(path).isFile()) {
        ShowPlainMessage(QStringLiteral("Cannot find image file - ") + path +
                         QStringLiteral("\r\n\r\nResetting to default."));
        useLogo = false;
        txtCustomImagePath->clear();
    }
    {
        // Blocked so the toggle does not call ApplyLogoState before the one explicit call below.
        const QSignalBlocker block(chkUseCustomImage);
        chkUseCustomImage->setChecked(useLogo);
    }
    ApplyLogoState();
    pgcMain->setCurrentIndex(0);
}

void TfrmOptions::fillControls()
{
    const TSettings& s = m_settings;
    cboCurrencySymbol->setCurrentText(s.CurrencySymbol);
    // Letter is item 1 and A4 is item 0. Save stores the index itself in Size.
    cboPageSize->setCurrentIndex(s.isLetterPaper() ? 1 : 0);
    seInternalOrderNo->setValue(s.NextInternalOrderNo);
    txtInternalOrderNoPrefix->setText(s.InternalOrderPrefix);
    // The two connected signals fire only when a value changes, so this direct call also covers
    // values equal to the controls' defaults.
    updatePreview();
    chkGenerateInternalOrderNo->setChecked(s.GenerateInternalOrderNo);
    chkWeeklyWebUpdateCheck->setChecked(s.WeeklyCheck);
    lblName->setText(s.Name);
    lblCompany->setText(s.Company);
    txtCompanyAddress1->setText(s.CompanyAddress1);
    txtCompanyAddress2->setText(s.CompanyAddress2);
    txtCompanyAddress3->setText(s.CompanyAddress3);
    txtCompanyCity->setText(s.CompanyCity);
    txtCompanyRegion->setText(s.CompanyRegion);
    txtCompanyPostcode->setText(s.CompanyPostcode);
    txtCompanyCountry->setText(s.CompanyCountry);
    txtCompanyTel->setText(s.CompanyTel);
    txtCompanyFax->setText(s.CompanyFax);
    txtCustomImagePath->setText(s.CustomCompanyLogoPath);
    // Blocked until the function ends, so the stretch box does not redraw the logo before
    // firstShow does.
    const QSignalBlocker block(chkStretchCompanyLogo);
    chkStretchCompanyLogo->setChecked(s.StretchCompanyLogo);
    txtCustomerOrderReportTitle->setText(s.CustomerOrderReportTitle);
    txtOrderPrintoutAdditionalText->setText(s.OrderPrintoutAdditionalText);
    // Long text is shown from its start.
    txtOrderPrintoutAdditionalText->setCursorPosition(0);
    chkPrintOrderPricesAndTotals->setChecked(s.PrintOrderPricesAndTotals);
}

void TfrmOptions::updatePreview()
{
    txtOrderNumberPreview->setText(
        InternalOrderNumberPreview(txtInternalOrderNoPrefix->text(), seInternalOrderNo->value()));
}

void TfrmOptions::drawCharts()
{
    // The frame chart draws straight into imgBox's bitmap, which is sized to the control first.
    imgBox->SizeBitmapToControl();
    m_frame->Surface = &imgBox->Bitmap();
    m_frame->Layout(imgBox->width(), imgBox->height());
    imgBox->update();
    // The default chart starts from a 10-pixel-high bitmap, 14 pixels narrower than the scroll
    // area. The view is then resized to whatever bitmap size Layout left, which lets the scroll
    // area scroll a tall chart.
    const int width = imgChartScroll->width() - 14;
    imgChart->SetBitmapSize(width, 10);
    m_chart->Surface = &imgChart->Bitmap();
    m_chart->Layout(width, imgChartScroll->height());
    imgChart->resize(imgChart->BitmapSize());
    imgChart->update();
}

void TfrmOptions::rewriteAccountList()
{
    // Account n's caption goes on item n-1.
    for (int n = 1; n <= 3; ++n)
        cboEmailAccounts->setItemText(n - 1, AccountListCaption(n, m_accounts[size_t(n - 1)]));
}

void TfrmOptions::ShowAccount(int n)
{
    // m_filling stays raised for the whole fill, so the default check box's handler ignores it.
    m_filling = true;
    m_shown = n;
    TEmailAccount& a = m_accounts[size_t(n - 1)];
    // Each account's keychain entry is read only the first time it is shown, and only if the
    // account has a log-in. The key and the password found are kept in m_knownKeys and
    // m_knownPasswords, so storePasswords can tell later what changed. From then on the field
    // shows m_passwords, the last password typed for that account.
    if (!m_passwordRead[size_t(n - 1)]) {
        m_passwordRead[size_t(n - 1)] = true;
        m_knownKeys[size_t(n - 1)] = passwordKey(a);
        if (!a.SMTPLogin.isEmpty())
            m_knownPasswords[size_t(n - 1)] = SmtpPasswords::Find(passwordKey(a));
        m_passwords[size_t(n - 1)] = m_knownPasswords[size_t(n - 1)];
    }
    const TAccountFields f = AccountFieldsOf(a);
    txtAccountName->setText(f.AccountName);
    chkUseEmailAccountAsDefault->setChecked(f.AccountAsDefault);
    txtSMTPServer->setText(f.SMTPServer);
    txtSMTPPort->setText(f.PortText);
    txtUserEmail->setText(f.YourEmail);
    txtUserName->setText(f.UserName);
    txtCCEmail->setText(f.UserCC);
    // A value below 0 shows as None and one above 2 shows as SSL/TLS.
    cboSMTPSecurity->setCurrentIndex(qBound(0, f.SMTPSecurity, 2));
    txtSMTPLogin->setText(f.SMTPLogin);
    txtSMTPPassword->setText(m_passwords[size_t(n - 1)]);
    rewriteAccountList();
    // setCurrentIndex does not emit activated, so this does not rerun the switch handler.
    cboEmailAccounts->setCurrentIndex(n - 1);
    m_filling = false;
}

bool TfrmOptions::StoreShownAccount()
{
    TAccountFields f;
    f.AccountName = txtAccountName->text();
    f.AccountAsDefault = chkUseEmailAccountAsDefault->isChecked();
    f.SMTPServer = txtSMTPServer->text();
    f.PortText = txtSMTPPort->text();
    f.YourEmail = txtUserEmail->text();
    f.UserName = txtUserName->text();
    f.UserCC = txtCCEmail->text();
    f.SMTPSecurity = cboSMTPSecurity->currentIndex();
    f.SMTPLogin = txtSMTPLogin->text().trimmed();
    // StoreAccountFields is handed the question to ask about an invalid port, and Yes returns
    // true. The log-in is trimmed but the password is not.
    const bool stored = StoreAccountFields(f, m_accounts[size_t(m_shown - 1)], [] {
        return ShowMessageBox(
                   QStringLiteral("You have entered an invalid SMTP Port.\r\n\r\nDo you wish to accept "
                                  "the default Port of 25?"),
                   mtWarning, mbYesNo) == mrYes;
    });
    // The typed password is kept only when the fields were stored. On failure, the caller stays on
    // this account.
    if (stored)
        m_passwords[size_t(m_shown - 1)] = txtSMTPPassword->text();
    return stored;
}

void TfrmOptions::ApplyLogoState()
{
    // The stretch setting is applied before the picture, so the new picture is drawn with it.
    imgCompanyLogo->setScaledContents(chkStretchCompanyLogo->isChecked());
    const QString path = txtCustomImagePath->text();
    // Only the use box decides what is shown. With the box on and the file missing, the preview
    // shows an empty picture rather than the note.
    if (chkUseCustomImage->isChecked()) {
        QImage logo;
        if (QFileInfo(path).isFile())
            logo.load(path); // an unreadable file shows an empty picture
        imgCompanyLogo->setPixmap(QPixmap::fromImage(logo));
        imgCompanyLogo->show();
        lblNoCompanyLogoSelected->hide();
    } else {
        imgCompanyLogo->setPixmap(QPixmap::fromImage(m_placeholder));
        imgCompanyLogo->hide();
        lblNoCompanyLogoSelected->show();
    }
}

void TfrmOptions::chooseLogoFile()
{
    // The dialog opens in the folder of the current path and offers only bitmaps.
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Choose the Company Logo for the Printout"),
        QFileInfo(txtCustomImagePath->text()).path(), QStringLiteral("Bitmap (*.bmp)"));
    // Cancelling the file dialog changes nothing.
    if (file.isEmpty())
        return;
    txtCustomImagePath->setText(file);
    // Blocked so ApplyLogoState runs only once, below.
    const QSignalBlocker block(chkUseCustomImage);
    chkUseCustomImage->setChecked(true);
    ApplyLogoState();
}

void TfrmOptions::TestAccount()
{
    const auto port = ParsePort(txtSMTPPort->text());
    // A missing server, or a port that ParsePort refuses, stops the test before any connection is
    // made.
    if (txtSMTPServer->text().trimmed().isEmpty() || !port) {
        ShowPlainMessage(QStringLiteral("Please enter the SMTP Server and a Port from 1 to 65535 to test."));
        return;
    }
    // The account's addresses follow the rules of every e-mail it will send (the sender may still be empty).
    QString problem;
    // An empty sender address is allowed. A sender that is given, and the CC list in every case,
    // must pass the same address rules as mail.
    if (!txtUserEmail->text().trimmed().isEmpty())
        problem = AddressFieldProblem(QStringLiteral("sender address"), txtUserEmail->text(), TAddressKind::Sender);
    if (problem.isEmpty())
        problem = AddressFieldProblem(QStringLiteral("CC address"), txtCCEmail->text(), TAddressKind::List);
    if (!problem.isEmpty()) {
        ShowPlainMessage(problem + QStringLiteral("\r\n\r\nThe account has not been tested."));
        return;
    }
    // The test uses the controls as they are now, not the stored account, so edits that were never
    // stored are tested too.
    TSmtpServer server;
    server.Host = txtSMTPServer->text().trimmed();
    server.Port = *port;
    server.Security = cboSMTPSecurity->currentIndex();
    server.Login = txtSMTPLogin->text().trimmed();
    server.Password = txtSMTPPassword->text();
    TSmtpClient client;
    const TSmtpOutcome outcome = RunSmtpSession(this, client, [&] { return client.TestLogin(server); });
    // Cancelling the session shows nothing.
    if (outcome.cancelled)
        return;
    // The sentence reflects whether a log-in was attempted.
    ShowPlainMessage(SmtpTestSentence(outcome, !server.Login.isEmpty()));
}

void TfrmOptions::ModifyDefaultChart()
{
    TGraphicalStateChart edited(nullptr, nullptr, false);
    // The editor works on a separate chart, so m_chart is untouched unless it returns true. An
    // accepted edit writes the template file at once, so Cancel on this dialog does not undo it.
    // If the write fails, the edited stages are still shown.
    if (!RunChartEditor(*m_chart, edited, this))
        return;
    if (!edited.SaveTemplate(ChartTemplateFile()))
        ShowPlainMessage(QStringLiteral("The default order progress chart could not be saved."));
    m_chart->CopyStagesFrom(edited);
    drawCharts();
}

void TfrmOptions::storePasswords()
{
    // An account is skipped if it was never shown (its password was never read), has no log-in, or
    // has the same password and key as when it was read. Example: the password is unchanged but
    // the server went from one host to another. The key then differs, so the password is stored
    // under the new key.
    for (size_t i = 0; i < 3; ++i) {
        const TEmailAccount& a = m_accounts[i];
        // A new log-in or server needs the password under its own key, even when unchanged.
        if (!m_passwordRead[i] || a.SMTPLogin.isEmpty() ||
            (m_passwords[i] == m_knownPasswords[i] && passwordKey(a) == m_knownKeys[i]))
            continue;
        // An emptied password removes the entry under the current key.
        if (m_passwords[i].isEmpty()) {
            SmtpPasswords::Forget(passwordKey(a));
            continue;
        }
        QString error;
        // Each account that fails to store reports its own keychain message.
        if (!SmtpPasswords::Store(passwordKey(a), m_passwords[i], true, &error))
            ShowPlainMessage(Keychain::NotKeptMessage(error));
    }
}

void TfrmOptions::Save()
{
    // If the shown account cannot be stored, nothing is written and the dialog stays open.
    if (!StoreShownAccount())
        return;
    TSettings& s = m_settings;
    // This runs after StoreShownAccount, so the shown account's latest edits are included.
    s.Accounts = m_accounts;
    // Trimmed and cut to three characters. An empty symbol means the desktop's symbol is used.
    s.CurrencySymbol = cboCurrencySymbol->currentText().trimmed().left(3);
    s.Size = cboPageSize->currentIndex();
    s.NextInternalOrderNo = seInternalOrderNo->value();
    s.InternalOrderPrefix = txtInternalOrderNoPrefix->text();
    s.GenerateInternalOrderNo = chkGenerateInternalOrderNo->isChecked();
    s.WeeklyCheck = chkWeeklyWebUpdateCheck->isChecked();
    s.CompanyAddress1 = txtCompanyAddress1->text();
    s.CompanyAddress2 = txtCompanyAddress2->text();
    s.CompanyAddress3 = txtCompanyAddress3->text();
    s.CompanyCity = txtCompanyCity->text();
    s.CompanyRegion = txtCompanyRegion->text();
    s.CompanyPostcode = txtCompanyPostcode->text();
    s.CompanyCountry = txtCompanyCountry->text();
    s.CompanyTel = txtCompanyTel->text();
    s.CompanyFax = txtCompanyFax->text();
    s.CustomCompanyLogoPath = txtCustomImagePath->text();
    s.UseCustomCompanyLogo = chkUseCustomImage->isChecked();
    s.StretchCompanyLogo = chkStretchCompanyLogo->isChecked();
    s.CustomerOrderReportTitle = txtCustomerOrderReportTitle->text();
    s.OrderPrintoutAdditionalText = txtOrderPrintoutAdditionalText->text();
    s.PrintOrderPricesAndTotals = chkPrintOrderPricesAndTotals->isChecked();
    // Keychain writes happen here, while the settings reach the file only when the caller saves
    // them.
    storePasswords();
    accept();
}

namespace {

// Whatever the answer: the currency, captions and accounts shown come from the settings.
void showSettings(TOrderHost& main, bool refreshAccounts)
{
    main.DrawTotals();
    if (main.CurrentOrder) // quietly: no "select an order" message here
        main.RefreshDetails();
    // False when the mail module opens Options through its hook.
    if (refreshAccounts)
        main.Mail()->RefreshEmailAccounts(false);
    main.Reports()->RefreshReportCaptions();
}

} // namespace

void RunOptionsDialog(TOrderHost& main, bool refreshAccounts)
{
    TfrmOptions* frmOptions = nullptr;
    // Saved settings reach the file at once, so a crash or a power cut does not take them.
    if (RunModalForm(frmOptions, main.Settings, &main) == QDialog::Accepted)
        main.SaveSettings();
    showSettings(main, refreshAccounts);
}

void RunStartupWizardAgain(TOrderHost& main)
{
    TfrmStartupWizard* frmStartupWizard = nullptr;
    if (RunModalForm(frmStartupWizard, main.Settings, &main) == QDialog::Accepted)
        main.SaveSettings();
    showSettings(main, false);
}

void InstallOptionsCommands(TOrderHost& main)
{
    // The Tools menu is found by its object name, or made and appended to the menu bar if it does
    // not exist.
    QMenu* tools = main.menuBar()->findChild<QMenu*>(QStringLiteral("menuTools"));
    if (!tools) {
        tools = new QMenu(QStringLiteral("&Tools"), main.menuBar());
        tools->setObjectName(QStringLiteral("menuTools"));
        main.menuBar()->addMenu(tools);
    }
    auto* options = new QAction(QStringLiteral("Options..."), tools);
    options->setObjectName(QStringLiteral("tbiOptions"));
    // On an empty menu, value(0) gives a null action, and insertAction then appends. Options comes
    // first and the wizard second.
    tools->insertAction(tools->actions().value(0), options);
    QObject::connect(options, &QAction::triggered, &main, [&main] { RunOptionsDialog(main); });
    // The name and company are typed only in the wizard: it can be run again whenever they are wrong.
    auto* wizard = new QAction(QStringLiteral("Startup Wizard..."), tools);
    wizard->setObjectName(QStringLiteral("tbiStartupWizard"));
    tools->insertAction(tools->actions().value(1), wizard);
    QObject::connect(wizard, &QAction::triggered, &main, [&main] { RunStartupWizardAgain(main); });
    // main is captured by reference in these handlers and in the mail module's hook.
    main.Mail()->OpenOptionsDialog = [&main] { RunOptionsDialog(main, false); };
}
