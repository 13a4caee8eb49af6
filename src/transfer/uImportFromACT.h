#pragma once

class QWidget;

// The ACT! import window, modal; true when it was closed with OK.
bool RunImportFromActWindow(QWidget* parent);
