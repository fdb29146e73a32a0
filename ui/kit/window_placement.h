// Where a window opens: inside the screen's available area (never under a panel
// or above the screen's top, so its title bar and close button stay in reach),
// centred on the window it belongs to unless its owner placed it.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace WindowPlacement {

struct Fit {
    QPoint framePos; // top-left corner of the frame (title bar included)
    QSize size;      // client size
};

// Fits a window of the given client size and frame decoration into available:
// the size shrinks to what fits (never below minimum), the frame is centred on
// centreOn when given (else stays at framePos) and then moved inside available.
// A window larger than available even at its minimum keeps its top-left corner,
// with the title bar, at available's top-left.
Fit fit(const QRect& available, const QMargins& frame, QSize size, QSize minimum, QPoint framePos,
    const std::optional<QRect>& centreOn);

// Applies fit() to a top-level window about to be shown on its screen: centred
// on its parent's window when the caller did not move it, with the frame of the
// window itself or, before the window manager framed it, of its parent's window.
// Maximised, full-screen and minimised windows are left alone.
void fitOnShow(QWidget* window);

} // namespace WindowPlacement
