// FloatWidget: the toolbar row laid over the bottom edge of a playing tile's video
// surface. It holds no playback logic: every control emits a signal the tile acts
// on, and the tile pushes state back through the setters. It fits itself to the
// surface width by hiding the less important controls one by one.
// The same class owns the camera-controls panel (PTZ, presets and focus), built
// hidden with the toolbar and moved into a host column when the tile opens it
// (closed, it waits hidden there for the next opening);
// its members are in float_widget_ptz.cpp and float_widget_focus.cpp. Camera
// commands (moves, Stop, presets, home, focus) go to the camera's command queue,
// which sends them in order on the window's workers; the answers come back to the
// panel, which shows a failed or late one on itself. The probe on opening reads
// the camera the same way: the panel opens at once, says it is reading, and fills
// in when the camera answers.
// User interface thread only.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/tile/camera_command_queue.h"
#include "ui/tile/camera_controls_probe.h"

#include <QLabel>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QSlider;
class QTimer;
class QToolButton;

namespace Ui {
class FloatWidget;
}

class FloatWidget : public QWidget {
    Q_OBJECT

public:
    enum StreamControl { StreamMain = 0, StreamSub = 1, StreamSingle = 2, StreamUrl = 3 };
    enum RecordingControl { RecordingOff = 0, RecordingPending = 1, RecordingOn = 2 };

    // parent is the tile's video surface; the identity strings name the channel
    // the camera controls command and may be empty.
    FloatWidget(QString host, int port, QWidget* parent, const QString& endpointReference,
        const QString& profileToken, const QString& videoSourceToken);
    ~FloatWidget() override;

    // A value outside the enumeration leaves the stream button as it was.
    void setStreamControl(int control);
    void setPauseControl(bool paused);
    void setMicrophoneControl(bool on);
    // restricted: the wall mute holds the audio; volume button and slider disabled.
    void setVolumeControl(bool muted, bool restricted);
    // tip is the tooltip and accessible name; an unknown state shows the Record glyph.
    void setRecordingControl(int state, const QString& tip);
    void setMotionAlertControl(bool on);
    void setDuration(qint64 ms);
    void setElapse(qint64 ms);
    void showProgress(bool show);
    // Decides which controls show and places the bar over the bottom of a surface of
    // that size. False: the bar does not fit and the caller hides it.
    bool fitToVideo(const QSize& surface, bool remoteStream, bool cameraControls, bool hasDuration,
        bool streamDetails, bool localPlayback, bool motionAlerts);
    void showPause(bool show);
    void showMicphone(bool show);
    void showRecord(bool show);

    // The generated form: tests and the tile reach the named controls through it.
    Ui::FloatWidget* form() const { return ui; }
    QToolButton* cameraControlsButton() const { return m_btnCameraControls; }
    QToolButton* streamDetailsButton() const { return m_btnStreamDetails; }
    QToolButton* motionAlertsButton() const { return m_btnMotionAlerts; }
    QToolButton* localPlaybackButton() const { return m_btnLocalPlayback; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString endpointReference() const { return m_endpointReference; }
    QString profileToken() const { return m_profileToken; }
    QString videoSourceToken() const { return m_videoSourceToken; }

    // ---- camera controls ----
    // Probes the camera on the first opening (and after setRemoteControlProfile),
    // then moves the panel into host's layout with title as its source label and
    // shows both. The probe runs on a worker: meanwhile the panel shows
    // readingText(); cameraControlsProbed follows its answer. False when host is
    // null or has no layout, or the camera offers nothing (known at once from its
    // capabilities, or from an earlier probe).
    bool openCameraControls(QWidget* host, const QString& title);
    // True while the panel is shown in a host.
    bool cameraControlsOpen() const;
    // Releases held buttons (stopping what they move), hides the panel (which stays
    // in its host for the next opening there) and hides the host; nothing unless open.
    void closeCameraControls();
    void setCameraControlsSource(const QString& title);
    // A new profile token for the next opening, which probes again.
    void setRemoteControlProfile(const QString& token);
    // Reloads the preset list from the camera (on a worker) while the panel is open
    // with PTZ.
    void updatePresets();
    QWidget* cameraControlsPanel() const { return m_cameraControlsPanel; }
    QLabel* cameraControlsSourceLabel() const { return m_sourceLabel; }
    // The panel's short message: a late answer, or the last command the camera
    // did not carry out.
    QLabel* cameraControlsStatusLabel() const { return m_statusLabel; }
    // Commands this panel gave that the camera has not answered yet.
    int pendingCameraCommands() const { return m_pendingCommands; }
    // An answer that takes longer than this shows as late on the panel.
    static constexpr int kLateAnswerMs = 1000;
    static QString lateAnswerText();
    static QString readingText();
    // What the tile says when the channel offers no camera controls.
    static QString noControlsText();
    // The probe of the opening has not answered yet.
    bool cameraControlsReading() const { return m_probing; }
    bool ptzAvailable() const { return m_ptzAvailable; }
    // The device record to command: null without a store or host, for a remote host
    // whose agent has no open control channel or whose record is not online, for a
    // local record that is remote or being read, or when endpointReference is given
    // and differs. The store keeps the record; the caller never frees it.
    static ONVIF_DEVICE_EX* controlDevice(const QString& host, int port, const QString& endpointReference);
    // The profile to command: the current profile of a local device for an empty
    // token (null for a remote one), else the profile with exactly that token; null
    // when there is none. Points into the device record.
    static ONVIF_PROFILE* controlProfile(const ONVIF_DEVICE_EX* device, const QString& token);
    // The profile of a remote device that serves stream address uri, or null.
    static ONVIF_PROFILE* remoteControlProfile(const ONVIF_DEVICE_EX* device, const QString& uri);
    // The channel's video source token into buffer (size bytes with the NUL); false
    // when none is found or it does not fit. May ask the camera on the calling thread.
    bool getVideoSourceToken(ONVIF_DEVICE_EX* device, char* buffer, unsigned long size);
    // Applies a focus GetMoveOptions reply (img_GetMoveOptions_RES) to the Focus tab.
    void setFocusRange(const void* moveOptions);
    void showFocus(bool show);
    void showPTZ(bool show);

signals:
    void switchStreamRequested();
    void play();
    void pause();
    void stop();
    void micphone();
    void snapshot();
    void record();
    void volume();
    void volumeChanged(int volume);
    void progressChanged(int action);
    void localPlaybackRequested();
    void motionAlertRequested();
    void cameraControlsRequested();
    void streamDetailsRequested();
    void cameraControlsClosed();
    // The opening's probe answered.
    void cameraControlsProbed();
    // The open panel's probe found nothing to offer; the panel stays until closed.
    void cameraControlsUnavailable();
    // A Stop sent by the panel was not confirmed; reason is the camera's error text.
    void stopNotConfirmed(const QString& reason);
    // Every camera command the panel sent ("move", "stop" or "goto") and whether the
    // camera confirmed it (reason: its error text); a command never sent emits none.
    void cameraCommandDone(const QString& command, bool ok, const QString& reason);
    // Every command this panel gave has been answered (or dropped).
    void cameraCommandsSettled();
    void widgetSelecting();
    void contextMenu(QPoint globalPos);
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void styleToolbar();
    void initWidget();
    int neededWidth() const;
    void collapseEdgeSpacers();

    // camera-controls panel (float_widget_ptz.cpp)
    void buildCameraControlsPanel();
    void connectCameraControls();
    // Starts the probe; false when the camera offers nothing to probe.
    bool probeCameraControls();
    CameraControlsProbe::Question probeQuestion(const ONVIF_DEVICE_EX* device, const ONVIF_PROFILE* profile) const;
    void applyProbe(const CameraControlsProbe::Question& question, const CameraControlsProbe::Answer& answer);
    // The device and profile every command looks up again; false when either is
    // missing (or, with ptz, when the device has no PTZ service).
    bool lookUp(ONVIF_DEVICE_EX*& device, ONVIF_PROFILE*& profile, bool ptz) const;
    void initPresets();
    void addPreset(const QString& name, const QString& token);
    void setPTZDefRange();
    void setPTZRange(const onvif_PTZNode& node);
    void showMoveButtons(bool show);
    // Every camera-control slider's label shows its value (a range applied at the
    // slider's current value changes nothing that would signal).
    void refreshValueLabels();
    void sendDirection(int pan, int tilt, int zoom);
    // Queues step for device on the camera's command queue. command ("move",
    // "stop", "goto"; empty for the others) names it in cameraCommandDone; after
    // (may be null) runs with the answer. A stop is never refused for a backlog.
    // False when it was refused.
    bool sendCameraCommand(const QString& command, ONVIF_DEVICE_EX* device, CameraCommandQueue::Step step,
        CameraCommandQueue::Done after = {}, bool isStop = false);
    // A Stop whose refusal is told on the panel (stopNotConfirmed).
    void sendStopCommand(ONVIF_DEVICE_EX* device, CameraCommandQueue::Step step);
    void showCameraMessage(const QString& text);
    void cameraAnswerLate();
    // focus (float_widget_focus.cpp)
    // A focus GetMoveOptions reply from the probe; a remote camera is never moved
    // continuously.
    void applyFocusOptions(const void* moveOptions, bool remote);
    void selectFocusMode();
    void sendFocusStop();

private slots:
    void slotPTZLeft();
    void slotPTZUp();
    void slotPTZRight();
    void slotPTZDown();
    void slotZoomIn();
    void slotZoomOut();
    void slotPTZStop();
    void slotGotoHome();
    void slotSetHome();
    void slotSetPreset();
    void slotGotoPreset();
    void slotDeletePreset();
    void slotPTZAbsoluteMove(bool on);
    void slotPTZRelativeMove(bool on);
    void slotPTZContinuousMove(bool on);
    void slotPTZMove();
    void slotTabChanged(int index);
    void slotFocusAbsoluteMove(bool on);
    void slotFocusRelativeMove(bool on);
    void slotFocusContinuousMove(bool on);
    void slotFocusMove();
    void slotFocusStop();

private:

    QPointer<QWidget> m_cameraControlsPanel;
    QToolButton* m_btnCameraControls = nullptr;
    QToolButton* m_btnStreamDetails = nullptr;
    QToolButton* m_btnMotionAlerts = nullptr;
    QToolButton* m_btnLocalPlayback = nullptr;
    QPointer<QLabel> m_sourceLabel;
    QPointer<QLabel> m_statusLabel;
    QTimer* m_lateTimer = nullptr;
    std::shared_ptr<CameraCommandQueue> m_commands;
    int m_pendingCommands = 0;
    // The video source the probe found for focus commands.
    QByteArray m_focusSourceToken;
    // Each camera-control slider with the label that shows its value.
    QList<QPair<QSlider*, QLabel*>> m_valueLabels;
    bool m_cameraControlsProbed = false;
    bool m_probing = false;
    // Numbers the probes: an answer to one a new profile replaced is dropped.
    quint64 m_probeRound = 0;
    // The panel is shown in a host. Once closed it stays hidden in that host (the
    // toolbar deletes it), so the next opening there does not move it again.
    bool m_cameraControlsShown = false;
    QString m_endpointReference;
    QString m_profileToken;
    QString m_videoSourceToken;
    Ui::FloatWidget* ui = nullptr;
    QString m_host;
    int m_port = 0;
    bool m_ptzAvailable = false;
};
