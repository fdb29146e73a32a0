// WidgetManager: the video wall. It holds up to 64 live tiles on a grid of zones,
// applies preset and arbitrary layouts, re-uses playing tiles across layout
// changes, keeps tiles without a zone parked (hidden, their direct camera streams
// suspended) and resumes suspended streams on visible tiles one at a time. It
// answers look-ups about its tiles, forwards their signals with the tile added and
// takes channels dropped from the device tree. The wall owns every tile, visible
// and parked, as its children. User interface thread only.
//   widget_manager.cpp          layouts, parking, resume, look-ups, wall-wide settings
//   widget_manager_tiles.cpp    placing and creating tiles, forwarded signals, selection, drop target
#pragma once

#include "app/layout.h"
#include "app/live_diagnostics.h"
#include "app/live_workspace.h"
#include "ui/wall/live_drop_target.h"
#include "ui/wall/widget_layout.h"

#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class VideoWidget;

class WidgetManager : public QWidget, public LiveDropTarget {
    Q_OBJECT
    Q_INTERFACES(LiveDropTarget)

public:
    // Starts with the 4-tile preset (four idle tiles).
    explicit WidgetManager(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~WidgetManager() override;

    // ---- layout ----
    // Applies the preset with that tile count (1, 4, 6, 8, 9, 16, 25, 32, 64) without
    // purging; any other count does nothing.
    void setLayoutMode(int count);
    // Applies rows × cols with zones (1..64, else nothing changes and nothing is
    // emitted). purge: a saved view opens, only parked direct recording tiles survive.
    void setLayout(int rows, int cols, QList<LayoutZone>& zones, bool purge);
    // The current grid; zones carry what their tiles play now.
    void getLayout(int& rows, int& cols, QList<LayoutZone>& zones);
    // The preset count the layout matches exactly, else 0.
    int currentPresetLayout() const;
    int getWidgetNums() const;
    // Every tile of the wall, visible and parked, and each tile created from now on
    // gets this camera-controls panel host.
    void setCameraControlsHost(QWidget* host);
    QWidget* cameraControlsHost() const { return m_cameraControlsHost; }

    // ---- tile look-ups (visible tiles in layout order unless stated; the wall owns them) ----
    VideoWidget* getWidget(int index) const;
    VideoWidget* getWidget(const QString& host, int port) const;
    VideoWidget* getIdleWidget() const;
    VideoWidget* getSelectedWidget() const;
    bool hasRemoteVideo() const;
    bool hasActiveVideo() const;
    // Visible direct live tiles, then parked direct live tiles that record.
    QList<VideoWidget*> localRecordingTiles() const;
    // (zone number from 1, tile) for visible playing direct tiles, then (0, tile) for parked ones.
    QList<QPair<int, VideoWidget*>> liveMediaTiles() const;
    // Parked tiles in parked order (hidden, zone-less, still owned by the wall).
    QList<VideoWidget*> parkedWidgets() const { return m_parked; }

    // ---- wall-wide settings ----
    void setLiveAudioMuted(bool muted);
    bool liveAudioMuted() const { return m_audioMuted; }
    void setInfoBadgesOnHover(bool on);
    bool infoBadgesOnHover() const { return m_infoBadgesOnHover; }

    // ---- streams and tiles ----
    void closeAll();
    void suspendHiddenLocalStreams();
    // Resumes the first suspended visible tile and arms the next step; ends the chain
    // when none is left.
    void resumeNextHiddenLocalStream();
    // The resume step interval (100 ms); tests shorten or inspect it.
    void setResumeIntervalMs(int ms) { m_resumeTimer.setInterval(ms); }
    int resumeIntervalMs() const { return m_resumeTimer.interval(); }
    bool resumePending() const { return m_resumeTimer.isActive(); }

    // ---- drop target ----
    QWidget* liveDropTileAt(const QPoint& globalPoint) const override;
    void dropLiveChannelAt(const QPoint& globalPoint, const QPersistentModelIndex& index) override;

public slots:
    void slotWidgetSelecting(QWidget* pWidget);

signals:
    void layoutChanged();
    // A tile of the wall (visible or parked) was given a stream or lost it.
    void tileStreamsChanged();
    void liveChannelDropped(VideoWidget* tile, const QPersistentModelIndex& channel);
    void lanStreamReconnected(const LiveWorkspace::Channel& channel);
    void checkPlaybackSource(const QPersistentModelIndex& source);
    void localPlaybackRequested(const QString& cameraKey);
    void motionAlertRequested(VideoWidget* tile);
    void motionRecordingRequested(VideoWidget* tile);
    void liveDiagnosticChanged(VideoWidget* tile, const QString& key, bool main, LiveDiagnostics::State state,
        LiveDiagnostics::Issue issue);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Places tile (a new one when null) in zone; dense: the layout has more than 32 zones.
    void initVideoWidget(VideoWidget* tile, WidgetZone& zone, bool dense);
    void connectTile(VideoWidget* tile);
    void resizeVideoWidgets(int width, int height);
    QRect zoneRect(const WidgetZone& zone, QSize wallSize) const;

    WidgetLayout m_layout;
    QList<VideoWidget*> m_parked;
    QTimer m_resumeTimer;
    QPointer<QWidget> m_cameraControlsHost;
    bool m_infoBadgesOnHover = false;
    bool m_audioMuted = false;
};
