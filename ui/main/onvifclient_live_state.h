// What the window keeps between calls for the wall layouts and the tour, which
// have no controller of their own yet. Shared by ui/main/onvifclient_layouts.cpp,
// onvifclient_tour.cpp and onvifclient_live.cpp only.
#pragma once

#include "ui/main/video_poll_setting.h"

#include <QTimer>

struct OnvifClientLive {
    // Full screen and the video tour (onvifclient_layouts.cpp, onvifclient_tour.cpp).
    bool wallFullScreen = false;
    PollConfig poll;
    QTimer pollTimer;
    int pollPage = 0; // device-list row of the next tour step's first device
};
