// Live opening: puts camera streams on the wall's tiles. The double-click on a
// device-tree row, the drop of a row on a tile, the paced channel queue, Play all
// and Stop all, the interactive open of a LAN camera with its login, "Play stream
// URL", the choice of main or sub stream, the connection history of the tiles
// with the stream usage window, and the source check.
//
// The window makes one and hands in what it works with: the live-open queue it
// shares with the workspace panel, the wall's layout controls, the recording
// controls (Play all holds their queue back) and the device list (device reads).
// User interface thread only.
#pragma once

#include "app/live_diagnostics.h"
#include "app/live_stream_select.h"
#include "app/live_workspace.h"
#include "app/onvif_device_ex.h"
#include "ui/live/live_open_pacing.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QQueue>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class DeviceListController;
class DeviceModel;
class DeviceTree;
class LiveOpenQueue;
class LiveRecordingControls;
class QAction;
class QDialog;
class QPushButton;
class QWidget;
class SetLoginUser;
class VideoWidget;
class WallLayoutControls;
class WidgetManager;

class LiveOpener : public QObject {
    Q_OBJECT

public:
    // What the opener works with, handed in by the window that makes it.
    struct Collaborators {
        QWidget* window = nullptr;       // parent of prompts, menus and dialogs
        DeviceModel** deviceModel = nullptr; // the store's model pointer (may hold null)
        WidgetManager* wall = nullptr;
        DeviceTree* tree = nullptr;
        QPushButton* playAllButton = nullptr;
        LiveOpenQueue* queue = nullptr;     // shared with the workspace panel
        WallLayoutControls* layouts = nullptr;
        LiveRecordingControls* recordings = nullptr;
        DeviceListController* deviceList = nullptr;
        // The settings snapshot's render mode for new streams.
        std::function<int()> renderMode;
        // The window's status line after Stop all.
        std::function<void()> updateOperationalStatus;
    };

    // The one pending interactive open of a LAN camera or channel.
    struct ManualLanOpen {
        QPersistentModelIndex index; // device row, column 0
        QString source;              // video source token; empty: the default source
        QPointer<VideoWidget> tile;  // the tile to open on, or none
        uint64_t tileGeneration = 0; // the tile's generation at request time; 0 without tile
        StreamKind kind = StreamKind::Main;
        bool tileRequired = false;   // void once its tile is gone, changed or recording
        bool loggedIn = false;       // the camera just accepted a login entered for this open
    };

    LiveOpener(Collaborators collaborators, QObject* parent);
    ~LiveOpener() override;

    WidgetManager* wall() const { return c_.wall; }

    // ---- Streams on tiles ----
    bool playDeviceOnWidget(VideoWidget* tile, ONVIF_DEVICE_EX* device, const QString& source);
    VideoWidget* findLiveChannelTile(const ONVIF_DEVICE_EX* device, const QString& source) const;
    StreamKind preferredLiveStreamKind() const;
    // Main or sub as the operator last chose it for the channel of device and source
    // on a tile that Play all or Stop all closed; none when no choice is kept.
    std::optional<StreamKind> chosenLiveStreamKind(const ONVIF_DEVICE_EX* device, const QString& source) const;
    // Keeps the operator's main or sub choice of every channel on the wall (visible
    // and parked tiles) before they close; a channel shown without one forgets its choice.
    void rememberLiveStreamChoices();
    // The double-click on a row of the device tree.
    void openTreeRow(const QModelIndex& index);
    // Drop handler of the wall: checks the tile again after the drop has returned.
    void liveChannelDropped(VideoWidget* tile, const QPersistentModelIndex& index);
    void playDroppedChannel(VideoWidget* tile, const QPersistentModelIndex& index, const QPoint& globalPos);
    // Room for count more streams (LiveOpenQueue::ensureFreeTiles).
    bool ensureFreeLiveTiles(int count, bool ask);
    // The device menu's choice of the profile the configuration dialogs work on.
    void selectChannel(QAction* action);
    // "Play stream URL…" of a direct device row.
    void playStreamUrl(const QPersistentModelIndex& row);

    // ---- The channel queue, Play all and Stop all ----
    void showAllDeviceChannels(const QPersistentModelIndex& deviceIndex);
    void startLivePlaybackQueue();
    // The queue's wait ended with no view or group channel waiting: the next row.
    void playNextQueuedChannel();
    void playAll();
    void playAllNextBatch();
    void cancelPlayAll();
    void stopAll();
    bool playAllRunning() const;
    int queuedChannelCount() const;
    // The paced steps of the queue and Play all, kept when the pacing asks for
    // them (LiveOpenPacing::recordSteps).
    QList<LivePacingStep> livePacingSteps() const;
    // Stops the queue's and Play all's timers (window close).
    void stopTimers();

    // ---- Interactive LAN open and camera login ----
    // Starts an interactive open of a device or channel row of the device model.
    void requestManualLanOpen(const QModelIndex& index, VideoWidget* tile, bool useTileStream, bool tileRequired);
    // Drops the pending open and rejects an open login dialog.
    void cancelManualLanOpen();
    // The help of a playback block on tile, or at the cursor over the tree without one.
    void showLanPlaybackHelp(VideoWidget* tile, const QPersistentModelIndex& index,
        LiveDiagnostics::PlaybackBlock block);
    bool hasPendingManualLanOpen() const { return manualLanOpen_.has_value(); }
    SetLoginUser* manualLoginDialog() const;
    // After every device read: resumes or ends the pending interactive open.
    void finishManualCameraCheck(ONVIF_DEVICE_EX* device, bool ok);

    // ---- Connection history, stream usage and the source check ----
    // Camera key -> the name the operator knows the channel by.
    QHash<QString, QString> liveDiagnosticNames() const;
    const LiveDiagnostics::History& liveDiagnosticHistory() const { return history_; }
    // A tile's diagnostic change, into the connection history.
    void noteLiveDiagnostic(VideoWidget* tile, const QString& cameraKey, bool mainStream,
        LiveDiagnostics::State state, LiveDiagnostics::Issue issue);
    void showLiveMediaUsage();
    QDialog* liveMediaUsageWindow() const;
    void closeLiveMediaUsage();
    // The modal source check of a device or channel row.
    void inspectVmsSource(const QPersistentModelIndex& index);

signals:
    // The connection history changed.
    void liveHistoryChanged();

private:
    // A tile of the wall to close in the reset phase of Play all, void once the
    // tile is gone or its generation changed.
    struct PlayAllResetJob {
        QPointer<VideoWidget> tile;
        uint64_t generation = 0;
    };

    DeviceModel* deviceModel() const;
    int renderMode() const;
    void loadLiveDiagnosticHistory();
    void advanceManualLanOpen();
    void showManualCameraLogin(bool streamRejected);
    void connectManualCameraLogin(SetLoginUser* dialog);
    ONVIF_DEVICE_EX* manualLanOpenDevice() const;
    void showDeviceTreeToolTip(const QString& text);
    void lanStreamReconnected(const LiveWorkspace::Channel& channel);
    void manualLoginOffer(VideoWidget* tile, const QString& cameraKey, bool mainStream,
        LiveDiagnostics::State state, LiveDiagnostics::Issue issue);

    Collaborators c_;
    LiveOpenQueue& queue_;

    // The operator's main or sub choice by channel key, kept across Stop all and the
    // closes of Play all so that Play all reopens each channel as it was.
    QHash<QString, StreamKind> streamChoices_;

    // Play all.
    bool playAllResetPhase_ = false;
    QPersistentModelIndex playAllCursor_;
    int playAllRow_ = 0;
    int playAllChild_ = 0;
    QQueue<PlayAllResetJob> playAllResetQueue_;
    QTimer playAllTimer_;

    // The interactive LAN open: the pending open, its login dialog, and whether
    // a device check started from that dialog runs.
    std::optional<ManualLanOpen> manualLanOpen_;
    QPointer<SetLoginUser> manualLoginDialog_;
    bool manualLoginChecking_ = false;

    // The tiles' connection history, and the stream usage window (at most one).
    LiveDiagnostics::History history_;
    QPointer<QDialog> usageWindow_;
};
