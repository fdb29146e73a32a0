// VideoWidget's face-masked snapshot: the face model's choice, the wait for the next
// decoded frame through the player's face tap, the masking on the face pool, and the
// review before the picture is saved. The live video and recordings are never changed.
#include "ui/tile/video_widget.h"

#include "analytics/face_snapshot.h"
#include "base/sys_log.h"
#include "media/player/video_player.h"
#include "ui/kit/prompt.h"
#include "ui/tile/analytics_pools.h"
#include "ui/tile/face_snapshot_review.h"
#include "ui/tile/model_package_choice.h"

#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QSettings>

#include <atomic>
#include <memory>

using VextoraAnalytics::FaceSnapshot;
using VextoraAnalytics::NativeModelManifest;

namespace {

// One snapshot is computed in the whole process at a time: a request that finds a
// job queued or running on the face pool is refused instead of waiting behind it.
std::atomic<bool> g_faceJobInFlight{false};

} // namespace

// Takes one decoded frame of the playing video, masks faces in it on a worker pool, and saves the
// picture after the operator accepts it. The request settles the model and starts a timer; the
// timer polls the face tap until a frame or the deadline comes; the pool job's result returns
// through a future watcher to the final review. m_faceSnapshotBusy covers the span from the first
// poll to the result, while g_faceJobInFlight limits the pool job across tiles. The player pointer
// and the generation number are checked again after each wait, because the tile may have moved to
// other video meanwhile.
void VideoWidget::showFaceSnapshotBox(QMessageBox::Icon icon, const QString& text)
{
    PromptRequest request;
    request.icon = icon;
    request.title = tr("Face-masked snapshot");
    request.text = text;
    request.textFormat = Qt::PlainText;
    Prompt::message(this, request);
}

void VideoWidget::requestFaceSnapshot()
{
    const QSize size = playerVideoSize();
    if (!m_player || size.width() < 1 || size.height() < 1 || m_faceSnapshotBusy)
        return;
    const QPointer<VideoWidget> tile(this);
    const QPointer<CVideoPlayer> player(m_player);
    // Remembers which video was asked for; later steps compare it with m_generation and give up on
    // a mismatch.
    const uint64_t epoch = m_generation;

    QSettings settings;
    std::optional<NativeModelManifest> manifest =
        VextoraAnalytics::readFaceModel(settings.value(QLatin1String(VextoraAnalytics::kFaceSnapshotModelKey)).toString());
    if (!manifest) {
        // Each prompt may run an event loop in which the tile is destroyed, so the guarded pointer
        // is tested before any member is touched again.
        if (!ModelPackageChoice::explain(this, ModelPackageKind::Face) || !tile)
            return;
        FileRequest request;
        request.kind = FileRequest::Open;
        request.files = FileKind::Model;
        request.caption = tr("Choose the local face model");
        request.filter = tr("Face model manifest (*.json)");
        const QString path = Prompt::fileName(this, request);
        if (!tile || path.isEmpty())
            return;
        manifest = VextoraAnalytics::readFaceModel(path);
        if (!manifest) {
            ModelPackageChoice::refuse(this, path, ModelPackageKind::Face);
            return;
        }
        // Stored only after the manifest was read successfully, so a refused file doesn't replace
        // the saved choice.
        settings.setValue(QLatin1String(VextoraAnalytics::kFaceSnapshotModelKey), manifest->manifestPath);
    }
    // The file dialog ran a nested event loop: the tile may show something else now.
    if (!player || player != m_player || epoch != m_generation)
        return;

    m_faceSnapshotBusy = true;
    m_facePolling = true;
    player->setFaceSnapshotPending(true);
    auto* timer = new QTimer(this);
    const int64_t deadline = steadyNowMs() + m_timing.faceSnapshotDeadlineMs;
    // The manifest is copied into the closure, so the poll keeps using the model chosen here. With
    // the tile as context and as the timer's parent, polling ends if the tile is destroyed.
    connect(timer, &QTimer::timeout, this, [this, timer, player, epoch, deadline, model = *manifest] {
        pollFaceSnapshot(timer, player, epoch, deadline, model);
    });
    timer->start(m_timing.faceSnapshotPollMs);
}

void VideoWidget::pollFaceSnapshot(QTimer* timer, const QPointer<CVideoPlayer>& player, uint64_t epoch,
                                   int64_t deadlineMs, const NativeModelManifest& manifest)
{
    // A reconnect hands the wait to the tile's new player (rearmForNewPlayer turned
    // its face tap on); only a change of the tile's video ends it.
    const QPointer<CVideoPlayer> current(epoch == m_generation ? m_player : nullptr);
    const bool sameVideo = current != nullptr;
    VextoraAnalytics::VideoSample sample;
    if (sameVideo) {
        // The frame is taken before the deadline is tested, so one that arrives just as time runs
        // out is still used.
        sample = current->faceTap().take();
        if (sample.empty() && steadyNowMs() < deadlineMs)
            return;
    }
    // After a reconnect the player that was asked first and the current one differ, and both must
    // stop feeding the tap. Without a reconnect they are the same object and the second call
    // repeats the first.
    if (player)
        player->setFaceSnapshotPending(false);
    if (current)
        current->setFaceSnapshotPending(false);
    m_facePolling = false;
    timer->stop();
    timer->deleteLater();
    // The operator switched to other video, so the request ends without a message.
    if (!sameVideo) {
        m_faceSnapshotBusy = false;
        return;
    }
    if (sample.empty()) {
        m_faceSnapshotBusy = false;
        showFaceSnapshotBox(QMessageBox::Information, tr("No video frame arrived. Nothing was saved."));
        return;
    }

    bool expected = false;
    // Test and claim are one atomic step, so two requests can't both start a job. From here on
    // every path must set the flag back to false, or later snapshots would be refused for the life
    // of the process.
    if (!g_faceJobInFlight.compare_exchange_strong(expected, true)) {
        m_faceSnapshotBusy = false;
        // Lets go of the decoded frame before the message box, which may stay open for long.
        sample.reset();
        showFaceSnapshotBox(QMessageBox::Information, tr("Another snapshot is being processed. Try again."));
        return;
    }
    // QPromise can be moved but not copied; the shared pointer lets the job closure be copied and
    // lets this method finish the promise itself if queueing fails.
    auto promise = std::make_shared<QPromise<FaceSnapshot>>();
    QFuture<FaceSnapshot> future = promise->future();
    promise->start();
    auto frame = std::make_shared<VextoraAnalytics::VideoSample>(std::move(sample));
    const std::function<void()> started = m_timing.faceSnapshotJobStarted;
    // The job captures no pointer to the tile, so it can run to its end after the tile is closed.
    const bool queued = AnalyticsPools::startFace([promise, frame, manifest, started] {
        FaceSnapshot result;
        try {
            if (started)
                started();
            // An exception becomes an empty result instead of leaving the pool thread, so the
            // cleanup below still runs and the watcher still hears of the end.
            result = VextoraAnalytics::makeFaceSnapshot(*frame->frame, manifest);
        } catch (const std::exception& e) {
            log_ios_print(LL_WARN, "[VideoWidget] face-masked snapshot failed: %s\r\n", e.what());
            result = FaceSnapshot();
        } catch (...) {
            result = FaceSnapshot();
        }
        // The frame and the process-wide flag are released before the result is published, so by
        // the time the tile hears of it another snapshot can start.
        frame->reset();
        g_faceJobInFlight.store(false);
        promise->addResult(result);
        promise->finish();
    });
    if (!queued) {
        // The pools are shut down: the application is ending.
        g_faceJobInFlight.store(false);
        m_faceSnapshotBusy = false;
        promise->future().cancel();
        promise->finish();
        return;
    }
    auto* watcher = new QFutureWatcher<FaceSnapshot>(this);
    // Connected before setFuture(), so a job that has already finished is still reported.
    connect(watcher, &QFutureWatcher<FaceSnapshot>::finished, this, [this, watcher, player = current, epoch] {
        watcher->deleteLater();
        const QFuture<FaceSnapshot> done = watcher->future();
        // Calling result() on a future without one is invalid, so the count is checked and an
        // empty snapshot stands in.
        finishFaceSnapshot(done.resultCount() > 0 ? done.result() : FaceSnapshot(), player, epoch);
    });
    watcher->setFuture(future);
}

void VideoWidget::finishFaceSnapshot(const FaceSnapshot& shot, const QPointer<CVideoPlayer>& player, uint64_t epoch)
{
    m_faceSnapshotBusy = false;
    // The player compared here is the one that delivered the frame. If it was replaced during
    // masking, the result is dropped silently.
    if (!player || player != m_player || epoch != m_generation)
        return;
    if (shot.image.isNull()) {
        showFaceSnapshotBox(QMessageBox::Information,
            tr("No face could be masked. Check the model or try a clearer frame. Nothing was saved."));
        return;
    }
    const QPointer<VideoWidget> tile(this);
    // On the heap: closing the tile during the review deletes its children.
    QPointer<FaceSnapshotReview> review = new FaceSnapshotReview(shot.image, shot.maskedFaces, this);
    const int answer = Prompt::exec(*review);
    // If the tile was closed during the review, Qt has already deleted the dialog as its child;
    // deleting it again would be a double free.
    if (!tile || !review)
        return;
    delete review;
    if (answer != QDialog::Accepted)
        return;
    FileRequest request;
    request.kind = FileRequest::Save;
    request.files = FileKind::Snapshot;
    request.caption = tr("Save face-masked snapshot");
    request.directory = QStringLiteral("face-masked-%1.png")
                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    request.filter = tr("PNG images (*.png)");
    const QString path = Prompt::fileName(this, request);
    if (!tile || path.isEmpty())
        return;
    if (!FaceSnapshotReview::savePng(shot.image, path))
        showFaceSnapshotBox(QMessageBox::Warning, tr("Could not save the masked image."));
}
