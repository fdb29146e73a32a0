// A tile overlay's picture kept between paints: drawing its paths and texts on
// every paint cost more than the frame beneath it. It is drawn again only when its
// text, size, state or font change.
#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

// BadgePixmapCache belongs to one overlay widget; user interface thread only.
class BadgePixmapCache {
public:
    // Paints widget's kept picture on it, drawing the picture again with draw (in
    // widget coordinates) first when state, the widget's size, device pixel ratio
    // or font differ from the kept one's.
    void paint(QWidget* widget, const QString& state, const std::function<void(QPainter&)>& draw);
    // Times the picture was drawn, for checks.
    int draws() const { return m_draws; }
    // Times the widget was painted, for checks.
    int paints() const { return m_paints; }

private:
    QPixmap m_pixmap;
    QString m_key;
    int m_draws = 0;
    int m_paints = 0;
};
