// What the live workspace of the main window keeps between calls: the tour,
// views and groups, and motion arming. Shared by the ui/live/onvifclient_*.cpp
// files only.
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
    // Full screen and the video tour (onvifclient_layouts.cpp, onvifclient_tour.cpp).
    bool wallFullScreen = false;
    PollConfig poll;
    QTimer pollTimer;
    int pollPage = 0; // device-list row of the next tour step's first device

    // Saved views and groups (onvifclient_views.cpp, onvifclient_workspace.cpp).
    // A pending open of one view or group channel.
    struct WorkspaceJob {
        LiveWorkspace::Channel channel;
        int zone = -1; // view tile's zone; -1 for a group channel (any idle tile)
        StreamKind kind = StreamKind::Main;
        QPointer<VideoWidget> tile; // the zone's tile when the view opened; none for a group
        uint64_t generation = 0;    // retry generation at the time; 0 for a group
    };
    QVariantMap views;  // name -> view map, as stored
    QVariantMap groups; // name -> list of channel maps, as stored
    QQueue<WorkspaceJob> workspaceJobs;
    QList<WorkspaceJob> retryJobs;
    uint64_t retryGeneration = 1;
    QTimer noticeTimer;
    QTimer startupTimer;
    QElapsedTimer startupClock;
    // The panel's widgets (owned by their parents).
    QPointer<QWidget> noticeBar;
    QPointer<QLabel> noticeLabel;
    QPointer<QPushButton> noticeRetry;
    QPointer<QTabBar> tabs;
    QPointer<QListWidget> list;
    QPointer<QPushButton> openButton;
    QPointer<QPushButton> newButton;
    QPointer<QWidget> filterRow;
    QPointer<QWidget> startupRow;
    QPointer<QComboBox> startupChoice;

};
