// What the live workspace of the main window keeps between calls: the channel
// queue and its pacing timer, the Play all run with its batch timer, and the
// pending direct open. Shared by the ui/live/onvifclient_*.cpp files only.
#pragma once

#include "ui/live/live_open_pacing.h"
#include "ui/tile/video_widget.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QQueue>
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

    OnvifClientLive()
    {
        pacingTimer.setSingleShot(true);
        playAllTimer.setSingleShot(true);
    }
};
