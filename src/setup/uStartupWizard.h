#pragma once

#include "core/Settings.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// The startup wizard of the first start: name and company, the imports, the office mail server. Only
// Finish writes into the settings.
class TfrmStartupWizard : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmStartupWizard(TSettings& settings, QWidget* parent = nullptr);

    QLabel* imgMain;
    QLineEdit* edUserName;
    QLineEdit* edUserCompany;
    QLineEdit* edSMTPPort;
    QRadioButton* radiobtnLeaveUntilLater;
    QRadioButton* radiobtnTextImport;
    QRadioButton* radiobtnACTImport;
    QPushButton* btnNext;
    QTimer* timerBunny;

    int Page() const { return m_page; }
    // The figure is walking to the next page; Next waits for it.
    bool Walking() const;
    void Next();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goOn();
    void tick();
    void showPage();
    void frameControl(const QRect& area, const QString& caption, int margin);
    void drawCompletion();
    void refresh();
    bool finish();

    TSettings& m_settings;
    QImage m_bitmap;
    int m_page = 0;
    QString m_name, m_company;
    QString m_email, m_server;
    int m_port = 25;
    int m_figureX = 150;
    int m_frame = 7;
    int m_ticks = 0;
    bool m_shownOnce = false;
};

// Runs the wizard modally over the settings (start-up, first start after installation).
void RunStartupWizard(TSettings& settings, QWidget* parent);
