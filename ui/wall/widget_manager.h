// The video wall. Until live video is built it is an empty area that says so: it
// has no tiles, takes no drops, and its layout calls change nothing.
#pragma once

#include "ui/devices/live_drop_target.h"

#include <QPointer>
#include <QWidget>

class VideoWidget;

class WidgetManager : public QWidget, public LiveDropTarget {
    Q_OBJECT
    Q_INTERFACES(LiveDropTarget)

public:
    explicit WidgetManager(QWidget* parent = nullptr);

    // Tiles of the current layout: none yet.
    int getWidgetNums() const { return 0; }
    VideoWidget* getWidget(int index) const;
    // The preset layout shown (its layout button's id); -1 while there is none.
    int currentPresetLayout() const { return -1; }
    // Closes every tile: there are none.
    void closeAll();
    // Where tiles put their camera-controls panel; kept for the tiles to come.
    void setCameraControlsHost(QWidget* host);
    QWidget* cameraControlsHost() const { return cameraControlsHost_; }
    // Wall-wide settings, kept for the tiles to come.
    void setLiveAudioMuted(bool muted);
    bool liveAudioMuted() const { return m_audioMuted; }
    void setInfoBadgesOnHover(bool on);
    bool infoBadgesOnHover() const { return m_infoBadgesOnHover; }

    QWidget* liveDropTileAt(const QPoint& globalPoint) const override;
    void dropLiveChannelAt(const QPoint& globalPoint, const QPersistentModelIndex& index) override;

signals:
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> cameraControlsHost_;
    bool m_infoBadgesOnHover = false;
    bool m_audioMuted = false;
};
