/*
 * Maps between pixels and wall time for the visible part of a day and turns mouse input into play
 * or select requests. Painting and hit-testing share recordingBar(), so a click is tested against
 * the bar that was drawn. The view fields must be set first: with an empty view, presses are
 * ignored and just the track is painted. A press stores its time in pressMs, a move updates the
 * selection overlay, and the release clears pressMs and calls onSelect or onPlay.
 */
#include "ui/archive/local_archive_ruler.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kAxisLeft = 8;
constexpr double kMinimumBar = 10;
constexpr double kHitTolerance = 2;
constexpr double kDragPixels = 4;

} // namespace

LocalArchiveRuler::LocalArchiveRuler(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(false);
}

LocalArchiveRuler::~LocalArchiveRuler() = default;

// Track width without the 8 pixel margins. The floor of 17 keeps it at 1 or more, so timeAt()
// never divides by zero.
double LocalArchiveRuler::usable() const
{
    return double(std::max(width(), 17) - 16);
}

double LocalArchiveRuler::xOf(qint64 t) const
{
    const double span = double(viewEndMs - viewStartMs);
    const double share = span > 0 ? std::clamp(double(t - viewStartMs) / span, 0.0, 1.0) : 0.0;
    return kAxisLeft + share * usable();
}

// Inverse of xOf(), cut down to whole milliseconds. With a width of 216 the track has 200 pixels,
// so x = 108 in a 10 minute view gives a share of 0.5, which is 300000 ms after the view's start.
qint64 LocalArchiveRuler::timeAt(double x) const
{
    const double share = std::clamp((x - kAxisLeft) / usable(), 0.0, 1.0);
    return viewStartMs + qint64(std::trunc(share * double(viewEndMs - viewStartMs)));
}

QRectF LocalArchiveRuler::recordingBar(const LocalRecordingCatalog::Segment& segment) const
{
    const qint64 s = segment.startUtcMs;
    const qint64 e = s + segment.durationMs;
    if (e <= viewStartMs || s >= viewEndMs)
        return QRectF(0, 0, 0, 0);
    const double xl = xOf(s);
    const double xr = xOf(e);
    const double u = usable();
    const double m = std::min(kMinimumBar, u);
    if (xr - xl >= m)
        return QRectF(xl, 13, xr - xl, 18);
    // A recording too short to see or hit is widened to the minimum around its own centre, then
    // pushed back inside the track. One drawn from x = 100 to 104 becomes a bar from 97 to 107.
    const double left = std::max(kAxisLeft, std::min(kAxisLeft + u - m, (xl + xr - m) / 2));
    return QRectF(left, 13, m, 18);
}

qint64 LocalArchiveRuler::playbackTime(double x, qint64 t) const
{
    bool have = false;
    qint64 best = 0;
    double bestDistance = 0;
    for (const LocalRecordingCatalog::Segment& segment : segments) {
        const QRectF bar = recordingBar(segment);
        if (bar.width() <= 0 || bar.height() <= 0 || x < bar.left() - kHitTolerance ||
            x > bar.left() + bar.width() + kHitTolerance)
            continue;
        const qint64 s = segment.startUtcMs;
        const qint64 e = s + segment.durationMs;
        const double realWidth = xOf(e) - xOf(s);
        // Only a bar drawn at its true width maps pixels to times faithfully, so only there is the
        // clicked time itself returned. The end is exclusive.
        if (realWidth >= kMinimumBar && s <= t && t < e)
            return t;
        // Otherwise play from the recording's start, or from the view's start if it began earlier.
        // A click just past the end of a wide bar gets the last 100 ms instead: for an end at
        // 10:00:00.000 that is 09:59:59.900.
        qint64 candidate = std::max(s, viewStartMs);
        if (realWidth >= kMinimumBar && t >= e)
            candidate = std::max(candidate, e - 100);
        // Widened bars and the hit tolerance can overlap, so the bar whose centre is nearest to
        // the pointer wins; on a tie the earlier one in the list stays.
        const double distance = std::abs(x - (bar.left() + bar.width() / 2));
        if (!have || distance < bestDistance) {
            have = true;
            best = candidate;
            bestDistance = distance;
        }
    }
    return have ? best : 0;
}

QString LocalArchiveRuler::missText(qint64 t) const
{
    return tr("No recording at %1. Click a purple section or a recording in the list.")
        .arg(QDateTime::fromMSecsSinceEpoch(t).toString("HH:mm:ss"));
}

void LocalArchiveRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || segments.isEmpty() || viewStartMs >= viewEndMs)
        return;
    pressX = event->position().x();
    pressMs = timeAt(pressX);
}

void LocalArchiveRuler::mouseMoveEvent(QMouseEvent* event)
{
    // pressMs above 0 also means that a press is under way.
    if (pressMs <= 0 || !(event->buttons() & Qt::LeftButton))
        return;
    const double x = event->position().x();
    // Small jitter of the hand must not turn a click into a selection.
    if (std::abs(x - pressX) < kDragPixels)
        return;
    const qint64 t = timeAt(x);
    selectionStartMs = std::min(pressMs, t);
    selectionEndMs = std::max(pressMs, t);
    update();
}

void LocalArchiveRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressMs <= 0)
        return;
    const double x = event->position().x();
    const qint64 t = timeAt(x);
    const qint64 pressed = pressMs;
    // Cleared before the callbacks, because the window does not let the view follow playback while
    // pressMs is set.
    pressMs = 0;
    if (std::abs(x - pressX) >= kDragPixels && t != pressed && onSelect) {
        onSelect(std::min(pressed, t), std::max(pressed, t));
        return;
    }
    if (!onPlay)
        return;
    const qint64 p = playbackTime(x, t);
    if (p > 0)
        onPlay(p);
    else
        QToolTip::showText(event->globalPosition().toPoint(), missText(t), this);
}

void LocalArchiveRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double u = usable();
    painter.setBrush(QColor("#262331"));
    painter.drawRoundedRect(QRectF(kAxisLeft, 8, u, 28), 6, 6);
    if (viewStartMs >= viewEndMs)
        return;
    painter.setBrush(QColor("#a67cdd"));
    for (const LocalRecordingCatalog::Segment& segment : segments) {
        const QRectF bar = recordingBar(segment);
        if (!bar.isEmpty())
            painter.drawRoundedRect(bar, 3, 3);
    }
    if (selectionStartMs < selectionEndMs && selectionStartMs < viewEndMs && selectionEndMs > viewStartMs) {
        painter.setPen(QPen(QColor("#f0bcff"), 1));
        painter.setBrush(QColor(205, 148, 249, 72));
        const double left = xOf(selectionStartMs);
        // At least one pixel wide, so a very short range stays visible.
        painter.drawRect(QRectF(left, 9, std::max(xOf(selectionEndMs) - left, 1.0), 26));
    }
    if (playheadMs > 0 && viewStartMs <= playheadMs && playheadMs <= viewEndMs) {
        painter.setPen(QPen(QColor("#f5cd89"), 2));
        const double x = xOf(playheadMs);
        painter.drawLine(QPointF(x, 6), QPointF(x, 37));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    for (int i = 0; i <= 4; ++i) {
        // Multiplying before dividing keeps the quarter steps exact to the millisecond. A 10
        // minute view from 10:00 is labelled 10:00, 10:02, 10:05, 10:07 and 10:10, as the seconds
        // are not shown.
        const qint64 t = viewStartMs + (viewEndMs - viewStartMs) * i / 4;
        const QString text = QDateTime::fromMSecsSinceEpoch(t).toString("HH:mm");
        const int w = metrics.horizontalAdvance(text);
        // Keeps the outer labels inside the widget instead of centring them on the track's ends.
        const double right = std::max(2, width() - w - 2);
        const double left = std::max(std::min(right, xOf(t) - w / 2), 2.0);
        painter.drawText(QPointF(left, 52), text);
    }
}
