// The replay window's own tile: a VideoWidget that goes full screen and shows
// its toolbar as a live tile does.
#pragma once

#include "ui/tile/video_widget.h"

class ReplayVideoWidget : public VideoWidget {
    Q_OBJECT

public:
    explicit ReplayVideoWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};
