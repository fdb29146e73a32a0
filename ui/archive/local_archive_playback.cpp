/*
 * Plays a list of recorded files as one timeline addressed in wall-clock milliseconds, crossing
 * gaps and overlaps between them. A seek finds the segment for a time, open() loads its file or
 * reuses the loaded one and stores the offset as pending, and applyPending() carries it out once
 * the player's status allows. Player signals then move the slider, the clock and the preview, and
 * the end of one file opens the next. A generation counter, raised by each open, selection or
 * failure, makes deferred steps of an earlier request drop out. Failures after a seek get one
 * restart from the file's beginning before they are shown.
 */
#include "ui/archive/local_archive_playback.h"

#include "ui/archive/local_archive_preview.h"
#include "ui/kit/prompt.h"

#include "ui_LocalArchivePlayback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>

#include <algorithm>
#include <limits>

namespace {

// A symbolic link is refused even when it points to a regular file.
bool plainFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// The slider holds an int while positions are 64-bit, so values outside 0 to the int maximum
// (about 24.8 days) are clamped, not wrapped.
int sliderValue(qint64 ms)
{
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

// One frame slot of the loaded file in ms (40 when the file does not say).
qint64 frameSlotMs(const QMediaPlayer* player)
{
    // Missing metadata converts to 0 and so takes the fallback. A rate of 25 gives 40 ms, 30 gives
    // 33 ms.
    const double rate = player->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
    return rate >= 1.0 && rate <= 1000.0 ? qRound64(1000.0 / rate) : 40;
}

} // namespace

// Signals are connected before setSegments({}) at the end, which puts the empty widget into the
// same state as a later empty list.
LocalArchivePlayback::LocalArchivePlayback(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::LocalArchivePlayback>())
{
    ui->setupUi(this);
    preview = ui->preview;
    ui->playButton->setObjectName(QStringLiteral("archivePlay"));
    ui->seekSlider->setObjectName(QStringLiteral("archiveSeek"));
    ui->playButton->setStyleSheet(preview->playButton->styleSheet());
    for (double rate : {0.5, 1.0, 2.0, 4.0})
        ui->speedCombo->addItem(QLocale().toString(rate, 'g', 6) + QStringLiteral("×"), rate);
    ui->speedCombo->setCurrentIndex(1);

    player = new QMediaPlayer(this);
    sink_ = new QVideoSink(this);
    player->setVideoSink(sink_);
    // Qt's FFmpeg back-end crashes in its audio thread when a file with audio plays
    // into an output while the machine has no audio device: play video alone then.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        audioOutput = new QAudioOutput(this);
        audioOutput->setVolume(0.7f);
        player->setAudioOutput(audioOutput);
    } else {
        ui->muteButton->setEnabled(false);
        ui->muteButton->setToolTip(tr("No audio output device"));
    }

    connect(ui->playButton, &QPushButton::clicked, this, [this] { toggle(); });
    connect(preview->playButton, &QPushButton::clicked, this, [this] { toggle(); });
    connect(ui->backButton, &QPushButton::clicked, this, [this] { seekWall(currentWallMs - 10000, playing(), false); });
    connect(ui->forwardButton, &QPushButton::clicked, this, [this] { seekWall(currentWallMs + 10000, playing(), true); });
    // Only user changes reach this, as the code's own slider updates block signals. While a seek
    // is pending the value is ignored, since it would replace the offset still waiting.
    connect(ui->seekSlider, &QSlider::valueChanged, this, [this](int v) {
        if (currentIndex >= 0 && pendingOffsetMs_ < 0 && player->isSeekable())
            open(currentIndex, segmentStart(currentIndex) + v, playing(), false, false);
    });
    connect(ui->speedCombo, &QComboBox::currentIndexChanged, this,
            [this](int) { player->setPlaybackRate(ui->speedCombo->currentData().toDouble()); });
    connect(ui->muteButton, &QPushButton::toggled, this, [this](bool muted) {
        if (audioOutput != nullptr)
            audioOutput->setMuted(muted);
        ui->muteButton->setText(muted ? tr("Unmute") : tr("Mute"));
    });
    // Positions reported during loading or before a pending seek is carried out belong to the old
    // place and would pull the clock back.
    connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 p) {
        if (currentIndex >= 0 && !loading_ && pendingOffsetMs_ < 0)
            updatePosition(p);
    });
    connect(player, &QMediaPlayer::durationChanged, this, [this](qint64 d) {
        // Lowering the maximum can change the slider's value, which without the blocker would
        // count as a seek by the user.
        const QSignalBlocker block(ui->seekSlider);
        ui->seekSlider->setMaximum(sliderValue(d));
    });
    connect(player, &QMediaPlayer::seekableChanged, this, [this](bool) {
        applyPending();
        refreshButtons();
    });
    connect(player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState) { refreshButtons(); });
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { mediaStatusChanged(status); });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString&) { reportFailure(error); });
    // A valid frame proves that the file decodes at the current place. It ends the wait that makes
    // an error count as a failed seek.
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (loading_ || currentIndex < 0 || !frame.isValid())
            return;
        awaitingSeekFrame_ = false;
        frameSinceOpen_ = true;
        preview->offerFrame(frame);
    });
    connect(ui->systemPlayerButton, &QPushButton::clicked, this, [this] { openInSystemPlayer(); });
    setSegments({});
}

// The signals are cut first, because clearing the source can emit some, and their handlers would
// touch members that are being torn down.
LocalArchivePlayback::~LocalArchivePlayback()
{
    disconnect(player, nullptr, this, nullptr);
    disconnect(sink_, nullptr, this, nullptr);
    player->setVideoSink(nullptr);
    player->setSource(QUrl());
}

qint64 LocalArchivePlayback::segmentStart(int index) const
{
    return segments_[index].startUtcMs;
}

qint64 LocalArchivePlayback::segmentEnd(int index) const
{
    return segments_[index].startUtcMs + segments_[index].durationMs;
}

bool LocalArchivePlayback::playing() const
{
    return currentIndex >= 0 && player->playbackState() == QMediaPlayer::PlayingState;
}

// Runs the step from the event loop, outside the player signal being handled, and only if no other
// request has raised the generation since. Raise the generation before calling this, not after, or
// the step is dropped.
void LocalArchivePlayback::later(const std::function<void()>& step)
{
    const quint64 expected = generation_;
    QTimer::singleShot(0, this, [this, expected, step] {
        if (generation_ == expected)
            step();
    });
}

void LocalArchivePlayback::setSegments(QList<LocalRecordingCatalog::Segment> list)
{
    segments_ = std::move(list);
    selectRecording(segments_.isEmpty() ? 0 : segments_.first().startUtcMs);
}

// Loads nothing: it unloads the player and remembers the time, and the next toggle() seeks there.
// The index is cleared before the source, so signals from unloading are ignored by the handlers.
void LocalArchivePlayback::selectRecording(qint64 wallMs)
{
    currentIndex = -1;
    pendingOffsetMs_ = -1;
    ++generation_;
    awaitingSeekFrame_ = false;
    failedPath.clear();
    player->setSource(QUrl());
    preview->clear();
    ui->statusLabel->clear();
    currentWallMs = wallMs;
    if (onPosition)
        onPosition(wallMs);
    refreshButtons();
}

// Expects segments in order of start, as the first match wins. With one segment covering 0 to
// 60000 and the next starting at 90000, a seek to 70000 opens the second at 90000 going forward,
// or the first at 59900 going back, 100 ms before its end. Past the last end only the text
// changes, and playback stays where it is.
void LocalArchivePlayback::seekWall(qint64 wallMs, bool play, bool forward)
{
    if (segments_.isEmpty())
        return;
    for (int i = 0; i < segments_.size(); ++i) {
        if (wallMs < segmentStart(i)) {
            if (forward || i == 0)
                open(i, segmentStart(i), play, true, false);
            else
                open(i - 1, std::max(segmentStart(i - 1), segmentEnd(i - 1) - 100), play, true, false);
            return;
        }
        if (wallMs < segmentEnd(i)) {
            open(i, wallMs, play, false, false);
            return;
        }
    }
    ui->statusLabel->setText(tr("No recorded video after this time."));
}

// The caller passes a time at or after the segment's start; an earlier one is treated as offset 0.
// A pending offset of 0 or more means the request is still waiting, -1 that there is none.
void LocalArchivePlayback::open(int index, qint64 wallMs, bool play, bool gapSkipped, bool restartedFromStart)
{
    ++generation_;
    playWhenReady_ = play;
    gapSkipped_ = gapSkipped;
    restartedFromStart_ = restartedFromStart;
    awaitingSeekFrame_ = false;
    currentWallMs = wallMs;
    pendingOffsetMs_ = std::max<qint64>(wallMs - segmentStart(index), 0);
    if (onPosition)
        onPosition(wallMs);

    const QMediaPlayer::MediaStatus status = player->mediaStatus();
    const bool same = index == currentIndex && status != QMediaPlayer::InvalidMedia;
    // The loaded file is reused for any offset above 0. Going back to offset 0 reuses it only if
    // the player is still at the start and has not ended; otherwise the file is loaded afresh.
    if (same && (pendingOffsetMs_ > 0 || (player->position() <= 0 && status != QMediaPlayer::EndOfMedia))) {
        applyPending();
        refreshButtons();
        return;
    }
    const bool forcedReset = index == currentIndex && pendingOffsetMs_ == 0;
    currentIndex = index;
    const QString path = segments_[index].path;
    if (!plainFile(path)) {
        reportFailure(QMediaPlayer::ResourceError);
        return;
    }
    // setSource can emit status and error signals before it returns. The flag keeps the handlers
    // out meanwhile, and the result is examined below once it is cleared.
    loading_ = true;
    const bool hadFailure = !failedPath.isEmpty();
    failedPath.clear();
    preview->clear();
    frameSinceOpen_ = false;
    const QUrl url = QUrl::fromLocalFile(path);
    // The player ignores a source equal to its current one, so an empty source in between forces a
    // real reload.
    if (forcedReset || hadFailure || player->source() == url)
        player->setSource(QUrl());
    player->setSource(url);
    ++sourceLoads;
    loading_ = false;
    // A missing or unreadable file reports its error inside setSource.
    if (player->error() != QMediaPlayer::NoError || player->mediaStatus() == QMediaPlayer::InvalidMedia) {
        reportFailure(player->error());
        return;
    }
    ui->statusLabel->setText(tr("Opening local recording…"));
    applyPending();
    refreshButtons();
}

// May be called at any time and from several signals. It does nothing until a request is pending
// and the media is loaded, then carries the request out once.
void LocalArchivePlayback::applyPending()
{
    const QMediaPlayer::MediaStatus status = player->mediaStatus();
    if (loading_ || currentIndex < 0 || pendingOffsetMs_ < 0)
        return;
    if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferingMedia &&
        status != QMediaPlayer::BufferedMedia && status != QMediaPlayer::EndOfMedia)
        return;
    // A file that can't be seeked can still play from its start; other offsets wait for
    // seekableChanged.
    if (!player->isSeekable() && pendingOffsetMs_ != 0)
        return;
    qint64 target = pendingOffsetMs_;
    // Kept 1 ms short of the duration, so that the seek itself doesn't land on the end.
    if (player->duration() > 0)
        target = std::min(target, player->duration() - 1);
    // The pending offset is cleared before the player is touched, because the calls below can emit
    // signals that come back here. Each call is followed by a generation check: a handler may have
    // failed or replaced this request, and going on would start the wrong file.
    const quint64 expected = generation_;
    pendingOffsetMs_ = -1;
    if (player->position() != target) {
        // From here until a frame arrives, an error is blamed on the seek. A target of 0 doesn't
        // count, as restarting from the beginning would change nothing.
        awaitingSeekFrame_ = target > 0;
        seekTargetMs_ = target;
        player->setPosition(target);
    }
    if (generation_ != expected)
        return;
    // A stopped player is started even when the request is for pause, so that it leaves the
    // stopped state and can show a picture; the pause follows directly.
    if (playWhenReady_ || player->playbackState() == QMediaPlayer::StoppedState)
        player->play();
    if (generation_ != expected)
        return;
    if (!playWhenReady_)
        player->pause();
    if (generation_ != expected)
        return;
    updatePosition(target);
    refreshButtons();
}

void LocalArchivePlayback::updatePosition(qint64 positionMs)
{
    // While the user drags the handle the slider is left alone. Otherwise its signals are blocked,
    // or each position report would come back as a seek.
    if (!ui->seekSlider->isSliderDown()) {
        const QSignalBlocker block(ui->seekSlider);
        ui->seekSlider->setValue(sliderValue(positionMs));
    }
    currentWallMs = segmentStart(currentIndex) + positionMs;
    if (onPosition)
        onPosition(currentWallMs);
    // The back-end may report the last position after the end: the end's text stays.
    if (player->mediaStatus() == QMediaPlayer::EndOfMedia)
        return;
    const QString t = QDateTime::fromMSecsSinceEpoch(currentWallMs).toString("HH:mm:ss");
    if (restartedFromStart_)
        ui->statusLabel->setText(tr("Nearest playable start · %1").arg(t));
    else if (gapSkipped_)
        ui->statusLabel->setText(tr("Gap skipped · %1").arg(t));
    else
        ui->statusLabel->setText(tr("Playback position: %1").arg(t));
}

// With nothing open, after a selection or a failure, this seeks to the remembered time and so
// doubles as Retry. At the end of a file it plays that file again from its start.
void LocalArchivePlayback::toggle()
{
    if (pendingOffsetMs_ >= 0)
        return;
    if (currentIndex < 0) {
        seekWall(currentWallMs, true, true);
        return;
    }
    if (player->mediaStatus() == QMediaPlayer::EndOfMedia) {
        open(currentIndex, segmentStart(currentIndex), true, false, false);
        return;
    }
    if (playing())
        player->pause();
    else
        player->play();
}

void LocalArchivePlayback::mediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (loading_ || currentIndex < 0)
        return;
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
        applyPending();
    } else if (status == QMediaPlayer::EndOfMedia && pendingOffsetMs_ < 0) {
        // The back-end ends a file damaged after the seek point without a frame and
        // without an error: a failed seek, unless the target was the file's last second.
        const qint64 duration = player->duration();
        // In a file of 60000 ms, an end without a frame after a seek to 30000 is a failure, while
        // after a seek to 59500 it is a normal end.
        const bool frameless = awaitingSeekFrame_ && duration > 0 && seekTargetMs_ < duration - 1000;
        // The second case is a restart from the beginning that also gave no frame.
        if (frameless || (restartedFromStart_ && !frameSinceOpen_)) {
            reportFailure(QMediaPlayer::FormatError);
            return;
        }
        awaitingSeekFrame_ = false;
        const qint64 e = segmentEnd(currentIndex);
        int next = -1;
        // Segments that end no later than this one hold nothing new and are skipped.
        for (int i = currentIndex + 1; i < segments_.size() && next < 0; ++i)
            if (segmentEnd(i) > e)
                next = i;
        if (next >= 0) {
            // A record starts with its parameter sets' slots (at most three) ahead of
            // its first picture, and may start a slot early (the arrival jitter of
            // that picture). A next recording that overlaps this one by no more plays
            // from its start, showing its first picture instead of seeking past it.
            const bool fromStart = e - segmentStart(next) <= 4 * frameSlotMs(player);
            // At 40 ms a frame the limit is 160 ms: a next file starting 120 ms before this end
            // plays from its start, one starting 500 ms before it opens at this end. After a gap
            // the difference is negative, so it also starts at its beginning, and the gap is
            // mentioned. Deferred, because the player is still inside its status signal.
            later([this, next, e, fromStart] {
                open(next, fromStart ? segmentStart(next) : std::max(segmentStart(next), e), true,
                     segmentStart(next) > e, false);
            });
        } else {
            ui->statusLabel->setText(tr("End of recordings for this camera and date."));
        }
    } else if (status == QMediaPlayer::InvalidMedia) {
        reportFailure(player->error());
    }
    refreshButtons();
}

// Has two outcomes. An error while a seek still waits for its frame reopens the file from the
// beginning; other errors, and a failure of that restart, close the file and show the reason.
void LocalArchivePlayback::reportFailure(QMediaPlayer::Error error)
{
    if (loading_ || currentIndex < 0)
        return;
    const int index = currentIndex;
    const QString path = segments_[index].path;
    // Denied access or a missing file would fail again from the start, so those go straight to the
    // final failure.
    if (error != QMediaPlayer::AccessDeniedError && awaitingSeekFrame_ && plainFile(path)) {
        const bool play = playWhenReady_;
        awaitingSeekFrame_ = false;
        // No index makes late signals from the broken source fall through, while the pending
        // offset of 0 keeps the buttons disabled until the restart runs.
        currentIndex = -1;
        pendingOffsetMs_ = 0;
        preview->clear();
        ui->statusLabel->setText(tr("Opening the recording from the beginning…"));
        ++generation_;
        later([this, index, play] {
            player->setSource(QUrl());
            // Offset 0 never sets the wait for a seek frame, so a second failure can't come back
            // to this branch and loop.
            open(index, segmentStart(index), play, false, true);
        });
        refreshButtons();
        return;
    }
    failedPath = path;
    awaitingSeekFrame_ = false;
    // Kept inside the segment so that Retry finds this file again: for one covering 1000 to 5000,
    // a time of 5200 becomes 4999.
    currentWallMs = std::max(segmentStart(index), std::min(segmentEnd(index) - 1, currentWallMs));
    if (onPosition)
        onPosition(currentWallMs);
    pendingOffsetMs_ = -1;
    ++generation_;
    currentIndex = -1;
    playWhenReady_ = false;
    preview->clear();
    // Unloading is deferred because the error may come from inside a player signal. If another
    // file is opened first, the generation has moved on and the new source is kept.
    later([this] { player->setSource(QUrl()); });
    if (!plainFile(failedPath))
        ui->statusLabel->setText(tr("The recording file is unavailable. Check the recording drive and click Refresh."));
    else if (error == QMediaPlayer::AccessDeniedError)
        ui->statusLabel->setText(tr("The player could not access the recording. Check the file permissions."));
    else
        ui->statusLabel->setText(tr("The in-app player could not play this recording. Retry or open it in your system player."));
    refreshButtons();
}

void LocalArchivePlayback::refreshButtons()
{
    // A pending request disables play, seeking and the jump buttons until it is applied or fails.
    const bool idle = pendingOffsetMs_ < 0;
    ui->playButton->setEnabled(!segments_.isEmpty() && idle);
    if (playing())
        ui->playButton->setText(tr("Ⅱ  Pause"));
    else if (!failedPath.isEmpty())
        ui->playButton->setText(tr("↻  Retry"));
    else
        ui->playButton->setText(tr("▶  Play"));
    const bool open = currentIndex >= 0 && idle;
    ui->backButton->setEnabled(open);
    ui->forwardButton->setEnabled(open);
    ui->seekSlider->setEnabled(open && player->isSeekable());
    // Offered only after a failure and while the file is still there to hand over.
    ui->systemPlayerButton->setVisible(!failedPath.isEmpty() && plainFile(failedPath));
    if (segments_.isEmpty())
        preview->setPrompt(tr("No finished recordings for this camera and date."), false, false);
    else if (!failedPath.isEmpty())
        preview->setPrompt(tr("Playback unavailable."), true, true);
    else if (currentIndex >= 0 || pendingOffsetMs_ >= 0)
        preview->setPrompt(tr("Opening local recording…"), false, false);
    else
        preview->setPrompt(tr("Or click a purple section or a recording in the list."), true, false);
}

void LocalArchivePlayback::openInSystemPlayer()
{
    // Checked again at the click, as the file may have gone since the button was shown.
    if (!plainFile(failedPath)) {
        ui->statusLabel->setText(tr("The recording file is unavailable. Check the recording drive and click Refresh."));
        return;
    }
    if (!Prompt::openUrl(QUrl::fromLocalFile(failedPath)))
        ui->statusLabel->setText(tr("The system could not open the recording. Check that a video player is installed."));
}
