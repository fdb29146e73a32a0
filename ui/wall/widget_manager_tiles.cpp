// The video wall's tiles: placing a re-used or new tile in a zone, forwarding the
// tiles' signals under the wall's name, keeping one visible tile selected, and
// taking channels dropped from the device tree.
#include "ui/wall/widget_manager.h"

#include "ui/tile/tile_audio.h"
#include "ui/tile/video_widget.h"

#include "app/app_settings.h"

#include <QApplication>

// Attaches video tiles to the wall's zones and handles what the tiles report. A tile passed in
// keeps its settings and connections and is only placed again, while a null one makes a new tile
// that is configured from the wall and zone, then wired once through connectTile. Selection
// requests come back to slotWidgetSelecting, which moves the selected state between tiles. A
// dropped channel is resolved from a global point to a tile by liveDropTileAt before
// dropLiveChannelAt emits the pair.
void WidgetManager::initVideoWidget(VideoWidget* tile, WidgetZone& zone, bool dense)
{
    if (tile) {
        zone.widget = tile;
        tile->refreshLiveChannelName();
    } else {
        tile = new VideoWidget(this);
        zone.widget = tile;
        // Before the stream opens, so a new stream on a dense wall starts as such.
        tile->setDenseWall(dense);
        tile->audio().setWallAudioMuted(m_audioMuted);
        tile->setRenderMode(getVideoRenderMode());
        tile->setCameraControlsHost(m_cameraControlsHost);
        tile->setMediaInfo({.address = zone.url, .account = zone.acct, .password = zone.pass, .host = zone.ip,
            .port = zone.port});
        connectTile(tile);
    }
    tile->setGeometry(zoneRect(zone, size()));
    tile->setInfoBadgesOnHover(m_infoBadgesOnHover);
    tile->show();
}

void WidgetManager::connectTile(VideoWidget* tile)
{
    connect(tile, &VideoWidget::lanStreamReconnected, this, &WidgetManager::lanStreamReconnected);
    connect(tile, &VideoWidget::checkPlaybackSource, this, &WidgetManager::checkPlaybackSource);
    connect(tile, &VideoWidget::localPlaybackRequested, this, &WidgetManager::localPlaybackRequested);
    connect(tile, &VideoWidget::motionAlertRequested, this, &WidgetManager::motionAlertRequested);
    connect(tile, &VideoWidget::motionRecordingRequested, this, &WidgetManager::motionRecordingRequested);
    // The tile's signal does not say which tile sent it, so the lambda adds the pointer. The
    // connection ends when either the tile or the wall is destroyed, so the captured pointer is
    // not used after that.
    connect(tile, &VideoWidget::liveDiagnosticChanged, this,
        [this, tile](const QString& key, bool main, LiveDiagnostics::State state, LiveDiagnostics::Issue issue) {
            emit liveDiagnosticChanged(tile, key, main, state, issue);
        });
    connect(tile, &VideoWidget::widgetSelecting, this, &WidgetManager::slotWidgetSelecting);
    connect(tile, &VideoWidget::streamAddressChanged, this, &WidgetManager::tileStreamsChanged);
}

void WidgetManager::slotWidgetSelecting(QWidget* pWidget)
{
    auto* chosen = qobject_cast<VideoWidget*>(pWidget);
    if (!chosen)
        return;
    VideoWidget* selected = getSelectedWidget();
    if (selected == chosen)
        return;
    if (selected)
        selected->setSelected(false);
    chosen->setSelected(true);
}

// ---- drop target ----

QWidget* WidgetManager::liveDropTileAt(const QPoint& globalPoint) const
{
    if (!isVisible() || !isActiveWindow() || QApplication::activePopupWidget())
        return nullptr;
    const QPoint local = mapFromGlobal(globalPoint);
    if (!rect().contains(local))
        return nullptr;
    // A widget of this application lying over the wall, and neither inside it nor around it,
    // blocks the drop. A null result skips this test and leaves the decision to the geometry
    // below.
    if (QWidget* under = QApplication::widgetAt(globalPoint)) {
        if (under != this && !isAncestorOf(under) && !under->isAncestorOf(this))
            return nullptr;
    }
    for (const WidgetZone& zone : m_layout.zones) {
        VideoWidget* tile = zone.widget;
        // geometry() is relative to the tile's parent, so it can be compared with local only while
        // that parent is the wall.
        if (tile->parentWidget() == this && tile->isVisible() && !tile->openState().inspectionPreview
            && tile->geometry().contains(local))
            return tile;
    }
    return nullptr;
}

void WidgetManager::dropLiveChannelAt(const QPoint& globalPoint, const QPersistentModelIndex& index)
{
    // A persistent index turns invalid if its row is removed while the drag is under way.
    if (!index.isValid())
        return;
    if (auto* tile = qobject_cast<VideoWidget*>(liveDropTileAt(globalPoint)))
        emit liveChannelDropped(tile, index);
}
