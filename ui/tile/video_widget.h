// VideoWidget: one video tile of the wall. It shows one stream at a time on its
// surface (VideoSubWidget), owns the player of the current open attempt, tries
// the configured transports in order, reconnects after failures and keeps the
// live diagnosis of a direct LAN stream. Its members are grouped by concern and
// defined in video_widget_<concern>.cpp:
//   video_widget.cpp              construction, selection, painting, surface binding,
//                                 hover, teardown of a stream and of a player
//   video_widget_stream.cpp       opening, transport fallback, player events, identity
//   video_widget_diagnostics.cpp  live diagnosis and the encryption badge
//   video_widget_toolbar.cpp      the hover toolbar: creation, placement, stream button
//   video_widget_media.cpp        pause, stop, replay seeking, snapshots, recording state
//   video_widget_controls.cpp     which device and profile the camera controls command
//   video_widget_input.cpp        keyboard PTZ, opening the camera controls, full screen
//   video_widget_menu.cpp         the context menu
//   video_widget_replay.cpp       a new range on an open replay
//   video_widget_recording.cpp    the tile side of local and motion recording (TileRecording,
//                                 tile_recording.cpp, reached through recording())
//   video_widget_audio.cpp        camera audio and talk-back, handed to TileAudio
//                                 (tile_audio.cpp)
//   video_widget_dialogs.cpp      the Media information and Stream details windows,
//                                 handed to TileMediaDialogs (tile_media_dialogs.cpp)
//   video_widget_motion_alert.cpp the motion notification button
//   video_widget_remote.cpp       playback of a camera behind a remote agent, handed
//                                 to TileRemotePlayback (tile_remote_playback.cpp)
//   video_widget_analytics.cpp    counting and the face-masked snapshot, handed to
//                                 TileAnalytics (tile_analytics.cpp)
// User interface thread only; player events and frames arrive queued.
#pragma once

#include "app/live_diagnostics.h"
#include "app/live_stream_select.h"
#include "app/live_transport.h"
#include "app/live_workspace.h"
#include "app/onvif_device_ex.h"
#include "app/p2p_advertised.h"
#include "archive/local_recording_start_check.h"
#include "ui/tile/tile_diagnosis.h"
#include "ui/tile/tile_hover.h"
#include "ui/tile/tile_input_state.h"
#include "ui/tile/tile_open_state.h"
#include "ui/tile/tile_recording.h"
#include "ui/tile/tile_source.h"
#include "ui/tile/tile_stream.h"
#include "ui/tile/tile_timing.h"

#include <QDialog>
#include <QLineF>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CRtspPlayer;
class CVideoPlayer;
class FloatWidget;
class ProgressSeek;
class QAction;
class QMenu;
class VideoSubWidget;
struct AVFrame;
class TileAnalytics;
class TileAudio;
class TileMediaDialogs;
class TileRemotePlayback;
namespace Ui {
class VideoWidget;
}

class VideoWidget;
// The one tile whose camera-controls panel owns the arrow keys.
extern VideoWidget* g_ptzOwner;

// Media counters of a direct live tile.
struct LiveMediaSample {
    uint64_t openAttempts = 0;
    int64_t payloadBytes = 0;
    int64_t decodedFrames = 0;
    bool playerPresent = false;
};

class VideoWidget : public QWidget {
    Q_OBJECT

public:
    // Intervals and clocks of one tile (tile_timing.h); tests replace them.
    using Timing = TileTiming;
    // The timing new tiles start with (tests set it before creating tiles).
    static Timing& defaultTiming();

    explicit VideoWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VideoWidget() override;

    void setTiming(const Timing& timing);
    const Timing& timing() const { return m_timing; }

    // ---- core ----
    void closeVideo();
    void stopVideoStream();
    void closePlayer();
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setInspectionPreview();
    void setRenderMode(int mode);
    int renderMode() const { return m_renderMode; }
    void setInfoBadgesOnHover(bool on);
    void updatePresets();
    void showPlaybackMessage(const QString& text);
    void bindMacVideoSurface(CVideoPlayer* player);
    void ensureFloatWidget();
    void showFloatWidget(bool show);
    void positionFloatWidget();
    VideoSubWidget* surface() const;

    // ---- stream opening ----
    // Sets the tile's source and (re)opens it; a playing stream of the same source
    // is kept.
    void setMediaInfo(const TileSource& source);
    // A replay of address already open here moves to start..end on its session
    // (the same range keeps playing); false when nothing of address is open.
    bool seekReplayRange(const QString& address, int64_t start, int64_t end);
    bool setOnvifLiveChannel(const ONVIF_DEVICE_EX* device, const QString& sourceToken, StreamKind kind);
    void makeCall();
    bool tryNextLiveTransport();
    bool isRemoteStream() const;
    void suspendHiddenLocalStream();
    void resumeHiddenLocalStream();
    bool canRefreshLiveStream() const;
    void refreshLiveStream();
    void refreshOnvifEncoder(const ONVIF_DEVICE_EX* device, const QStringList& changedProfileTokens);
    LiveWorkspace::Channel workspaceChannel() const;
    LiveWorkspace::Channel displayChannel() const;
    bool isShowingOnvifChannel(const ONVIF_DEVICE_EX* device, const QString& sourceToken) const;
    QString liveOnvifProfileToken(const ONVIF_DEVICE_EX* device) const;
    bool takeManualCameraLoginRequest();
    void setManualCameraLoginRequest(bool on) { m_openState.manualLoginRequest = on; }
    void refreshLiveChannelName();
    void updateStreamSwitchButton();
    void showPlaybackHelp(const QPersistentModelIndex& index, const QString& caption,
        const LiveDiagnostics::PlaybackHelp& help);
    void clearPlaybackHelp();
    void setDenseWall(bool dense) { m_openState.denseWall = dense; }

    // ---- live diagnostics ----
    void setDiagnosticState(LiveDiagnostics::State state, LiveDiagnostics::Issue issue);
    void updateDecodedVideoStatus();
    void updateVideoSecurityBadge();
    QString diagnosticTransportText() const;
    bool hasRecentP2PVideo() const;
    std::optional<LiveMediaSample> liveMediaSample() const;
    bool diagnosticHasAudioTrack() const;
    // The stream's health: diagnosis, camera key, link, open attempts, whether data
    // arrived and whether the last connection round failed.
    const TileDiagnosis& diagnosis() const { return m_diag; }
    QString liveMediaProfile() const;

    // ---- toolbar ----
    // The hover toolbar, or null while the tile has none (the tile owns it).
    FloatWidget* floatWidget() const { return m_floatWidget; }
    // The toolbar's progress slider as seeks (with the toolbar; null before it).
    ProgressSeek* progressSeek() const { return m_progressSeek; }

    // ---- media controls ----
    // Camera audio, the wall mute and talk-back (TileAudio, a child).
    TileAudio& audio() const { return *m_audio; }

    // ---- camera controls ----
    // The device record (owned by the store) and its profile that the camera
    // controls command, or null.
    ONVIF_DEVICE_EX* cameraControlDevice() const;
    ONVIF_PROFILE* cameraControlProfile(const ONVIF_DEVICE_EX* device) const;

    // ---- input, camera controls, full screen, context menu ----
    // The panel host outside full screen (the wall hands it over; may be null).
    void setCameraControlsHost(QWidget* host) { m_input.cameraControlsHost = host; }
    // Full screen, the panel's hosts and whether the panel owns the arrow keys.
    const TileInputState& input() const { return m_input; }
    void resetPTZUI();
    void stopKeyboardPTZ();
    bool canMaximized() const;
    void fullScreen();
    void resumeWidget();
    bool canOpenCameraControls() const;
    void toggleCameraControls();
    // The menu a right click shows, filled but not run (null: the tile offers none);
    // the caller owns it.
    QMenu* buildContextMenu();
    // A Stop the camera did not confirm leaves it moving: one WARN line and a tile
    // message with the camera's reason.
    void reportStopNotConfirmed(const QString& reason);

    // ---- recording, motion alerts ----
    bool startRecord();
    void stopRecord();
    void syncLocalRecordingUi();
    bool canRequestMotionAlert() const;
    bool motionAlertEnabled() const;
    // Arms or disarms this tile's motion notification button for its channel.
    void setMotionAlertEnabled(bool on);
    void requestLocalPlayback();
    void requestMotionAlert();

    // ---- local recording and motion recording (TileRecording, a child; the
    // tile's side in video_widget_recording.cpp) ----
    TileRecording& recording() const { return *m_recording; }
    // Asks for the time motion recording keeps going after motion (a dialog).
    void configureMotionRecordingTail();

    // ---- media dialogs and remote playback (TileMediaDialogs, TileRemotePlayback;
    // children) ----
    TileMediaDialogs& mediaDialogs() const { return *m_dialogs; }
    TileRemotePlayback& remotePlayback() const { return *m_remote; }

    // ---- counting and the face-masked snapshot (TileAnalytics, a child) ----
    TileAnalytics& analytics() const { return *m_analytics; }

    // ---- state views (the wall, the live workspace and tests read them) ----
    // What kind of tile this is and where its open stands (preview, direct live,
    // suspended, deferred, requests waiting for later).
    const TileOpenState& openState() const { return m_openState; }
    // The operator picked main or sub with the stream button for the channel shown
    // (or the live workspace reopened the channel with such a choice).
    void markStreamKindChosen() { m_openState.streamKindChosen = !m_source.address.isEmpty(); }
    // What the tile plays: address, login, camera host and port, the ONVIF stream
    // and what the tile shows of it (its device is always null: not kept).
    const TileSource& source() const { return m_source; }
    // The stream is held by pause until the operator presses Play.
    bool isPaused() const;
    // The open: transport candidates, the one tried, fall-back and halt.
    const TileStream& stream() const { return m_open; }
    CVideoPlayer* player() const { return m_player; }
    int playingFlag() const { return m_playing; }
    // Changes whenever the tile's video is closed or its hidden stream suspended.
    uint64_t generation() const { return m_generation; }
    bool reconnectPending() const { return m_reconnectTimer.isActive(); }
    int reconnectIntervalMs() const { return m_reconnectTimer.interval(); }

signals:
    void widgetSelecting(QWidget* tile);
    void lanStreamReconnected(const LiveWorkspace::Channel& channel);
    void checkPlaybackSource(const QPersistentModelIndex& index);
    void playerReady(CRtspPlayer* player);
    void liveDiagnosticChanged(const QString& cameraKey, bool main, LiveDiagnostics::State state,
        LiveDiagnostics::Issue issue);
    void localPlaybackRequested(const QString& cameraKey);
    void motionAlertRequested(VideoWidget* tile);
    void motionRecordingRequested(VideoWidget* tile);
    // The stream address (source().address) was set or cleared.
    void streamAddressChanged();

public slots:
    void slotCloseVideo();
    void slotResumeNormal();
    void slotFillWhole();
    void slotKeepAspectRatio();
    void slotMediaInfo();
    void slotWidgetSelecting();
    void slotFullscreen();
    void slotPlayerNotify(int code);
    void slotReconn();
    void slotFloatWidget();
    void slotProgress();
    void slotPlay();
    void slotPause();
    void slotStop();
    void slotMicphone();
    void slotSnapshot();
    void slotRecord();
    void slotMute();
    void slotVolume();
    void slotVolumeChanged(int volume);
    void slotProgressChanged(int position);
    void slotContextMenu(QPoint globalPos);
    void slotSnapshoted(AVFrame* frame);
    void slotSizeChanged(QSize size);
    void slotSwitchStream();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initVideoWidget();
    void initActions();
    QSize surfaceDevicePixels() const;
    void onPlayerDestroyed();
    void scheduleReconnect();
    // The player of a new open attempt, made the tile's (its events reach
    // slotPlayerNotify and slotSnapshoted while it stays the tile's).
    CRtspPlayer* makeTilePlayer();
    bool handlePausedPlayerEvent(int code);
    void syncPauseControl();
    // Stores the stream address and announces a change.
    void setStreamAddress(const QString& url);
    LiveWorkspace::Channel tileChannel() const;
    bool channelValid() const { return tileChannel().isValid(); }
    int64_t steadyNowMs() const;
    int64_t wallNowMs() const;

    Ui::VideoWidget* ui = nullptr;
    Timing m_timing;

    // core
    bool m_selected = false;
    int m_renderMode = 0;
    CVideoPlayer* m_player = nullptr;
    CRtspPlayer* m_constructionPlayer = nullptr;
    FloatWidget* m_floatWidget = nullptr;
    ProgressSeek* m_progressSeek = nullptr; // a child of m_floatWidget
    // the context menu's fixed entries (children)
    struct Actions {
        QAction* closeVideo = nullptr;
        QAction* fullScreen = nullptr;
        QAction* exitFullScreen = nullptr;
        QAction* fill = nullptr;
        QAction* keepAspect = nullptr;
        QAction* mediaInfo = nullptr;
    };
    Actions m_actions;
    QTimer m_reconnectTimer;
    TileHover m_hover{*this, [this] { slotFloatWidget(); }};
    QTimer m_progressTimer;
    QPersistentModelIndex m_helpIndex;

    // stream opening
    TileSource m_source; // its device is not kept
    TileStream m_open; // candidates, fall-back and the player of each attempt
    TileOpenState m_openState;
    int m_playing = 0;
    uint64_t m_generation = 0;

    // local recording and motion recording
    class RecordingTile; // the recording's view of this tile
    void initRecording();
    TileRecording* m_recording = nullptr; // a child
    QString m_motionAlertKey; // channel key the motion notification button is armed for

    // camera audio and talk-back
    class AudioTile; // the audio's view of this tile
    void initAudio();
    TileAudio* m_audio = nullptr; // a child

    // media dialogs
    class DialogsTile; // the dialogs' view of this tile
    void initMediaDialogs();
    TileMediaDialogs* m_dialogs = nullptr; // a child

    // remote playback
    class RemoteTile; // the remote playback's view of this tile
    void initRemotePlayback();
    TileRemotePlayback* m_remote = nullptr; // a child

    // live diagnostics
    TileDiagnosis m_diag;

    // input
    TileInputState m_input; // full screen and keyboard camera control

    // counting and the face-masked snapshot
    class AnalyticsTile; // the analytics' view of this tile
    void initAnalytics();
    TileAnalytics* m_analytics = nullptr; // a child
};
