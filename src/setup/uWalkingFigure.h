#pragma once

#include <QImage>

// The startup wizard's walking figure: eight frames of 69 x 121 on white, our own
// drawing (a long-eared hopper: crouch, push off, flight, landing, then four frames of standing still).
constexpr int WalkingFigureFrames = 8;
QImage WalkingFigureFrame(int index);
// How far the figure moves after drawing a frame.
int WalkingFigureStep(int frame);
