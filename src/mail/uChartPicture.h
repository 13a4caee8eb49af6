#pragma once

#include <QImage>

class TGraphicalStateChart;

// The part of a chart drawing that an order update e-mail shows: the whole drawing when it is at most
// 250 rows high, else a 250-row band around the triggering stage (the last rows for a completed
// order), its cut edges faded towards white.
QImage CutChartBand(const QImage& drawing, bool orderCompleted, int stageBoxBottom);
void FadeTopEdge(QImage& image);
void FadeBottomEdge(QImage& image);

// Draws the chart in its e-mail form on a fresh 225-wide surface, writes "chart_saved.bmp" and
// "chart_saved.jpg" into the program folder, and gives the chart back its own surface and look.
// False when a file could not be written.
bool SaveChartPicture(TGraphicalStateChart& chart, int stageIndex);
