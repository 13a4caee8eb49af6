#pragma once

#include <QCheckBox>

// A check box whose caption of several lines ("\r\n" between them) keeps a little air between its
// lines; a plain check box sets them so tight that they touch. The whole box, caption included,
// takes the click.
class TSpacedCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit TSpacedCheckBox(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    static constexpr int LineGap = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QStringList lines() const;
    QRect indicatorRect() const;
};
