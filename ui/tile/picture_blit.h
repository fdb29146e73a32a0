// A tile's picture written straight into the window's raster image. Every tile
// repaints every frame, and for a picture already converted to the tile's size the
// painter's set-up, clipping and per-call checks cost about as much as the copy
// itself; when the target allows it the rows are copied here instead.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

// Paints what the tile's surface shows, within region (surface coordinates), into
// device, where the surface's top-left corner sits at origin: picture's rows at
// target, opaque black around it. Writes nothing and returns false unless both
// are 32-bit images of one pixel ratio that hold the same opaque pixel values
// (RGB32 into RGB32, ARGB32 or premultiplied ARGB32), the picture is target's size, and
// device is not shared with another image.
bool blitTilePicture(QImage& device, QPoint origin, const QRegion& region, const QImage& picture, const QRect& target);
