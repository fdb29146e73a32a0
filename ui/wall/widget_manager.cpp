// The placeholder video wall: a dark area with one line saying live video is not
// available yet.
#include "ui/wall/widget_manager.h"

#include <QPainter>
#include <QStyleOption>

WidgetManager::WidgetManager(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}

VideoWidget* WidgetManager::getWidget(int) const
{
    return nullptr;
}

void WidgetManager::closeAll() {}

void WidgetManager::setCameraControlsHost(QWidget* host)
{
    cameraControlsHost_ = host;
}

void WidgetManager::setLiveAudioMuted(bool muted)
{
    m_audioMuted = muted;
}

void WidgetManager::setInfoBadgesOnHover(bool on)
{
    m_infoBadgesOnHover = on;
}

QWidget* WidgetManager::liveDropTileAt(const QPoint&) const
{
    return nullptr;
}

void WidgetManager::dropLiveChannelAt(const QPoint&, const QPersistentModelIndex&) {}

void WidgetManager::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, tr("Live video is not available yet."));
}
