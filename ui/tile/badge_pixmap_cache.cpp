// Overlay pictures drawn once per change.
#include "ui/tile/badge_pixmap_cache.h"

#include <QPainter>
#include <QWidget>

// Builds a key from the state, size, pixel ratio and font, redraws the kept pixmap when the key
// differs, then copies the pixmap onto the widget.
void BadgePixmapCache::paint(QWidget* widget, const QString& state, const std::function<void(QPainter&)>& draw)
{
    if (widget->width() < 1 || widget->height() < 1)
        return;
    const qreal ratio = widget->devicePixelRatioF();
    const QString key = QStringLiteral("%1|%2x%3@%4|%5")
                            .arg(state)
                            .arg(widget->width())
                            .arg(widget->height())
                            .arg(ratio)
                            .arg(widget->font().key());
    if (key != m_key || m_pixmap.isNull()) {
        // Sized in device pixels: a 100x40 widget at ratio 2 gets 200x80, and the ratio set next
        // lets draw keep using widget coordinates.
        m_pixmap = QPixmap(widget->size() * ratio);
        m_pixmap.setDevicePixelRatio(ratio);
        m_pixmap.fill(Qt::transparent);
        QPainter p(&m_pixmap);
        p.setFont(widget->font());
        draw(p);
        p.end();
        m_key = key;
        m_draws++;
    }
    QPainter p(widget);
    p.drawPixmap(0, 0, m_pixmap);
    m_paints++;
}
