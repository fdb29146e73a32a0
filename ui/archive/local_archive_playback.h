// The player of the local playback window: one camera's recordings of a day played
// as one recording addressed by wall time (UTC ms). A seek opens the segment that
// covers the time, a seek into a gap lands on the nearest recorded video, and at the
// end of a segment playback goes on in the next one. Qt Multimedia plays the files.
#pragma once

#include "archive/local_recording_catalog.h"

#include <QList>
#include <QMediaPlayer>
#include <QWidget>

#include <functional>
#include <memory>

class QAudioOutput;
class QVideoSink;
class LocalArchivePreview;
namespace Ui {
class LocalArchivePlayback;
}

class LocalArchivePlayback : public QWidget {
    Q_OBJECT

public:
    explicit LocalArchivePlayback(QWidget* parent = nullptr);
    ~LocalArchivePlayback() override;

    // Replaces the recordings (ascending start) and parks at the first one's start.
    void setSegments(QList<LocalRecordingCatalog::Segment> list);
    // Plays (or shows paused) the recorded video at wall time wallMs.
    void seekWall(qint64 wallMs, bool play, bool forward);
    void toggle();

    std::function<void(qint64)> onPosition;
    qint64 currentWallMs = 0;
    int currentIndex = -1;

    QMediaPlayer* player = nullptr;
    QAudioOutput* audioOutput = nullptr; // null when the machine has no audio output
    LocalArchivePreview* preview = nullptr;
    std::unique_ptr<Ui::LocalArchivePlayback> ui;

    // Test seams: how often a file was set on the player, and the recording that failed.
    int sourceLoads = 0;
    QString failedPath;

private:
    void selectRecording(qint64 wallMs);
    void open(int index, qint64 wallMs, bool play, bool gapSkipped, bool restartedFromStart);
    void applyPending();
    void updatePosition(qint64 positionMs);
    void reportFailure(QMediaPlayer::Error error);
    void refreshButtons();
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void openInSystemPlayer();
    void later(const std::function<void()>& step);
    bool playing() const;
    qint64 segmentStart(int index) const;
    qint64 segmentEnd(int index) const;

    QVideoSink* sink_ = nullptr;
    QList<LocalRecordingCatalog::Segment> segments_;
    qint64 pendingOffsetMs_ = -1;
    quint64 generation_ = 0;
    bool playWhenReady_ = false;
    bool loading_ = false;
    bool gapSkipped_ = false;
    bool awaitingSeekFrame_ = false;
    bool restartedFromStart_ = false;
    bool frameSinceOpen_ = false;
    qint64 seekTargetMs_ = 0;
};
