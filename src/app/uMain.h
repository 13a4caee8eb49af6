#pragma once

#include "core/DateTimeUtils.h"
#include "core/OrderHost.h"
#include "core/Settings.h"

#include <QList>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QToolBar;
class QLineEdit;
class QMenu;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeWidget;
class QPushButton;
class TActiveInformationPanel;
class TImage32View;
class TInstanceServer;
class TOrder;
class TGraphicalStateChart;
class TOrderSummaryBox;
class TOrdersTree;
class TChartArea;
class TChangeListener;
class TMemoPanel;
class TOrderDetails;
class TEmailController;
class TReportsController;

// The main window: it holds the settings and the orders in memory, creates the controllers of the
// subsystems and places the widgets they build.
class TfrmMainPellomarAlpha : public TOrderHost
{
    Q_OBJECT
public:
    explicit TfrmMainPellomarAlpha(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TfrmMainPellomarAlpha() override;

    bool FirstStartAfterInstall = false;
    TDateTime TodayShownAt = 0;
    TGraphicalStateChart* OrderProgressChart = nullptr; // the order's own chart, or m_emptyChart
    std::unique_ptr<TOrderSummaryBox> SummaryBox;
    bool StartupSequenceRun = false;  // the first show has run the start-up sequence
    bool OrdersLoadedAtStart = false; // the load that follows the start-up sequence is done

    // The window's own controls (the controllers' are found by object name).
    TImage32View* imgTopLeft;
    TImage32View* imgMiddleTopLeft;
    QCheckBox* cbSampleOrders;
    TImage32View* imgMiddleLeft;
    QWidget* panMiddleRight;
    TImage32View* imgMiddleTopRight;
    QWidget* pnlMainStateChart;
    TImage32View* imgBottomLeft;
    TImage32View* imgBottomRight;
    TImage32View* imgToday;
    TActiveInformationPanel* panActiveInformation;
    QPushButton* elbtnConnect;
    QAction* tbiDeleteOrderPopup;
    QAction* tbiExit;
    QTimer* tmrLoadOrders;
    QTimer* tmrTodayUpdate;

    // Operations other windows call.
    // False when the settings file could not be written (it then stays as it was); the user is told
    // the first time only, not at every later save.
    bool SaveSettings() override;
    // Settings and window position, written once however the program ends.
    void SaveSettingsOnce();
    // Stops answering later starts; the channel is free for the next instance.
    void ReleaseInstanceChannel();
    void LoadSettings();
    void ReloadOrders() override; // LoadAllOrders followed by RebuildTree
    void RefreshOrders(const QSet<int>& orderIDs) override;
    void SelectOrder(int orderID) override;
    void LoadAllOrders();
    void RebuildTree();
    void DrawToday();
    void TodayTimerTick(); // redraws the today box once the date has changed
    void DrawTitleAndLines();
    void DrawTotals() override;
    void DrawUserAndEmail() override;
    void RefreshDetails() override;
    bool OrderSelected() override;
    void ArrangeChartArea();
    void RepaintChartArea() override;
    void ShowOrderChart(TOrder* order) override;
    void ClearCurrentOrder() override;
    void LoadMemos(int orderId) override;
    void ClearMemos();
    void ToggleSampleOrders();
    void DeleteSelectedOrder();
    // "Progress Chart...": the chart editor on the selected order's chart, its definitions written.
    void EditOrderProgressChart();
    QString CurrentSortClause() const override;
    void StartupSequence();
    void Checkpoint(int number);
    bool MemoPanelShown() const;
    void ShowMemoPanel();
    void HideMemoPanel();
    void ShowBusy(const QString& caption, int maximum) override;
    void SetBusyProgress(int value, int maximum) override;
    void HideBusy() override;
    TOrdersTree* OrdersTree() const override { return m_tree; }
    TChartArea* ChartArea() const { return m_chartArea; }
    TMemoPanel* MemoPanel() const { return m_memos; }
    TOrderDetails* OrderDetails() const { return m_details; }
    TEmailController* Mail() const override { return m_mail; }
    TReportsController* Reports() const override { return m_reports; }
    TChangeListener* SharedChanges() const { return m_changes; }

    // The copy-data handler: returns 0 for an empty word, 22 otherwise.
    int HandleCopyData(const QString& word);
    void BringToFront() override;

    // How many times the write test warned (tests read it).
    int WriteTestWarnings = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void layoutLeftHalf();
    void layoutRightHalf();
    void layoutBottom();
    void restorePosition();
    bool savePosition();
    void reportSettingsNotSaved(const QString& reason);
    void loadTheme();
    void writeTest();
    void connectDatabase();
    void onLoadOrdersTimer();
    void onConnectClicked();
    void onSampleOrdersClicked();
    void showTutorialAndTips();
    void createCharts();
    void createControllers();
    void drawSeparator(TImage32View* view, int y, int x0, int x1);

    QStringList m_arguments;
    QSplitter* m_splitter = nullptr;
    QWidget* m_leftHalf = nullptr;
    QWidget* m_top = nullptr;
    QWidget* m_bottom = nullptr;
    std::unique_ptr<TGraphicalStateChart> m_emptyChart;
    TOrdersTree* m_tree = nullptr;
    TChartArea* m_chartArea = nullptr;
    TMemoPanel* m_memos = nullptr;
    TOrderDetails* m_details = nullptr;
    TEmailController* m_mail = nullptr;
    TReportsController* m_reports = nullptr;
    TChangeListener* m_changes = nullptr;
    TInstanceServer* m_instanceServer = nullptr;
    bool m_settingsSaved = false;
    bool m_settingsFailureShown = false;
    bool m_databaseLinkMade = false; // tried once, before the startup wizard or at its step
    QStringList m_startupErrors;     // shown once the window is drawn
    void showStartupErrors();
};

extern TfrmMainPellomarAlpha* frmMainPellomarAlpha;
