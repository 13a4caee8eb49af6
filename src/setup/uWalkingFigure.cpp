#include "setup/uWalkingFigure.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

struct Pose
{
    double lift;    // body height above the ground
    double lean;    // body tilt in degrees (forward is positive)
    double stretch; // hind legs: 0 folded, 1 stretched out
    double ears;    // ear angle back from upright, degrees
};

// Hops on frames 0 to 3, stands and twitches its ears on frames 4 to 7.
const Pose kPoses[WalkingFigureFrames] = {
    {4, 6, 0.1, 10}, {12, 14, 0.9, 26}, {18, 8, 0.7, 32}, {8, -4, 0.2, 18},
    {2, 0, 0.0, 4},  {2, 0, 0.0, 10},   {2, 0, 0.0, 2},   {2, 0, 0.0, 8},
};

void ear(QPainter& p, QPointF base, double angle, double length)
{
    p.save();
    p.translate(base);
    p.rotate(angle);
    QPainterPath path;
    path.addEllipse(QRectF(-4.5, -length, 9, length));
    p.setBrush(QColor(0xC9, 0xC2, 0xB4));
    p.drawPath(path);
    p.setBrush(QColor(0xF1, 0xC6, 0xC6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(-2, -length + 5, 4, length - 9));
    p.restore();
}

} // namespace

QImage WalkingFigureFrame(int index)
{
    const Pose& pose = kPoses[((index % WalkingFigureFrames) + WalkingFigureFrames) % WalkingFigureFrames];
    QImage image(69, 121, QImage::Format_ARGB32);
    image.fill(Qt::white); // opaque, so each frame covers the one before
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fur(0xC9, 0xC2, 0xB4);
    const QPen outline(QColor(0x7D, 0x76, 0x6A), 1.2);
    const double ground = 116;

    // Ground shadow, smaller while in the air.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    const double shadow = 26 - pose.lift * 0.5;
    p.drawEllipse(QRectF(32 - shadow, ground - 2, shadow * 2, 5));

    p.translate(30, ground - pose.lift);
    p.rotate(pose.lean);
    p.setPen(outline);

    // Hind leg: folded under the body or stretched out behind.
    p.setBrush(fur.darker(108));
    p.save();
    p.translate(-12, -14);
    p.rotate(-10 - 60 * pose.stretch);
    p.drawRoundedRect(QRectF(-5, 0, 11, 16 + 10 * pose.stretch), 5, 5);
    p.restore();

    // Body and tail.
    p.setBrush(fur);
    p.drawEllipse(QRectF(-24, -46, 40, 40));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(-30, -30, 11, 11));

    // Front paw.
    p.setBrush(fur.darker(104));
    p.save();
    p.translate(10, -14);
    p.rotate(-20 + 40 * pose.stretch);
    p.drawRoundedRect(QRectF(-3, 0, 7, 14), 3, 3);
    p.restore();

    // Head, eye, nose.
    p.setBrush(fur);
    p.drawEllipse(QRectF(0, -66, 26, 25));
    ear(p, QPointF(8, -60), -pose.ears, 36);
    ear(p, QPointF(15, -61), -pose.ears + 12, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x2B, 0x3A));
    p.drawEllipse(QRectF(16, -58, 4.5, 5));
    p.setBrush(QColor(0xE0, 0x8A, 0x9A));
    p.drawEllipse(QRectF(23, -51, 4, 3.5));
    return image;
}

int WalkingFigureStep(int frame)
{
    switch (frame) {
    case 0:
    case 3:
        return 5;
    case 1:
    case 2:
        return 9;
    default:
        return 0;
    }
}
