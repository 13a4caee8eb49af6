#pragma once

#include "charts/uStateCharts.h"

#include <QObject>
#include <memory>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TImage32View;
class TOrderHost;

// The memo panel beside the chart: the selected order's memos with tick boxes and a line to add one.
class TMemoPanel : public QObject
{
    Q_OBJECT
public:
    // Its widgets go into the chart area's frame (parent).
    TMemoPanel(TOrderHost& main, QWidget* parent);
    // Stops watching the main window's widgets, which is being torn down.
    void Detach();

    void ShowMemoPanel();
    void HideMemoPanel();
    void LoadMemos(int orderId);
    // The statement LoadMemos reads the memos with.
    static TStatement MemosRead(int orderId);
    void ClearMemos();
    bool MemoPanelShown() const { return m_shown; }
    // Stores the typed memo (once) and lists it.
    void CommitMemo();
    void StartNewMemo();
    // The panel's frame, drawn once the window is shown.
    void CreateFrameChart();
    bool Typing() const; // a memo is being typed
    // The room its "new memo" link needs beside the chart.
    int LinkWidth() const;

    TImage32View* imgTasks;
    QTreeWidget* treeTasklist;
    QLabel* lblTasks;
    QLineEdit* edTasks;
    std::unique_ptr<TGraphicalStateChart> MemoFrameChart;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onItemChanged(QTreeWidgetItem* item, int column);
    QTreeWidgetItem* addRow(const QString& text, int taskId, bool completed);
    void showWholeText();
    static void markDone(QTreeWidgetItem* item, bool done);

    TOrderHost& m;
    bool m_shown = false;
    bool m_filling = false;
    bool m_committing = false;
};
