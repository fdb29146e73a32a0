// Message box icons painted from vector shapes (see message_box_glyph.h).
#include "ui/kit/message_box_glyph.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Draws message box icons with QPainter instead of loading images. messageBoxGlyph() takes the
// badge colour from messageBoxGlyphColour(), scales the painter so that a 32×32 grid fills the
// pixmap, and hands both to the paint function of the icon. Those functions use grid coordinates
// only and set their own pen and brush, so none depends on what was drawn before.
const QColor kLightMark(0xF2, 0xF5, 0xF9);
const QColor kDarkMark(0x13, 0x19, 0x22);

void paintInformation(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setBrush(kLightMark);
    p.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
    p.drawRoundedRect(QRectF(14.2, 13.5, 3.6, 11), 1.6, 1.6);
}

void paintQuestion(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(QPen(kLightMark, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Two joined curves: the first arches from the left end over to the right side, the second
    // bends back to the centre line, above the dot at x 16.
    QPainterPath hook(QPointF(11.5, 12.5));
    hook.cubicTo(QPointF(11.5, 6.5), QPointF(20.5, 6.5), QPointF(20.5, 12));
    hook.cubicTo(QPointF(20.5, 15.5), QPointF(16, 15.5), QPointF(16, 19));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(kLightMark);
    p.drawEllipse(QPointF(16, 24), 2.1, 2.1);
}

void paintWarning(QPainter& p, const QColor& fill)
{
    // A triangle with rounded corners: the outline stroked wide in the fill colour.
    p.setPen(QPen(fill, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    // The pen of width 4 adds 2 units outside these corners: the base at y 27 reaches 29, still
    // inside the grid.
    const QPointF corners[] = {{16, 4.5}, {28.5, 27}, {3.5, 27}};
    p.drawPolygon(corners, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kDarkMark);
    p.drawRoundedRect(QRectF(14.3, 11, 3.4, 9.5), 1.5, 1.5);
    p.drawEllipse(QPointF(16, 23.6), 1.9, 1.9);
}

void paintCritical(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(QPen(kLightMark, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
}

} // namespace

QColor messageBoxGlyphColour(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
    case QMessageBox::Question: return QColor(0x3B, 0x82, 0xD0);
    case QMessageBox::Warning: return QColor(0xF0, 0xB4, 0x4C);
    case QMessageBox::Critical: return QColor(0xE5, 0x4D, 0x5B);
    case QMessageBox::NoIcon: break;
    }
    return QColor();
}

QPixmap messageBoxGlyph(QMessageBox::Icon icon, int size, qreal ratio)
{
    const QColor fill = messageBoxGlyphColour(icon);
    if (!fill.isValid() || size < 1)
        return QPixmap();
    // Written as a negated comparison so that NaN, which fails every comparison, also falls back
    // to 1.
    if (!(ratio >= 1) || ratio > 8)
        ratio = 1;
    // Rounded up so a fractional ratio does not lose a pixel: size 33 at 1.25 gives 41.25, hence
    // 42 pixels, and the scale below becomes 42 / 32 = 1.3125.
    const int pixels = static_cast<int>(std::ceil(size * ratio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels / 32.0, pixels / 32.0);
    switch (icon) {
    case QMessageBox::Information: paintInformation(p, fill); break;
    case QMessageBox::Question: paintQuestion(p, fill); break;
    case QMessageBox::Warning: paintWarning(p, fill); break;
    case QMessageBox::Critical: paintCritical(p, fill); break;
    case QMessageBox::NoIcon: break;
    }
    // Painting ends before the pixmap's ratio is changed and the pixmap is returned.
    p.end();
    // Without the ratio the 42 pixels of that example would be laid out as 42 units instead of
    // about 33.6.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}
