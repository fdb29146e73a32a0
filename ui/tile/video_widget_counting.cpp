// Counting on the tile's live picture: picking the line or zone, the options and the
// model package, starting the AI or the contrast preview, the tick that hands frames
// to the counting pool and refreshes the overlay, stopping, and the CSV export.
//
// The user interface thread only claims the preview, moves the tap's newest sample
// into a pool job and copies the snapshot; analysis and fitting to the network run on
// the pool. An export needs no claim: it writes the counts the last finished frame
// published with the overlay's snapshot, so it never waits for a frame being analysed.
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/analytics_pools.h"
#include "ui/tile/counting_handover.h"
#include "ui/tile/counting_model_choice.h"
#include "ui/tile/counting_options_dialog.h"
#include "ui/tile/video_sub_widget.h"

#include "analytics/analytics_text.h"
#include "analytics/counting_report_csv.h"
#include "analytics/live_counting_preview.h"
#include "analytics/model_manifest.h"
#include "base/sys_log.h"
#include "media/player/video_player.h"
#include "media/player/video_player_taps.h"

#include <QApplication>
#include <QDateTime>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <mutex>

using VextoraAnalytics::LiveCountingPreview;
using VextoraAnalytics::NativeModelManifest;

namespace {

// Runs one counting session at a time. The area and options methods collect settings, and
// startCountingPreview copies them into the m_active fields, builds the shared preview, arms the
// player's tap and starts the timer. An active timer is what marks a session as running, so
// editing and starting are refused while it ticks. Stopping leaves m_countingPreview in place,
// which is why its counts can still be exported afterwards. Dialogs let other events run, so the
// methods check again after them what may have changed.
bool hasArea(const QRectF& zone)
{
    return zone.width() > 0 && zone.height() > 0;
}

// Qt's fuzzy comparison, coordinate by coordinate.
bool lineIsNull(const QLineF& line)
{
    return line.p1() == line.p2();
}

// The result points into the manifest's own list, so it is good only while that manifest lives and
// the list stays unchanged. Null means that the id is not listed.
const VextoraAnalytics::NativeCountingClass* countingClass(const NativeModelManifest& manifest, uint32_t id)
{
    for (const auto& c : manifest.countingClasses) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

QString isoUtc(int64_t ms)
{
    // Always in UTC and with milliseconds: 0 gives 1970-01-01T00:00:00.000Z.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

// ---- the area ----

void VideoWidget::editCountingArea(bool zone, bool startAiAfterwards)
{
    const QSize size = playerVideoSize();
    if (!m_player || m_countingTimer.isActive() || size.width() < 1 || size.height() < 1)
        return;
    // Kept until startAiAfterCountingArea takes it. A pick made with false also clears a wish left
    // over from an earlier pick that was abandoned.
    m_startAfterPick = startAiAfterwards;
    setFocus(Qt::OtherFocusReason);
    surface()->beginCountingLineSelection(size, m_renderMode == 0, zone);
}

void VideoWidget::startAiAfterCountingArea()
{
    // Taken and cleared before anything else, so one pick starts at most one run.
    const bool start = m_startAfterPick;
    m_startAfterPick = false;
    if (!start)
        return;
    const uint64_t epoch = m_generation;
    const uint64_t generation = m_countingGeneration;
    // The zero delay lets the current event finish before the start opens its dialogs. By then the
    // tile may show another stream or have another run, so both numbers are compared with those of
    // the pick. With the tile as context, the call is dropped if the tile is destroyed first.
    QTimer::singleShot(0, this, [this, epoch, generation] {
        if (epoch != m_generation || generation != m_countingGeneration)
            return;
        // With neither a line nor a zone the AI start would open the picker again, so a pick that
        // left nothing ends here.
        if (lineIsNull(m_countingLine) && !hasArea(m_countingZone))
            return;
        startCountingPreview(true);
    });
}

// ---- the package and the options ----

void VideoWidget::chooseCountingModel()
{
    QPointer<VideoWidget> guard(this);
    QSettings settings;
    if (!chooseNativeCountingModel(this, settings) || !guard)
        return;
    // A class id means something only within its package, so a new package drops the class (-1 is
    // no choice) and the path it was chosen for. The frame limit goes back to 0, which lets the
    // package's own rate apply. Counting mode and occupancy limit are kept.
    m_analyticsOptions[3] = -1;
    m_countingClassModel.clear();
    m_countingFpsLimit = 0;
}

namespace {

// The remembered package, else one the user chooses now.
std::optional<NativeModelManifest> countingPackage(QWidget* tile)
{
    {
        QSettings settings;
        if (auto manifest = VextoraAnalytics::readPreferredNativeModel(settings))
            return manifest;
    }
    QSettings settings;
    return chooseNativeCountingModel(tile, settings);
}

} // namespace

void VideoWidget::configureAiCounting()
{
    if (!m_player || m_countingTimer.isActive())
        return;
    // Choosing a package and answering the options dialog both take time, in which the stream can
    // change or the tile be deleted. The state is noted here and checked after each of them. The
    // player is also compared with m_player, because an old player may still exist after it was
    // replaced.
    const uint64_t epoch = m_generation;
    QPointer<VideoWidget> guard(this);
    QPointer<CVideoPlayer> player(m_player);
    const std::optional<NativeModelManifest> manifest = countingPackage(this);
    if (!manifest || !guard || !player || player.data() != m_player || epoch != m_generation)
        return;
    CountingOptionsDialog::Choice current;
    current.mode = m_analyticsOptions[2];
    current.classId = m_analyticsOptions[3];
    current.fpsLimit = m_countingFpsLimit;
    current.occupancyLimit = m_countingOccupancyLimit;
    // The flag says whether the remembered class was chosen for this very package; the same id in
    // another package may name a different object.
    CountingOptionsDialog dialog(*manifest, current, m_countingClassModel == manifest->manifestPath, this);
    const int result = Prompt::exec(dialog);
    if (result != QDialog::Accepted || !guard || !player || player.data() != m_player || epoch != m_generation)
        return;
    const CountingOptionsDialog::Choice chosen = dialog.choice();
    m_analyticsOptions[2] = chosen.mode;
    m_analyticsOptions[3] = chosen.classId;
    // Stored with the class id, so that a later start can tell whether the id still belongs to the
    // package it loads. All the choices must be in the members before the start, which reads them
    // from there.
    m_countingClassModel = manifest->manifestPath;
    m_countingFpsLimit = chosen.fpsLimit;
    m_countingOccupancyLimit = chosen.occupancyLimit;
    startCountingPreview(true);
}

// ---- starting ----

void VideoWidget::enableCountingTap(CVideoPlayer* player, uint32_t fps)
{
    auto& tap = player->countingTap();
    std::lock_guard<std::mutex> lock(tap.mutex);
    // A rate of 10 gives 100000 microseconds between samples. Anything above 30 is treated as 30,
    // which gives 33333, and 0 keeps the interval already set.
    const uint64_t interval = fps == 0 ? tap.minIntervalUs : 1000000ull / std::min<uint32_t>(fps, 30);
    // The waiting sample and the time of the last accepted one are dropped only if the tap was off
    // or the rate changes. Enabling it again at the same rate leaves the spacing of the samples
    // undisturbed.
    if (!tap.enabled.load() || interval != tap.minIntervalUs) {
        tap.minIntervalUs = interval;
        tap.enabled.store(true);
        tap.pending = VextoraAnalytics::VideoSample();
        tap.lastAcceptedUs.reset();
    }
    // The decode thread hands each stored frame on itself, whatever this thread does.
    CountingHandover::arm(tap, m_countingPreview, m_countingGeneration);
}

void VideoWidget::disableCountingTap(CVideoPlayer* player)
{
    // Lets a session be stopped when the tile no longer has a player.
    if (!player)
        return;
    auto& tap = player->countingTap();
    std::lock_guard<std::mutex> lock(tap.mutex);
    // Disarmed even if the tap is already off, and under the tap's lock, so that no hand-over to
    // the old preview stays set up.
    CountingHandover::disarm(tap);
    if (tap.enabled.load()) {
        tap.enabled.store(false);
        tap.pending = VextoraAnalytics::VideoSample();
        tap.lastAcceptedUs.reset();
    }
}

void VideoWidget::startCountingPreview(bool ai)
{
    if (!m_player || m_countingTimer.isActive())
        return;
    const uint64_t epoch = m_generation;
    QPointer<VideoWidget> guard(this);
    QPointer<CVideoPlayer> player(m_player);
    // Asked after each prompt and once more before the session is set up. The guard has to come
    // first, since the later tests read members of a tile that may be gone. The timer test catches
    // a run that was started while the prompt was open.
    auto stillHere = [&] {
        return guard && player && player.data() == m_player && !m_countingTimer.isActive() && epoch == m_generation;
    };

    QLineF line = m_countingLine;
    QRectF zone = m_countingZone;
    // The rate of the contrast preview; an AI start replaces it below.
    uint32_t fps = 10;
    QString label;
    bool preview = false;
    LiveCountingPreview::ModelLoader loader;

    if (ai) {
        const QSize size = playerVideoSize();
        if (size.width() < 1 || size.height() < 1)
            return;
        // Mode 1 needs a zone, the other modes a line; having only the other kind does not help.
        // If the needed one is missing, the picker opens and this start ends.
        // startAiAfterCountingArea begins a new one when the pick is done.
        const bool zoneMode = m_analyticsOptions[2] == 1;
        if (zoneMode ? !hasArea(m_countingZone) : lineIsNull(m_countingLine)) {
            m_startAfterPick = true;
            setFocus(Qt::OtherFocusReason);
            surface()->beginCountingLineSelection(size, m_renderMode == 0, zoneMode);
            return;
        }
        std::optional<NativeModelManifest> manifest = countingPackage(this);
        if (!manifest || !stillHere())
            return;
        const bool samePackage = m_countingClassModel == manifest->manifestPath;
        const int classId = m_analyticsOptions[3];
        // A chosen class is used only with the package it was chosen from, and only if that
        // package still lists it. Otherwise the user is asked to choose again, because counting
        // the same id could silently count another kind of object.
        if (classId >= 0) {
            const auto* chosen = samePackage ? countingClass(*manifest, uint32_t(classId)) : nullptr;
            if (!chosen) {
                PromptRequest box;
                box.icon = QMessageBox::Information;
                box.title = tr("AI Analytics");
                box.text = tr("The model or class has changed. Choose what to count again in AI counting options.");
                box.textFormat = Qt::PlainText;
                Prompt::message(this, box);
                return;
            }
            // Must happen before the loader is made from this manifest. Only the local copy is
            // narrowed, not the remembered package.
            manifest->classIds = {uint32_t(classId)};
            label = chosen->label;
            preview = chosen->preview;
        } else if (manifest->classIds.size() == 1) {
            // No class was chosen, but a package with a single class can still be labelled. Its
            // own list is asked first, then the person class id, and the general text is the last
            // resort.
            const uint32_t only = manifest->classIds.front();
            if (const auto* named = countingClass(*manifest, only)) {
                label = named->label;
                preview = named->preview;
            } else if (manifest->options.personClassId && *manifest->options.personClassId == only) {
                label = tr("People");
            } else {
                label = tr("Model default");
            }
        } else {
            label = tr("Model default");
        }
        // A limit chosen for another package is ignored. With a limit of 5 and a detectionFps of
        // 10, the run uses 5 for the same package and 10 for a different one.
        fps = m_countingFpsLimit != 0 && samePackage ? m_countingFpsLimit : manifest->detectionFps;
        loader = CountingModelLoader::make(*manifest, fps);
    } else {
        // The reference is the picture at the moment of the answer: whatever moves in it
        // then stays a ghost that is counted for the whole run, so the operator is told.
        const QString explanation = tr("Start only while the picture is empty of moving objects (people, vehicles) "
                                       "and the camera is fixed: the frame at that moment becomes the reference, "
                                       "and anything moving in it would be miscounted for the whole run.")
            + QLatin1Char('\n') + tr("This preview counts contrasting objects, not specific classes.");
        if (lineIsNull(line) && !hasArea(zone)) {
            IntegerRequest request;
            request.title = tr("Counting preview");
            request.label = explanation + QStringLiteral("\n\n")
                + tr("Horizontal counting line (% from top; downward is IN):");
            request.value = m_analyticsOptions[0];
            request.minimum = 10;
            request.maximum = 90;
            const std::optional<int> answer = Prompt::integer(this, request);
            if (!answer || !stillHere())
                return;
            m_analyticsOptions[0] = *answer;
            // The percentage becomes fractions of the picture: 40 gives a line at height 0.4 from
            // 0.05 to 0.95 across. It stays local, so m_countingLine remains unset and the next
            // contrast start asks again, with 40 as its proposal.
            line = QLineF(0.05, *answer / 100.0, 0.95, *answer / 100.0);
        } else {
            PromptRequest question;
            question.icon = QMessageBox::Question;
            question.title = tr("Start counting");
            question.text = explanation;
            question.textFormat = Qt::PlainText;
            question.buttons = QMessageBox::Yes | QMessageBox::Cancel;
            // Cancel is the default so that a careless Enter does not turn a busy picture into the
            // reference.
            question.defaultButton = QMessageBox::Cancel;
            if (Prompt::message(this, question) != QMessageBox::Yes || !stillHere())
                return;
        }
    }
    // The last check before the session's members change. No prompt follows, so the session is set
    // up either completely or not at all.
    if (!stillHere())
        return;

    // The run works from these copies. Later changes to the options or the area therefore do not
    // alter how a running session is shown or a finished one exported.
    m_aiCounting = ai;
    m_countingRate = int(fps);
    m_analyticsOptions[1] = int(fps);
    m_activeCountingLine = line;
    m_activeCountingZone = hasArea(zone) ? zone : QRectF(0, 0, 0, 0);
    // An existing zone decides the mode: the run is mode 1 even if the option says 0. Without one,
    // AI follows the option and the contrast preview is always a line count.
    m_activeCountingMode = hasArea(zone) ? 1 : (ai ? m_analyticsOptions[2] : 0);
    m_activeClassLabel = label;
    m_activeClassPreview = preview;
    // A limit makes sense only where the run counts in a zone with AI; 0 means no limit.
    m_activeOccupancyLimit = ai && m_activeCountingMode == 1 ? m_countingOccupancyLimit : 0;
    // Wall clock, for the dates in the report. The run itself is timed by the steady clock, and
    // the export adds that offset to this start.
    m_countingStartedMs = wallNowMs();
    // 0 says that the run has not been stopped, so an export takes the current time as its end.
    m_countingStopUs = 0;

    const QString lane = m_channelCaption.isEmpty() ? tr("Live channel") : m_channelCaption;
    const std::string laneName = lane.toUtf8().toStdString();
    const uint64_t nowUs = player_steady_us();
    if (hasArea(zone)) {
        // A rectangle with width and height becomes left, top, right, bottom: 0.2, 0.1, 0.5 wide
        // and 0.6 high gives 0.2, 0.1, 0.7, 0.7.
        const VextoraAnalytics::CountingZone z {zone.left(), zone.top(), zone.left() + zone.width(),
            zone.top() + zone.height()};
        // Each run gets a new object. Whoever still holds the previous one keeps it alive without
        // touching the new counts.
        m_countingPreview = std::make_shared<LiveCountingPreview>(nowUs, z, laneName, nullptr, loader, fps);
    } else {
        m_countingPreview = std::make_shared<LiveCountingPreview>(nowUs, VextoraAnalytics::Point {line.x1(), line.y1()},
            VextoraAnalytics::Point {line.x2(), line.y2()}, laneName, nullptr, loader, fps);
    }
    surface()->setCountingOverlay(ai ? tr("Loading AI model…") : tr("Waiting for reference…"), m_activeCountingLine,
        playerVideoSize(), m_renderMode == 0, {}, m_activeCountingZone, false);
    // Has to follow the creation of the preview, because arming the tap passes m_countingPreview
    // on to it.
    enableCountingTap(m_player, fps);
    // Above 10 frames a second the timer keeps pace with the analysis: 25 gives 40 ms. At 10 or
    // fewer it stays at 100 ms, so the overlay still notices stale counts promptly.
    m_countingTimer.start(fps >= 11 ? int(1000 / fps) : 100);
    log_ios_print(LL_INFO, "[VideoWidget] Counting started (%s, %u FPS).\r\n", ai ? "AI" : "contrast", fps);
}

// ---- the tick ----

void VideoWidget::updateCountingPreview()
{
    // This copy of the pointer keeps the preview alive for the whole tick, even if the member is
    // replaced.
    const std::shared_ptr<LiveCountingPreview> preview = m_countingPreview;
    if (!preview)
        return;
    VideoSubWidget* s = surface();
    if (preview->failed.load()) {
        QString reason;
        {
            // The lock is held just long enough to copy the text, not while stopping or drawing.
            std::lock_guard<std::mutex> lock(preview->mutex);
            reason = preview->capacityExceeded.load()
                ? tr("Tracking capacity exceeded. Limit the selected classes or adjust the camera view.")
                : VextoraAnalytics::analyticsMessageText(preview->failureText);
        }
        // Stopping clears the overlay, so it must come before the reason is shown; the other way
        // round, the message would be wiped at once.
        stopCountingPreviewAt(player_steady_us());
        log_ios_print(LL_ERROR, "[VideoWidget] Counting stopped: %s\r\n", reason.toUtf8().constData());
        s->setCountingOverlay(reason.isEmpty() ? tr("Counting preview stopped: analysis failed")
                                               : tr("AI counting stopped: %1").arg(reason),
            QLineF(0, 0, 0, 0), QSize(-1, -1), true, {}, QRectF(0, 0, 0, 0), false);
        return;
    }
    // A frame that waited while the last job ran.
    if (m_player)
        CountingHandover::handOver(m_player->countingTap(), preview, m_countingGeneration);

    // Counts, boxes and frame size below all come from this one copy, so a frame finished
    // meanwhile cannot mix its numbers in.
    const LiveCountingPreview::Snapshot snap = preview->copySnapshot();
    QString text;
    bool limit = false;
    QList<QRectF> boxes;
    // An unusable reference is reported first because only a restart helps. A valid snapshot gets
    // here only when the player is gone; without one, the model or the reference is still awaited.
    if (!m_player || !snap.valid || snap.referenceInvalid) {
        if (snap.referenceInvalid)
            text = tr("Counting preview: restart with an empty view");
        else if (snap.valid)
            text = tr("Counting paused: no analyzed video");
        else
            text = m_aiCounting ? tr("Loading AI model…") : tr("Waiting for reference…");
    } else {
        const uint64_t f = std::clamp<uint64_t>(m_countingRate <= 0 ? 1 : uint64_t(m_countingRate), 1, 30);
        // Counts are shown for two and a half frame intervals, but for at least 600 ms. At 2
        // frames a second that is 1250 ms; at 10 it would be 250, so the 600 apply.
        const uint64_t maxAgeUs = std::max<uint64_t>(2500 / f, 600) * 1000;
        const uint64_t now = player_steady_us();
        // Counts from another generation belong to an earlier stream or run. The order of the two
        // times is tested before subtracting, since an unsigned difference would wrap to a huge
        // age when the snapshot is newer than now.
        if (snap.generation != m_countingGeneration || (now > snap.timestampUs && now - snap.timestampUs > maxAgeUs)) {
            text = tr("Counting paused: no analyzed video");
        } else {
            const QString in = QString::number(snap.in);
            const QString out = QString::number(snap.out);
            if (snap.inside && m_activeOccupancyLimit > 0) {
                text = tr("INSIDE %1 / %2  ·  IN %3  ·  OUT %4")
                           .arg(QString::number(*snap.inside), QString::number(m_activeOccupancyLimit), in, out);
                // Reaching the limit is enough: 10 inside with a limit of 10 already raises it.
                limit = *snap.inside >= m_activeOccupancyLimit;
            } else if (snap.inside) {
                text = tr("IN %1  ·  OUT %2  ·  INSIDE %3").arg(in, out, QString::number(*snap.inside));
            } else if (m_aiCounting && m_activeCountingMode == 2) {
                // Mode 2 uses the same two counters under other names: in is forward, out is
                // reverse.
                text = tr("Forward %1  ·  Reverse %2").arg(in, out);
            } else {
                text = tr("IN %1  ·  OUT %2").arg(in, out);
            }
            if (m_aiCounting) {
                // Added before the AI frame is put round the text, so the line reads "AI · Limit
                // reached · INSIDE 10 / 10 …" and ends with the class label.
                if (limit)
                    text = tr("Limit reached · %1").arg(text);
                const QString label =
                    m_activeClassPreview ? tr("%1 (preview)").arg(m_activeClassLabel) : m_activeClassLabel;
                text = tr("AI · %1 · %2").arg(text, label);
            }
            if (m_showBoxes) {
                // The reported count is capped at the room in the container, so the loop cannot
                // read past its end.
                const size_t n = std::min<size_t>(snap.boxCount, snap.boxes.size());
                for (size_t i = 0; i < n; ++i) {
                    const auto& b = snap.boxes[i];
                    boxes << QRectF(b.left, b.top, b.right - b.left, b.bottom - b.top);
                }
            }
        }
    }
    // The analysed frame's size is preferred, and the player's stands in until a snapshot is
    // valid. With neither, the size stays invalid.
    QSize size(-1, -1);
    if (snap.valid)
        size = QSize(snap.frameWidth, snap.frameHeight);
    else if (m_player)
        size = playerVideoSize();
    s->setCountingOverlay(text, m_activeCountingLine, size, m_renderMode == 0, boxes, m_activeCountingZone, limit);
}

// ---- stopping ----

void VideoWidget::clearCountingOverlay()
{
    surface()->setCountingOverlay(QString(), QLineF(0, 0, 0, 0), QSize(-1, -1), true, {}, QRectF(0, 0, 0, 0), false);
}

void VideoWidget::stopCountingPreviewAt(unsigned long long steadyMicroseconds)
{
    // A second stop does nothing, so the end time recorded by the first one stands.
    if (!m_countingTimer.isActive())
        return;
    m_countingTimer.stop();
    m_countingStopUs = steadyMicroseconds;
    // The tap is shut before the preview is told to stop, so that no further frame is handed to a
    // preview that is ending.
    disableCountingTap(m_player);
    if (m_countingPreview)
        m_countingPreview->stop();
    clearCountingOverlay();
    log_ios_print(LL_INFO, "[VideoWidget] Counting stopped.\r\n");
}

void VideoWidget::stopCountingPreview()
{
    stopCountingPreviewAt(player_steady_us());
}

// ---- the export ----

void VideoWidget::exportCountingPreview(bool stopAfterSave)
{
    const std::shared_ptr<LiveCountingPreview> preview = m_countingPreview;
    if (!preview)
        return;
    // The file dialog may stay open for long. If another run has replaced the preview by then, the
    // chosen name was meant for other counts and nothing is written.
    QPointer<VideoWidget> guard(this);
    FileRequest request;
    request.kind = FileRequest::Save;
    request.files = FileKind::Export;
    request.caption = tr("Export counting preview");
    request.directory = QStringLiteral("vextora-counts-%1.csv")
                            .arg(QDateTime::fromMSecsSinceEpoch(wallNowMs()).toString(QStringLiteral("yyyyMMdd-hhmmss")));
    request.filter = tr("CSV files (*.csv)");
    const QString path = Prompt::fileName(this, request);
    if (!guard || path.isEmpty() || m_countingPreview != preview)
        return;
    writeCountingCsv(path, stopAfterSave);
}

// The counts of the last finished frame: a frame still under analysis is not waited
// for (its crossings go to the next export). A save that stops freezes the published
// counts before reading them, so that frame adds nothing to later exports either; a
// failed save lets them follow the run again.
bool VideoWidget::writeCountingCsv(const QString& path, bool stopAfterSave)
{
    const std::shared_ptr<LiveCountingPreview> preview = m_countingPreview;
    // A stopped run keeps its stop time however late it is exported; a running one ends now. The
    // report takes milliseconds, so 2500000 microseconds are passed as 2500.
    const unsigned long long endUs = m_countingStopUs != 0 ? m_countingStopUs : player_steady_us();
    if (stopAfterSave)
        preview->reportFrozen.store(true, std::memory_order_release);
    const std::optional<VextoraAnalytics::CountingReport> report = preview->finishedReport(endUs / 1000);
    if (!report) {
        // Having no report counts as a failed save too, so the freeze is lifted here as well.
        preview->reportFrozen.store(false, std::memory_order_release);
        return false;
    }
    std::string csv;
    if (m_aiCounting) {
        VextoraAnalytics::CountingReportContext context;
        context.objectClass = m_activeClassLabel.toUtf8().toStdString();
        context.mode = m_activeCountingMode == 1 ? "zone" : m_activeCountingMode == 2 ? "conveyor" : "line";
        context.startedAtUtc = isoUtc(m_countingStartedMs).toStdString();
        // Derived from the start and the measured offset, so a change of the system clock during
        // the run does not bend the duration. An offset of 90000 gives an end 90 seconds after the
        // start.
        context.endedAtUtc = isoUtc(m_countingStartedMs + int64_t(report->endOffsetMs)).toStdString();
        context.occupancyLimit = m_activeOccupancyLimit;
        context.previewClass = m_activeClassPreview;
        context.analysisFpsLimit = uint32_t(std::max(0, m_countingRate));
        csv = VextoraAnalytics::countingReportCsv(*report, context);
    } else {
        csv = VextoraAnalytics::countingReportCsv(*report);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit. If opening or
    // writing falls short, commit is not reached and an existing file of that name stays as it
    // was.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(csv.data(), qint64(csv.size())) == qint64(csv.size())
        && file.commit();
    if (!written) {
        file.cancelWriting();
        preview->reportFrozen.store(false, std::memory_order_release);
        log_ios_print(LL_ERROR, "[VideoWidget] Could not write the counting CSV.\r\n");
        PromptRequest box;
        box.icon = QMessageBox::Warning;
        box.title = tr("Counting preview");
        box.text = tr("Could not write the CSV file.");
        box.textFormat = Qt::PlainText;
        Prompt::message(this, box);
        return false;
    }
    // Only a completed save stops the run; after a failed one it goes on counting. The stop is
    // given the report's end time, not the moment after writing, so a later export ends at the
    // same point.
    if (stopAfterSave)
        stopCountingPreviewAt(endUs);
    return true;
}
