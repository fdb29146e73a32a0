// The motion region drawing surface.
#include "ui/config/motion_region_widget.h"

#include <QMouseEvent>
#include <QPainter>

// Draws a picture with a polygon over it and lets the operator outline a new one with the mouse.
// Corners are kept as fractions of the widget's size, so the outline follows the picture when the
// widget is resized. A left press starts editing or adds a corner; another button or a double
// click ends it.
MotionRegionWidget::MotionRegionWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MotionRegionWidget::setImage(const QImage& picture)
{
    image = picture;
    update();
}

void MotionRegionWidget::setPolygon(const QPolygonF& normalisedPoints)
{
    points += normalisedPoints;
    update();
}

void MotionRegionWidget::clearPolygon()
{
    points.clear();
    update();
}

// Clamped so a corner stays on the picture: in a widget 320 wide, x 80 gives 0.25 and x -5 gives
// 0. A zero size is divided as 1.
QPointF MotionRegionWidget::normalised(const QPointF& at) const
{
    const double w = width() > 0 ? width() : 1;
    const double h = height() > 0 ? height() : 1;
    return QPointF(qBound(0.0, at.x() / w, 1.0), qBound(0.0, at.y() / h, 1.0));
}

QPointF MotionRegionWidget::pixel(const QPointF& at) const
{
    return QPointF(at.x() * width(), at.y() * height());
}

void MotionRegionWidget::stopEditing()
{
    editing = false;
    setMouseTracking(false);
    update();
}

void MotionRegionWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPointF at = normalised(event->position().toPoint());
        // The first press of a new outline discards the old polygon before adding its own corner.
        if (!editing) {
            editing = true;
            points.clear();
            // Without tracking, Qt reports moves only while a button is held, and the line to the
            // pointer would not follow.
            setMouseTracking(true);
        }
        points.append(at);
        mouse = at;
        return;
    }
    if (editing)
        stopEditing();
}

void MotionRegionWidget::mouseReleaseEvent(QMouseEvent*) {}

void MotionRegionWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    // The double click's first press has already added its corner.
    if (editing)
        stopEditing();
}

void MotionRegionWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!editing)
        return;
    mouse = normalised(event->position());
    update();
}

void MotionRegionWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (image.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), image);
    QPolygonF outline;
    for (const QPointF& p : points)
        outline << pixel(p);
    if (outline.isEmpty())
        return;
    // A bright outline over a dark one stays visible on any picture.
    const auto draw = [&](const QPolygonF& line) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 4));
        painter.drawPolyline(line);
        painter.setPen(QPen(QColor(0, 230, 118), 2));
        painter.drawPolyline(line);
    };
    // An outline in progress stays open and ends at the pointer; a finished one is closed by
    // repeating its first corner.
    if (editing) {
        draw(outline << pixel(mouse));
        return;
    }
    draw(outline << outline.first());
}
