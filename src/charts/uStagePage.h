#pragma once

#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TGraphicalStateChart;
class TImage32View;

// Typing (and pasting) stops at a number of characters; text set by the program may be longer.
class TTypedLimitEdit : public QLineEdit
{
    Q_OBJECT
public:
    TTypedLimitEdit(int limit, QWidget* parent = nullptr);
    int TypedLimit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The same for a multi-line field; a line break counts as two characters (CR LF).
class TTypedLimitMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    TTypedLimitMemo(int limit, QWidget* parent = nullptr);
    int TypedLimit;
    // The text with CR LF line breaks.
    QString Text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int room() const;
};

// One stage page: caption, e-mail check box, e-mail text and the two placeholder buttons. The seven
// pages of the chart editor and of the wizard's stage step are all of this class.
class TStagePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CaptionTypedLimit = 35;
    static constexpr int EmailTextLimit = 255;

    TStagePage(int number, QWidget* parent = nullptr);
    const int Number; // 1 to 7
    TTypedLimitEdit* ed;
    QCheckBox* cb;
    TTypedLimitMemo* elmemo;
    QToolButton* btnMMCF;
    QToolButton* btnMMOF;
    QLabel* lblNote;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Stage e-mail texts as "Finish" / "Next" store them: each stage N takes the first 255 characters of
// memoTexts[N-1]; stages past stageCount are emptied so that the stored chart ends there.
void ApplyStageTexts(TGraphicalStateChart& chart, const QStringList& memoTexts, int stageCount);
// Appends empty stages (e-mail offered, current) until the chart has at least count stages.
void GrowChartTo(TGraphicalStateChart& chart, int count);
// The caption and e-mail text of every stage cut to 255 characters.
void CutStageTexts(TGraphicalStateChart& chart);

// The stage pages of a chart window and the behaviour they share: the number of stages, the seven
// pages, the placeholder menus and the preview. The window places seNumStages, pcMain and the
// preview; this object keeps the chart and the controls in step.
class TStagePages : public QObject
{
    Q_OBJECT
public:
    static constexpr int PageCount = 7;
    // Creates seNumStages, pcMain (with ts1..ts7), the preview scroll area holding a TImage32View
    // named previewName, and the two placeholder menus, all children of window.
    TStagePages(QWidget* window, const QString& previewName);

    QSpinBox* seNumStages;
    QTabWidget* pcMain;
    QList<TStagePage*> Pages; // index 0 is ts1
    QScrollArea* PreviewScroll;
    TImage32View* Preview;
    QMenu* popupmenu_CustomerFields;
    QMenu* popupmenu_OrderFields;

    // The chart the pages edit (not owned); it draws on the preview's picture.
    void SetChart(TGraphicalStateChart* chart);
    TGraphicalStateChart* Chart() const { return m_chart; }
    // Empties all pages and fills them from the chart's stages (texts cut to 255 in the stages too).
    void FillControls();
    void SetStageCount(int n);
    int StageCount() const { return m_stageCount; }
    void RedrawPreview();
    // The e-mail texts of the pages into the chart and the stages past the count emptied.
    void StoreTexts();
    // Inserts a placeholder at the caret of the e-mail text of the page on show.
    void InsertPlaceholder(const QString& placeholder);
    bool FillingControls = false;

private:
    void onNumStagesChanged(int value);
    void onCaptionEdited(int index, const QString& text);
    void onPromptClicked(int index, bool checked);
    QMenu* buildMenu(QWidget* window, const char* name,
                     const QList<std::pair<const char*, std::pair<QString, QString>>>& items);

    QWidget* m_window;
    TGraphicalStateChart* m_chart = nullptr;
    int m_stageCount = 0;
};
