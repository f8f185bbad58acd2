// A painted rotary switch with labelled positions around a knob, turned by mouse (click or
// drag towards a label, wheel) or keyboard (arrows, Page Up/Down, Home, End).
#pragma once

#include <QStringList>
#include <QWidget>

namespace qx::app {

class RotarySwitch : public QWidget {
    Q_OBJECT
public:
    // Starts with the eleven captions of the rate chart's scale, at position 0.
    explicit RotarySwitch(QWidget* parent = nullptr);

    void setCaptions(const QStringList& captions); // keeps the position when still in range
    const QStringList& captions() const { return captions_; }
    int count() const { return static_cast<int>(captions_.size()); }

    int position() const { return position_; }
    // Clamped to 0..count()-1; emits positionChanged when the position changes.
    void setPosition(int position);

    // The angle swept from the first to the last position, in degrees (at most 360).
    void setSweepDegrees(double degrees);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void positionChanged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Geometry {
        QPointF centre;
        double knobRadius;
        double labelRadius;
    };
    Geometry geometry() const;
    // Angle of a position in degrees, clockwise from straight up.
    double angleOf(int position) const;
    // The position nearest to a point, or -1 when the point is the knob's centre.
    int positionAt(const QPointF& point) const;

    QStringList captions_;
    int position_ = 0;
    double sweep_ = 300.0;
};

} // namespace qx::app
