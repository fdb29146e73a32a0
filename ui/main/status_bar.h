// The status bar: how many devices are reachable, how many tiles have a stream, the
// status pill, the live media figures and the notice that passwords stay in the
// settings file. The counters follow the store's model and the wall as they change;
// the periodic tick also re-applies the device filter. A Discover click puts a
// notice in the pill: discovery runs, then how many cameras answered.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class DeviceModel;
class QBoxLayout;
class QLabel;
class QToolButton;
class QWidget;
class WidgetManager;

class StatusBar : public QObject {
    Q_OBJECT

public:
    // The form's status-bar labels, and the row the media figures join.
    struct Labels {
        QLabel* deviceSummary = nullptr;
        QLabel* operationalStatus = nullptr;
        QLabel* connectionStatus = nullptr; // the pill
        QLabel* secretStoreNotice = nullptr;
        QWidget* row = nullptr;
        QBoxLayout* rowLayout = nullptr;
    };
    // What the ticks ask of the other concerns.
    struct Hooks {
        // The periodic tick: the device filter again (the workspace decides whether it shows).
        std::function<void()> reapplyDeviceFilter;
        // The one-second tick's recording modes, run before the media figures.
        std::function<void()> recordingTick;
        // The storage problem the figures mention; empty without one.
        std::function<QString()> storageWarning;
        // Ends the one-second tick: the recording storage check.
        std::function<void()> checkRecordingStorage;
    };
    // How long a Discover click collects answers before the pill says how many
    // cameras answered, and how long it says so.
    struct Timing {
        int discoveryRoundMs = 2500;
        int discoveryNoticeMs = 5000;
    };

    // model: the store's device-model pointer (may be null, or point to null).
    StatusBar(DeviceModel** model, WidgetManager* wall, const Labels& labels, Hooks hooks, Timing timing,
        QObject* parent);
    ~StatusBar() override;

    // The store's model and the wall announce their changes; the counters and the
    // pill follow on the next event-loop turn.
    void connectSources();
    void disconnectSources();
    // The two ticks and the media figures' button and label, added to the row.
    void startTicks();

    // The counters and the pill, then the device filter again.
    void updateOperationalStatus();
    // Shows text in the pill for durationMs (a running Discover round ends it sooner).
    void showStatusNotice(const QString& text, const char* state, int durationMs);
    // The Discover button's round: the pill says discovery runs, counts the cameras
    // that answer, then says how many did.
    void beginDiscoveryRound();
    void noteProbeMatched(const QString& endpoint);
    // Ends the round a Discover click started: the status pill tells how many
    // cameras answered it. The round's timer calls it; nothing without a round.
    void finishDiscoveryRound();
    // Tells once that passwords stay in the settings file because no secret store answers.
    void showSecretStoreNotice();

signals:
    // The RX figure was clicked: the usage by camera is wanted.
    void mediaUsageRequested();

private:
    struct State;

    void scheduleStatusTexts();
    // The counters and the pill, without re-applying the device filter.
    void refreshStatusTexts();
    // Sets the pill's text and state; re-polishes only when the state changes.
    void setStatusPill(const QString& text, const char* state);
    // The RX, FPS and REC figures.
    void updateMediaStats();

    DeviceModel** model_;
    WidgetManager* wall_;
    Labels labels_;
    Hooks hooks_;
    Timing timing_;
    // Pending refresh, the notice shown in place of the pill's text and the Discover
    // round; made when the sources connect.
    std::unique_ptr<State> state_;
    // The media figures.
    QToolButton* m_btnMediaRx = nullptr;
    QLabel* m_labelMediaStats = nullptr;
    QElapsedTimer m_mediaStatsClock;
    uint64_t m_lastPayloadBytes = 0;
    uint64_t m_lastDecodedFrames = 0;
};
