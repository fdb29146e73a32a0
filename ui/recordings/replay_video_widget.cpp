/*
 * Passes parent and window flags to VideoWidget and adds nothing else.
 */
#include "ui/recordings/replay_video_widget.h"

ReplayVideoWidget::ReplayVideoWidget(QWidget* parent, Qt::WindowFlags flags) : VideoWidget(parent, flags) {}
