#pragma once

#include "setup/uOptionsRules.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class TOrderHost;
class TGraphicalStateChart;
class TImage32View;

// The options dialog: six tabs over copies of the settings, written back only by Save. "Modify" on
// the stages tab writes the default chart file at once.
class TfrmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOptions(TSettings& settings, QWidget* parent = nullptr);
    ~TfrmOptions() override;

    QTabWidget* pgcMain;
    QPushButton* elbtnSave;
    QPushButton* elbtnCancel;
    // General
    QComboBox* cboCurrencySymbol;
    QComboBox* cboPageSize;
    QSpinBox* seInternalOrderNo;
    QLineEdit* txtInternalOrderNoPrefix;
    QLineEdit* txtOrderNumberPreview;
    QCheckBox* chkGenerateInternalOrderNo;
    QCheckBox* chkWeeklyWebUpdateCheck;
    // My Company Details
    QLabel* lblName;
    QLabel* lblCompany;
    QLineEdit* txtCompanyAddress1;
    QLineEdit* txtCompanyAddress2;
    QLineEdit* txtCompanyAddress3;
    QLineEdit* txtCompanyCity;
    QLineEdit* txtCompanyRegion;
    QLineEdit* txtCompanyPostcode;
    QLineEdit* txtCompanyCountry;
    QLineEdit* txtCompanyTel;
    QLineEdit* txtCompanyFax;
    // My Company Logo
    QLineEdit* txtCustomImagePath;
    QPushButton* btnBrowseImage;
    QCheckBox* chkUseCustomImage;
    QCheckBox* chkStretchCompanyLogo;
    QLabel* imgCompanyLogo;
    QLabel* lblNoCompanyLogoSelected;
    // E-mail
    QComboBox* cboEmailAccounts;
    QLineEdit* txtAccountName;
    QCheckBox* chkUseEmailAccountAsDefault;
    QLineEdit* txtUserEmail;
    QLineEdit* txtUserName;
    QLineEdit* txtSMTPServer;
    QLineEdit* txtSMTPPort;
    QComboBox* cboSMTPSecurity;
    QLineEdit* txtSMTPLogin;
    QLineEdit* txtSMTPPassword;
    QPushButton* elbtnTestSMTP;
    QLineEdit* txtCCEmail;
    // Order Stages
    TImage32View* imgBox;
    QScrollArea* imgChartScroll;
    TImage32View* imgChart;
    QPushButton* elbtnModify;
    // Order Printout
    QLineEdit* txtCustomerOrderReportTitle;
    QLineEdit* txtOrderPrintoutAdditionalText;
    QCheckBox* chkPrintOrderPricesAndTotals;

    // The copies the dialog works on (tests read them).
    const TEmailAccounts& AccountCopies() const { return m_accounts; }
    int ShownAccount() const { return m_shown; }
    const TGraphicalStateChart& DefaultChart() const { return *m_chart; }

    // Stores the shown account's fields into its copy; false when the port question was answered No.
    bool StoreShownAccount();
    void ShowAccount(int n);
    void ApplyLogoState();
    void TestAccount();
    void ModifyDefaultChart();
    void Save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildGeneral();
    void buildCompany();
    void buildLogo();
    void buildEmail();
    void buildStages();
    void buildPrintout();
    void firstShow();
    void fillControls();
    void rewriteAccountList();
    void updatePreview();
    void drawCharts();
    void chooseLogoFile();
    void storePasswords();

    TSettings& m_settings;
    TEmailAccounts m_accounts;
    std::array<QString, 3> m_passwords;      // as typed, per account
    std::array<QString, 3> m_knownPasswords; // as the keychain had them
    std::array<QString, 3> m_knownKeys;      // under these keys
    std::array<bool, 3> m_passwordRead{};
    int m_shown = 1;
    bool m_filling = false;
    bool m_shownOnce = false;
    std::unique_ptr<TGraphicalStateChart> m_chart;
    std::unique_ptr<TGraphicalStateChart> m_frame;
    QImage m_placeholder;
};

// Menu Tools, "Options...", and the offers to configure e-mail, wired to the dialog.
void InstallOptionsCommands(TOrderHost& main);
// Runs the dialog and refreshes what the settings show on the main window; the account menu too when
// refreshAccounts (the e-mail offers refresh it themselves).
void RunOptionsDialog(TOrderHost& main, bool refreshAccounts = true);
// Tools "Startup Wizard...": the first start's wizard again, its answers saved when finished.
void RunStartupWizardAgain(TOrderHost& main);
