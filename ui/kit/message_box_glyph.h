// Message box icons painted from vector shapes on a 32×32 design grid in the
// console's colours, in place of the style's bitmap icons (like the tile
// toolbar's glyphs, they need no image files).
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QPixmap>

// The icon of a box kind, size × size device-independent pixels at the device
// pixel ratio; a null pixmap for NoIcon or a size below 1.
QPixmap messageBoxGlyph(QMessageBox::Icon icon, int size, qreal ratio);

// The fill of that kind's badge: blue for information and questions, amber for
// warnings, red for errors; invalid for NoIcon.
QColor messageBoxGlyphColour(QMessageBox::Icon icon);
