// A tile overlay's picture kept between paints: the overlay sits over the video,
// so it is painted again with every new frame, and drawing its paths and texts each
// time cost more than the frame itself. It is drawn again only when its text, size,
// state or font change.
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

private:
    QPixmap m_pixmap;
    QString m_key;
    int m_draws = 0;
};
