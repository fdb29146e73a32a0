// What the window keeps between calls for the wall layouts and the tour, which
// have no controller of their own yet. Shared by ui/main/onvifclient_layouts.cpp,
// onvifclient_tour.cpp and onvifclient_live.cpp only.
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
};
