// MotionRegionWidget: the camera's snapshot with the motion region drawn over it.
// A left click starts a polygon and each further one adds a corner; a right click
// or a double click ends it. Corners are kept as fractions of the picture, so a
// resize changes nothing of what is written.
#pragma once

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QWidget>

class MotionRegionWidget : public QWidget {
    Q_OBJECT

public:
    explicit MotionRegionWidget(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    bool hasImage() const { return !image.isNull(); }
    // Appends normalised points (0..1 of the width and height) and repaints.
    void setPolygon(const QPolygonF& normalised);
    // The points, normalised.
    QPolygonF getPolygon() const { return points; }
    bool isEditing() const { return editing; }
    void clearPolygon();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF normalised(const QPointF& pixel) const;
    QPointF pixel(const QPointF& normalised) const;
    void stopEditing();

    QPointF mouse; // normalised
    bool editing = false;
    QImage image;
    QPolygonF points; // normalised
};
