// What the live workspace of the main window keeps between calls: the channel
// queue and its pacing timer, the Play all run with its batch timer, the steps
// the pacing took, and the pending direct open. Shared by the
// ui/live/onvifclient_*.cpp files only.
#pragma once

#include "app/live_motion_arming.h"
#include "ui/live/live_open_pacing.h"
#include "ui/main/video_poll_setting.h"
#include "ui/tile/video_widget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVariantMap>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QTimer>

#include <cstdint>
#include <optional>

struct OnvifClientLive {
    // A tile of the wall to close in the reset phase of Play all, void once the
    // tile is gone or its generation changed.
    struct PlayAllResetJob {
        QPointer<VideoWidget> tile;
        uint64_t generation = 0;
    };

    LiveOpenPacing pacing = LiveOpenPacing::defaults();

    // The operator's main or sub choice by channel key, kept across Stop all and the
    // closes of Play all so that Play all reopens each channel as it was.
    QHash<QString, StreamKind> streamChoices;

    // Channel (or device) rows to open one after the other.
    QQueue<QPersistentModelIndex> channelQueue;
    QTimer pacingTimer;

    // Play all.
    bool playAllRunning = false;
    bool playAllResetPhase = false;
    QPersistentModelIndex playAllCursor;
    int playAllRow = 0;
    int playAllChild = 0;
    QQueue<PlayAllResetJob> playAllResetQueue;
    QTimer playAllTimer;

    // The steps taken, when pacing.recordSteps asks for them.
    QElapsedTimer clock;
    QList<LivePacingStep> steps;

    // Full screen and the video tour (onvifclient_layouts.cpp, onvifclient_tour.cpp).
    bool wallFullScreen = false;
    PollConfig poll;
    QTimer pollTimer;
    int pollPage = 0; // device-list row of the next tour step's first device

    // The connection history of the tiles (live_event_center.cpp).
    LiveDiagnostics::History history;

    // Motion arming (onvifclient_motion.cpp): the notified channels, the recording scope, devices whose quiet
    // subscription failed in a bulk refresh, the refresh's status per channel, and
    // the recording strip's toggles once a strip hands them in.
    LiveCameraEvents::MotionAlerts motionAlerts;
    LiveCameraEvents::MotionRecordingScope motionScope;
    QSet<QString> subscribeFailed;
    QHash<QString, QString> motionRecordingStatus;
    QPointer<QAbstractButton> autoRecButton;
    QPointer<QAbstractButton> recOnMotionButton;
    // The live event centre and the stream usage window, at most one each.
    QPointer<QDialog> eventCenter;
    QPointer<QDialog> usageWindow;

    OnvifClientLive()
    {
        // Precise: a coarse timer may fire up to 5 % early, and the spacing is a floor.
        pacingTimer.setSingleShot(true);
        pacingTimer.setTimerType(Qt::PreciseTimer);
        playAllTimer.setSingleShot(true);
        playAllTimer.setTimerType(Qt::PreciseTimer);
        clock.start();
    }

    // Stamps a step before the timer for the next one starts.
    void noteStep(LivePacingStep::Kind kind, int tile, const QString& address)
    {
        if (pacing.recordSteps)
            steps.append({kind, tile, address, clock.elapsed()});
    }
};
