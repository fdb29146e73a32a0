// A window placed inside the screen's available area (see window_placement.h).
#include "ui/kit/window_placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowPlacement {

namespace {

// Moves [start, start + length) inside [low, high); when it cannot fit, low wins
// so the title bar stays on the screen.
int clampSpan(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

QMargins frameOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom());
}

} // namespace

Fit fit(const QRect& available, const QMargins& frame, QSize size, QSize minimum, QPoint framePos,
    const std::optional<QRect>& centreOn)
{
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = (available.size() - decoration).expandedTo(QSize(0, 0));
    Fit result;
    result.size = size.boundedTo(room).expandedTo(minimum);
    const QSize outer = result.size + decoration;
    QPoint pos = framePos;
    if (centreOn.has_value())
        pos = QPoint(centreOn->left() + (centreOn->width() - outer.width()) / 2,
            centreOn->top() + (centreOn->height() - outer.height()) / 2);
    const int right = available.left() + available.width();
    const int bottom = available.top() + available.height();
    result.framePos = QPoint(clampSpan(pos.x(), outer.width(), available.left(), right),
        clampSpan(pos.y(), outer.height(), available.top(), bottom));
    return result;
}

void fitOnShow(QWidget* window)
{
    if (window == nullptr || !window->isWindow())
        return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    QWidget* anchor = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    if (anchor != nullptr && !anchor->isVisible())
        anchor = nullptr;
    QScreen* screen = anchor != nullptr ? anchor->screen() : window->screen();
    if (screen == nullptr)
        return;
    // Before its first mapping a window has no frame yet: its parent's (or the
    // active window's) stands in, as the same window manager draws both.
    QMargins frame = frameOf(window);
    if (frame.isNull()) {
        const QWidget* framed = anchor != nullptr ? anchor : QApplication::activeWindow();
        if (framed != nullptr && framed != window)
            frame = frameOf(framed);
    }
    std::optional<QRect> centreOn;
    if (anchor != nullptr && !window->testAttribute(Qt::WA_Moved))
        centreOn = anchor->frameGeometry();
    const Fit placed = fit(screen->availableGeometry(), frame, window->size(), window->minimumSize(),
        window->frameGeometry().topLeft(), centreOn);
    if (placed.size != window->size())
        window->resize(placed.size);
    if (placed.framePos != window->frameGeometry().topLeft()) {
        // Placed here, not by the caller: the next show may centre it again.
        const bool moved = window->testAttribute(Qt::WA_Moved);
        window->move(placed.framePos);
        window->setAttribute(Qt::WA_Moved, moved);
    }
}

} // namespace WindowPlacement
