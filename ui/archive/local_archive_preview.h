// The frame view of the local playback window's player: the newest video frame,
// converted at most every 33 ms with the stream's own colours, scaled to fit; a
// prompt and a play button while nothing is shown.
#pragma once

#include "ui/archive/video_frame_picture.h"

#include <QImage>
#include <QTimer>
#include <QVideoFrame>
#include <QWidget>

class QLabel;
class QPushButton;

class LocalArchivePreview : public QWidget {
    Q_OBJECT

public:
    explicit LocalArchivePreview(QWidget* parent = nullptr);
    ~LocalArchivePreview() override;

    void setPrompt(const QString& text, bool showButton, bool retry);
    // Keeps the newest frame; it is converted when the frame timer fires.
    void offerFrame(const QVideoFrame& frame);
    void clear();

    QPushButton* playButton = nullptr;
    QLabel* promptLabel = nullptr;
    QTimer frameTimer;
    QVideoFrame pendingFrame;
    QImage image;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPendingFrame();
    void updatePromptVisibility();
    QString promptText_;
    bool showButton_ = false;
    VideoFramePicture picture_;
};
