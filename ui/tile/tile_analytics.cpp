// Counting on the tile's live picture and the face-masked snapshot.
//
// Counting: the user interface thread only claims the preview, moves the tap's
// newest sample into a pool job and copies the snapshot; analysis and fitting to the
// network run on the pool. An export needs no claim: it writes the counts the last
// finished frame published with the overlay's snapshot, so it never waits for a
// frame being analysed.
//
// The face-masked snapshot waits for the next decoded frame through the player's
// face tap, masks it on the face pool and shows it for review before it is saved.
// The live video and recordings are never changed.
#include "ui/tile/tile_analytics.h"

#include "ui/kit/prompt.h"
#include "ui/tile/analytics_pools.h"
#include "ui/tile/counting_handover.h"
#include "ui/tile/counting_model_choice.h"
#include "ui/tile/counting_options_dialog.h"
#include "ui/tile/face_snapshot_review.h"
#include "ui/tile/model_package_choice.h"
#include "ui/tile/video_sub_widget.h"

#include "analytics/analytics_text.h"
#include "analytics/counting_report_csv.h"
#include "analytics/face_snapshot.h"
#include "analytics/live_counting_preview.h"
#include "analytics/model_manifest.h"
#include "base/sys_log.h"
#include "media/player/video_player.h"
#include "media/player/video_player_taps.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QMenu>
#include <QPromise>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <mutex>

using VextoraAnalytics::FaceSnapshot;
using VextoraAnalytics::LiveCountingPreview;
using VextoraAnalytics::NativeModelManifest;

namespace {

// A cleared zone (0, 0, 0, 0) and one with a negative width or height both count as no zone.
bool hasArea(const QRectF& zone)
{
    return zone.width() > 0 && zone.height() > 0;
}

// Qt's fuzzy comparison, coordinate by coordinate.
bool lineIsNull(const QLineF& line)
{
    // The cleared line (0, 0, 0, 0) has equal ends, which is how "no line set" is stored.
    return line.p1() == line.p2();
}

// Returns a pointer into the manifest's own class list, or null for an unknown id. It holds only
// while that manifest lives and its list is unchanged, so callers copy the label out at once.
const VextoraAnalytics::NativeCountingClass* countingClass(const NativeModelManifest& manifest, uint32_t id)
{
    for (const auto& c : manifest.countingClasses) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// Milliseconds since the epoch as UTC text: 0 gives 1970-01-01T00:00:00.000Z.
QString isoUtc(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A message box of plain text over the tile.
void showBox(QWidget* tile, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    PromptRequest box;
    box.icon = icon;
    box.title = title;
    box.text = text;
    // Plain text keeps Qt from reading markup into a message that happens to contain angle
    // brackets.
    box.textFormat = Qt::PlainText;
    Prompt::message(tile, box);
}

// The object name stays the same in every language, so an action can be found by it when its text
// is translated.
QAction* addNamed(QMenu& menu, const QString& text, const char* objectName)
{
    QAction* action = menu.addAction(text);
    action->setObjectName(QLatin1String(objectName));
    return action;
}

} // namespace

// m_tile is a reference to the object m_tileView owns, so m_tileView has to be initialised first
// and must not be given another object while this one lives.
TileAnalytics::TileAnalytics(std::unique_ptr<Tile> tile, QObject* parent)
    : QObject(parent), m_tileView(std::move(tile)), m_tile(*m_tileView)
{
    // A starting value; startCountingPreview passes its own interval each time it starts the
    // timer.
    m_countingTimer.setInterval(100);
    m_countingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_countingTimer, &QTimer::timeout, this, &TileAnalytics::updateCountingPreview);
}

TileAnalytics::~TileAnalytics() = default;

// Without a player this is QSize(), which is -1 by -1. A caller that tests for a width or height
// below 1 therefore covers both a missing player and a video whose size is not known yet.
QSize TileAnalytics::playerVideoSize() const
{
    CVideoPlayer* player = m_tile.player();
    return player ? QSize(player->getVideoWidth(), player->getVideoHeight()) : QSize();
}

// ---- the area ----

void TileAnalytics::editCountingArea(bool zone, bool startAiAfterwards)
{
    const QSize size = playerVideoSize();
    if (!m_tile.player() || m_countingTimer.isActive() || size.width() < 1 || size.height() < 1)
        return;
    // Kept until the surface reports the drawn line or zone; startAiAfterCountingArea then reads
    // and clears it.
    m_startAfterPick = startAiAfterwards;
    m_tile.widget()->setFocus(Qt::OtherFocusReason);
    m_tile.surface()->beginCountingLineSelection(size, m_tile.keepAspect(), zone);
}

void TileAnalytics::onLineSelected(const QLineF& line)
{
    if (!m_tile.player() || m_countingTimer.isActive())
        return;
    // Line and zone exclude each other, so setting one clears the other. A zone left behind would
    // win in startCountingPreview, which looks at the zone first when it builds the preview.
    m_countingLine = line;
    m_countingZone = QRectF(0, 0, 0, 0);
    // Option 2 is the counting mode: 1 is a zone, 2 a conveyor, anything else a line. A conveyor
    // also counts on a line and is kept; a zone mode falls back to 0.
    if (m_analyticsOptions[2] != 2)
        m_analyticsOptions[2] = 0;
    m_tile.surface()->setCountingOverlay(QString(), line, playerVideoSize(), m_tile.keepAspect(), {}, QRectF(), false);
    startAiAfterCountingArea();
}

void TileAnalytics::onZoneSelected(const QRectF& zone)
{
    if (!m_tile.player() || m_countingTimer.isActive())
        return;
    m_countingLine = QLineF(0, 0, 0, 0);
    m_countingZone = zone;
    // A zone leaves one possible mode, so a line or conveyor choice is overwritten here.
    m_analyticsOptions[2] = 1;
    m_tile.surface()->setCountingOverlay(QString(), m_countingLine, playerVideoSize(), m_tile.keepAspect(), {}, zone,
        false);
    startAiAfterCountingArea();
}

void TileAnalytics::startAiAfterCountingArea()
{
    // The flag is taken and cleared in one go, so one request to start serves one selection and a
    // line drawn later from the menu does not start counting.
    const bool start = m_startAfterPick;
    m_startAfterPick = false;
    if (!start)
        return;
    // Both numbers are remembered because the start is put off to the next turn of the event loop,
    // after the surface's selection handler has returned. If the tile's video or the counting
    // generation has changed by then, the start is dropped.
    const uint64_t epoch = m_tile.generation();
    const uint64_t generation = m_countingGeneration;
    QTimer::singleShot(0, this, [this, epoch, generation] {
        if (epoch != m_tile.generation() || generation != m_countingGeneration)
            return;
        // The area may have been cleared in between. Going on without one would make
        // startCountingPreview open a new selection that nobody asked for.
        if (lineIsNull(m_countingLine) && !hasArea(m_countingZone))
            return;
        startCountingPreview(true);
    });
}

// ---- the package and the options ----

void TileAnalytics::chooseCountingModel()
{
    // The chooser may run a nested event loop in which this object is deleted, so no member is
    // touched afterwards until the guard has been tested.
    QPointer<TileAnalytics> guard(this);
    QSettings settings;
    if (!chooseNativeCountingModel(m_tile.widget(), settings) || !guard)
        return;
    // Class ids and the rate limit belong to one package. After a new choice they go back to the
    // package's own defaults: -1 for its classes, 0 for its rate. The occupancy limit does not
    // depend on the package and stays.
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
        // A remembered package that can be read is returned without a dialog. Otherwise the user
        // is asked, so callers must check their state again after this call.
        if (auto manifest = VextoraAnalytics::readPreferredNativeModel(settings))
            return manifest;
    }
    QSettings settings;
    return chooseNativeCountingModel(tile, settings);
}

} // namespace

// Asks for a package if none is remembered, then for the options, then starts. Each dialog may let
// events run, so the tile, its player and its generation are compared after both, and a change of
// any of them ends the call without storing anything.
void TileAnalytics::configureAiCounting()
{
    if (!m_tile.player() || m_countingTimer.isActive())
        return;
    const uint64_t epoch = m_tile.generation();
    QPointer<TileAnalytics> guard(this);
    QPointer<CVideoPlayer> player(m_tile.player());
    const std::optional<NativeModelManifest> manifest = countingPackage(m_tile.widget());
    // The guard is tested before the members: the later terms read m_tile through this object,
    // which may be gone.
    if (!manifest || !guard || !player || player.data() != m_tile.player() || epoch != m_tile.generation())
        return;
    CountingOptionsDialog::Choice current;
    current.mode = m_analyticsOptions[2];
    current.classId = m_analyticsOptions[3];
    current.fpsLimit = m_countingFpsLimit;
    current.occupancyLimit = m_countingOccupancyLimit;
    // The third argument tells the dialog whether the current class was chosen from this same
    // package; an id from another package could name a different class.
    CountingOptionsDialog dialog(*manifest, current, m_countingClassModel == manifest->manifestPath, m_tile.widget());
    const int result = Prompt::exec(dialog);
    if (result != QDialog::Accepted || !guard || !player || player.data() != m_tile.player() || epoch != m_tile.generation())
        return;
    const CountingOptionsDialog::Choice chosen = dialog.choice();
    m_analyticsOptions[2] = chosen.mode;
    m_analyticsOptions[3] = chosen.classId;
    // The path is stored with the class id, since startCountingPreview accepts the id and the rate
    // limit just for the package they were chosen from.
    m_countingClassModel = manifest->manifestPath;
    m_countingFpsLimit = chosen.fpsLimit;
    m_countingOccupancyLimit = chosen.occupancyLimit;
    startCountingPreview(true);
}

// ---- starting ----

void TileAnalytics::enableCountingTap(CVideoPlayer* player, uint32_t fps)
{
    // The interval, the stored sample and the arming change under one lock, so another thread that
    // takes the mutex sees them change together. m_countingPreview must already be set, because
    // arm receives it.
    auto& tap = player->countingTap();
    std::lock_guard<std::mutex> lock(tap.mutex);
    // Smallest distance between accepted frames in microseconds: 10 frames a second give 100000,
    // 45 is capped at 30 and gives 33333, and 0 keeps the interval the tap already has.
    const uint64_t interval = fps == 0 ? tap.minIntervalUs : 1000000ull / std::min<uint32_t>(fps, 30);
    // A tap that is already on at this interval keeps its stored sample and its last accepted
    // time; a reset would throw away a waiting frame.
    if (!tap.enabled.load() || interval != tap.minIntervalUs) {
        tap.minIntervalUs = interval;
        tap.enabled.store(true);
        tap.pending = VextoraAnalytics::VideoSample();
        tap.lastAcceptedUs.reset();
    }
    // The decode thread hands each stored frame on itself, whatever this thread does.
    CountingHandover::arm(tap, m_countingPreview, m_countingGeneration);
}

void TileAnalytics::disableCountingTap(CVideoPlayer* player)
{
    // stopCountingPreviewAt passes the tile's player unchecked, and it may be null during a
    // reconnect.
    if (!player)
        return;
    auto& tap = player->countingTap();
    std::lock_guard<std::mutex> lock(tap.mutex);
    // Disarmed whether or not the tap was enabled, and under the same lock that enableCountingTap
    // arms it with.
    CountingHandover::disarm(tap);
    if (tap.enabled.load()) {
        tap.enabled.store(false);
        // The stored frame is dropped so that none of this run is left for the next one.
        tap.pending = VextoraAnalytics::VideoSample();
        tap.lastAcceptedUs.reset();
    }
}

// Works out area, rate, label and model loader in local variables, because the dialogs on the way
// can be cancelled or outlive the tile's video. The running values are replaced after the last
// check, so a cancelled start leaves the previous run's counts in m_countingPreview, where they
// can still be exported.
void TileAnalytics::startCountingPreview(bool ai)
{
    if (!m_tile.player() || m_countingTimer.isActive())
        return;
    const uint64_t epoch = m_tile.generation();
    QPointer<TileAnalytics> guard(this);
    QPointer<CVideoPlayer> player(m_tile.player());
    auto stillHere = [&] {
        // The guard comes first because the other terms read members of this object. An active
        // timer means that another start got in while a dialog was open.
        return guard && player && player.data() == m_tile.player() && !m_countingTimer.isActive() && epoch == m_tile.generation();
    };

    QLineF line = m_countingLine;
    QRectF zone = m_countingZone;
    uint32_t fps = 10;
    QString label;
    bool preview = false;
    LiveCountingPreview::ModelLoader loader;

    if (ai) {
        const QSize size = playerVideoSize();
        if (size.width() < 1 || size.height() < 1)
            return;
        const bool zoneMode = m_analyticsOptions[2] == 1;
        // A zone mode needs a zone and the other modes need a line. When it is missing, the
        // surface is asked for one and this call ends; onLineSelected or onZoneSelected then leads
        // back here through startAiAfterCountingArea.
        if (zoneMode ? !hasArea(m_countingZone) : lineIsNull(m_countingLine)) {
            m_startAfterPick = true;
            m_tile.widget()->setFocus(Qt::OtherFocusReason);
            m_tile.surface()->beginCountingLineSelection(size, m_tile.keepAspect(), zoneMode);
            return;
        }
        std::optional<NativeModelManifest> manifest = countingPackage(m_tile.widget());
        if (!manifest || !stillHere())
            return;
        // The stored class id and rate limit hold for the package at m_countingClassModel. Another
        // package may use the same number for something else.
        const bool samePackage = m_countingClassModel == manifest->manifestPath;
        const int classId = m_analyticsOptions[3];
        if (classId >= 0) {
            // An id from another package, or one this package no longer lists, stops the start
            // with a message instead of counting the wrong class.
            const auto* chosen = samePackage ? countingClass(*manifest, uint32_t(classId)) : nullptr;
            if (!chosen) {
                showBox(m_tile.widget(), QMessageBox::Information, tr("AI Analytics"),
                    tr("The model or class has changed. Choose what to count again in AI counting options."));
                return;
            }
            // Narrows the local copy to the chosen class before CountingModelLoader::make receives
            // it; the remembered package is not changed.
            manifest->classIds = {uint32_t(classId)};
            label = chosen->label;
            preview = chosen->preview;
        } else if (manifest->classIds.size() == 1) {
            // With a single class the label can be exact: its name in the class list, else
            // "People" when it is the person class. Several classes, or one without a name, are
            // shown as the model's default.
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
        // The operator's limit applies when it is set and was chosen for this package. With a
        // limit of 5 and a package rate of 10, the same package runs at 5 and a different one at
        // 10.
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
            const std::optional<int> answer = Prompt::integer(m_tile.widget(), request);
            if (!answer || !stillHere())
                return;
            m_analyticsOptions[0] = *answer;
            // Coordinates are fractions of the picture: an answer of 50 gives a line from (0.05,
            // 0.5) to (0.95, 0.5). The line is not stored in m_countingLine, so the next start
            // asks again and offers the last answer.
            line = QLineF(0.05, *answer / 100.0, 0.95, *answer / 100.0);
        } else {
            PromptRequest question;
            question.icon = QMessageBox::Question;
            question.title = tr("Start counting");
            question.text = explanation;
            question.textFormat = Qt::PlainText;
            question.buttons = QMessageBox::Yes | QMessageBox::Cancel;
            // Pressing Enter must not start the run, as the frame at that moment becomes the
            // reference.
            question.defaultButton = QMessageBox::Cancel;
            if (Prompt::message(m_tile.widget(), question) != QMessageBox::Yes || !stillHere())
                return;
        }
    }
    if (!stillHere())
        return;

    // From here the run gets its own copies of line, zone, mode, label and limit. The overlay and
    // the CSV read these, so options changed after a stop do not alter what an export says about
    // the finished run.
    m_aiCounting = ai;
    m_countingRate = int(fps);
    m_analyticsOptions[1] = int(fps);
    m_activeCountingLine = line;
    m_activeCountingZone = hasArea(zone) ? zone : QRectF(0, 0, 0, 0);
    // A zone gives mode 1 whoever asked for it. On a line, AI keeps the chosen mode, while the
    // contrast preview uses 0 even if the option still says conveyor.
    m_activeCountingMode = hasArea(zone) ? 1 : (ai ? m_analyticsOptions[2] : 0);
    m_activeClassLabel = label;
    m_activeClassPreview = preview;
    // The limit means something only where objects inside a zone are counted by AI; 0 stands for
    // no limit.
    m_activeOccupancyLimit = ai && m_activeCountingMode == 1 ? m_countingOccupancyLimit : 0;
    // The wall clock dates the CSV, while the steady clock below measures the run, so a clock
    // change during the run does not distort its length.
    m_countingStartedMs = m_tile.wallNowMs();
    // Zero means "not stopped yet"; writeCountingCsv then takes the present moment as the end.
    m_countingStopUs = 0;

    const QString lane = m_tile.caption().isEmpty() ? tr("Live channel") : m_tile.caption();
    const std::string laneName = lane.toUtf8().toStdString();
    const uint64_t nowUs = player_steady_us();
    // Each start makes a new preview object. The previous run's counts can no longer be exported
    // from here on, and exportCountingPreview sees by the changed pointer that another run began
    // while its dialog was open.
    if (hasArea(zone)) {
        // QRectF holds a corner and a size, CountingZone two corners: left 0.2, top 0.3, width
        // 0.5, height 0.4 become 0.2, 0.3, 0.7, 0.7.
        const VextoraAnalytics::CountingZone z {zone.left(), zone.top(), zone.left() + zone.width(),
            zone.top() + zone.height()};
        m_countingPreview = std::make_shared<LiveCountingPreview>(nowUs, z, laneName, nullptr, loader, fps);
    } else {
        m_countingPreview = std::make_shared<LiveCountingPreview>(nowUs, VextoraAnalytics::Point {line.x1(), line.y1()},
            VextoraAnalytics::Point {line.x2(), line.y2()}, laneName, nullptr, loader, fps);
    }
    m_tile.surface()->setCountingOverlay(ai ? tr("Loading AI model…") : tr("Waiting for reference…"), m_activeCountingLine,
        playerVideoSize(), m_tile.keepAspect(), {}, m_activeCountingZone, false);
    // The tap comes on after the preview exists, because arming hands that object over.
    enableCountingTap(m_tile.player(), fps);
    // The overlay is refreshed once per analysed frame, but at least ten times a second: 25 frames
    // a second give 40 ms, 10 or fewer give 100 ms.
    m_countingTimer.start(fps >= 11 ? int(1000 / fps) : 100);
    log_ios_print(LL_INFO, "[VideoWidget] Counting started (%s, %u FPS).\r\n", ai ? "AI" : "contrast", fps);
}

// ---- the tick ----

void TileAnalytics::updateCountingPreview()
{
    // A local reference keeps this run's object alive for the whole tick, whatever happens to the
    // member.
    const std::shared_ptr<LiveCountingPreview> preview = m_countingPreview;
    if (!preview)
        return;
    VideoSubWidget* s = m_tile.surface();
    if (preview->failed.load()) {
        QString reason;
        {
            // The failure text is read under the preview's mutex and copied into a QString, so the
            // lock is released before the stop below.
            std::lock_guard<std::mutex> lock(preview->mutex);
            reason = preview->capacityExceeded.load()
                ? tr("Tracking capacity exceeded. Limit the selected classes or adjust the camera view.")
                : VextoraAnalytics::analyticsMessageText(preview->failureText);
        }
        stopCountingPreviewAt(player_steady_us());
        log_ios_print(LL_ERROR, "[VideoWidget] Counting stopped: %s\r\n", reason.toUtf8().constData());
        // Set after the stop, which clears the overlay; in the other order the operator would not
        // see the reason. Line and zone are empty, so the message stands alone.
        s->setCountingOverlay(reason.isEmpty() ? tr("Counting preview stopped: analysis failed")
                                               : tr("AI counting stopped: %1").arg(reason),
            QLineF(0, 0, 0, 0), QSize(-1, -1), true, {}, QRectF(0, 0, 0, 0), false);
        return;
    }
    // A frame that waited while the last job ran.
    if (m_tile.player())
        CountingHandover::handOver(m_tile.player()->countingTap(), preview, m_countingGeneration);

    const LiveCountingPreview::Snapshot snap = preview->copySnapshot();
    QString text;
    bool limit = false;
    QList<QRectF> boxes;
    if (!m_tile.player() || !snap.valid || snap.referenceInvalid) {
        // An unusable reference is named first, since waiting does not cure it. A valid snapshot
        // here means that counts exist but the tile has no player; without one the run is still
        // waiting for its first result.
        if (snap.referenceInvalid)
            text = tr("Counting preview: restart with an empty view");
        else if (snap.valid)
            text = tr("Counting paused: no analyzed video");
        else
            text = m_aiCounting ? tr("Loading AI model…") : tr("Waiting for reference…");
    } else {
        const uint64_t f = std::clamp<uint64_t>(m_countingRate <= 0 ? 1 : uint64_t(m_countingRate), 1, 30);
        // A result may be two and a half analysis intervals old, but at least 600 ms: 2 frames a
        // second allow 1250 ms, while 10 would give 250 and are raised to 600.
        const uint64_t maxAgeUs = std::max<uint64_t>(2500 / f, 600) * 1000;
        const uint64_t now = player_steady_us();
        // A snapshot from before a reconnect has an older generation and shows as paused until the
        // new stream has been analysed. The comparison with now comes before the subtraction, as a
        // timestamp slightly ahead would wrap to a huge unsigned age.
        if (snap.generation != m_countingGeneration || (now > snap.timestampUs && now - snap.timestampUs > maxAgeUs)) {
            text = tr("Counting paused: no analyzed video");
        } else {
            const QString in = QString::number(snap.in);
            const QString out = QString::number(snap.out);
            if (snap.inside && m_activeOccupancyLimit > 0) {
                text = tr("INSIDE %1 / %2  ·  IN %3  ·  OUT %4")
                           .arg(QString::number(*snap.inside), QString::number(m_activeOccupancyLimit), in, out);
                // The limit is reached at equality: 10 inside with a limit of 10 already raises
                // the flag that goes to the overlay.
                limit = *snap.inside >= m_activeOccupancyLimit;
            } else if (snap.inside) {
                text = tr("IN %1  ·  OUT %2  ·  INSIDE %3").arg(in, out, QString::number(*snap.inside));
            } else if (m_aiCounting && m_activeCountingMode == 2) {
                // A conveyor shows the same two counters under other names: in is Forward, out is
                // Reverse.
                text = tr("Forward %1  ·  Reverse %2").arg(in, out);
            } else {
                text = tr("IN %1  ·  OUT %2").arg(in, out);
            }
            if (m_aiCounting) {
                if (limit)
                    text = tr("Limit reached · %1").arg(text);
                const QString label =
                    m_activeClassPreview ? tr("%1 (preview)").arg(m_activeClassLabel) : m_activeClassLabel;
                // The form of arg with two arguments fills both places in one pass, so a "%2"
                // inside the first text is not taken for a placeholder.
                text = tr("AI · %1 · %2").arg(text, label);
            }
            if (m_showBoxes) {
                // boxCount is capped by the container's size, so the loop cannot read past its
                // end.
                const size_t n = std::min<size_t>(snap.boxCount, snap.boxes.size());
                for (size_t i = 0; i < n; ++i) {
                    const auto& b = snap.boxes[i];
                    // Boxes arrive as four edges, whereas QRectF wants a corner with width and
                    // height.
                    boxes << QRectF(b.left, b.top, b.right - b.left, b.bottom - b.top);
                }
            }
        }
    }
    // The analysed frame's size is preferred to the player's, because the boxes were measured in
    // that frame. It also serves while there is no player; with neither, the size stays at -1.
    QSize size(-1, -1);
    if (snap.valid)
        size = QSize(snap.frameWidth, snap.frameHeight);
    else if (m_tile.player())
        size = playerVideoSize();
    s->setCountingOverlay(text, m_activeCountingLine, size, m_tile.keepAspect(), boxes, m_activeCountingZone, limit);
}

// ---- stopping ----

void TileAnalytics::clearCountingOverlay()
{
    m_tile.surface()->setCountingOverlay(QString(), QLineF(0, 0, 0, 0), QSize(-1, -1), true, {}, QRectF(0, 0, 0, 0), false);
}

// An active timer is the mark of a running count, so a second stop does nothing and the first stop
// time stays. The preview object is kept so that its counts can be exported until the next start
// replaces it.
void TileAnalytics::stopCountingPreviewAt(unsigned long long steadyMicroseconds)
{
    if (!m_countingTimer.isActive())
        return;
    m_countingTimer.stop();
    m_countingStopUs = steadyMicroseconds;
    // The supply of frames is cut before the preview is told to stop, so the tap is no longer
    // armed with it by then.
    disableCountingTap(m_tile.player());
    if (m_countingPreview)
        m_countingPreview->stop();
    clearCountingOverlay();
    log_ios_print(LL_INFO, "[VideoWidget] Counting stopped.\r\n");
}

void TileAnalytics::stopCountingPreview()
{
    stopCountingPreviewAt(player_steady_us());
}

// ---- the export ----

void TileAnalytics::exportCountingPreview(bool stopAfterSave)
{
    const std::shared_ptr<LiveCountingPreview> preview = m_countingPreview;
    if (!preview)
        return;
    QPointer<TileAnalytics> guard(this);
    FileRequest request;
    request.kind = FileRequest::Save;
    request.files = FileKind::Export;
    request.caption = tr("Export counting preview");
    request.directory = QStringLiteral("vextora-counts-%1.csv")
                            .arg(QDateTime::fromMSecsSinceEpoch(m_tile.wallNowMs()).toString(QStringLiteral("yyyyMMdd-hhmmss")));
    request.filter = tr("CSV files (*.csv)");
    const QString path = Prompt::fileName(m_tile.widget(), request);
    // The dialog lets events run. A count that was merely stopped meanwhile is still the same
    // object and is written; after a new start the pointer differs and nothing is, since the file
    // was asked for the earlier run.
    if (!guard || path.isEmpty() || m_countingPreview != preview)
        return;
    writeCountingCsv(path, stopAfterSave);
}

// The counts of the last finished frame: a frame still under analysis is not waited
// for (its crossings go to the next export). A save that stops freezes the published
// counts before reading them, so that frame adds nothing to later exports either; a
// failed save lets them follow the run again.
bool TileAnalytics::writeCountingCsv(const QString& path, bool stopAfterSave)
{
    const std::shared_ptr<LiveCountingPreview> preview = m_countingPreview;
    // A stopped run ends at its stop time however late it is exported; a running one ends now.
    // finishedReport takes milliseconds, hence the division by 1000 below.
    const unsigned long long endUs = m_countingStopUs != 0 ? m_countingStopUs : player_steady_us();
    if (stopAfterSave)
        preview->reportFrozen.store(true, std::memory_order_release);
    const std::optional<VextoraAnalytics::CountingReport> report = preview->finishedReport(endUs / 1000);
    if (!report) {
        preview->reportFrozen.store(false, std::memory_order_release);
        return false;
    }
    std::string csv;
    // Only an AI run has a class, a mode and an occupancy limit to describe; the contrast preview
    // writes its report without a context.
    if (m_aiCounting) {
        VextoraAnalytics::CountingReportContext context;
        context.objectClass = m_activeClassLabel.toUtf8().toStdString();
        context.mode = m_activeCountingMode == 1 ? "zone" : m_activeCountingMode == 2 ? "conveyor" : "line";
        context.startedAtUtc = isoUtc(m_countingStartedMs).toStdString();
        // The end is the wall-clock start plus the report's own offset, not a second reading of
        // the wall clock.
        context.endedAtUtc = isoUtc(m_countingStartedMs + int64_t(report->endOffsetMs)).toStdString();
        context.occupancyLimit = m_activeOccupancyLimit;
        context.previewClass = m_activeClassPreview;
        context.analysisFpsLimit = uint32_t(std::max(0, m_countingRate));
        csv = VextoraAnalytics::countingReportCsv(*report, context);
    } else {
        csv = VextoraAnalytics::countingReportCsv(*report);
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an existing file at this path as it was.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(csv.data(), qint64(csv.size())) == qint64(csv.size())
        && file.commit();
    if (!written) {
        file.cancelWriting();
        preview->reportFrozen.store(false, std::memory_order_release);
        log_ios_print(LL_ERROR, "[VideoWidget] Could not write the counting CSV.\r\n");
        showBox(m_tile.widget(), QMessageBox::Warning, tr("Counting preview"), tr("Could not write the CSV file."));
        return false;
    }
    // Counting stops once the file is in place, so a failed save does not end the run. The stop
    // gets the same time as the report, and a later export ends at the same moment.
    if (stopAfterSave)
        stopCountingPreviewAt(endUs);
    return true;
}

// ---- the tile's player and video ----

void TileAnalytics::playerClosing()
{
    m_tile.surface()->cancelCountingLineSelection(true);
    if (m_countingTimer.isActive()) {
        // Raising the generation marks results of the old stream as stale. The timer keeps
        // running, so the run itself survives and rearmForNewPlayer can go on with it; the tile
        // must still have its old player here for the tap to be turned off.
        ++m_countingGeneration;
        disableCountingTap(m_tile.player());
    }
}

void TileAnalytics::videoClosed()
{
    VideoSubWidget* s = m_tile.surface();
    s->cancelCountingLineSelection(true);
    // The area was drawn on this video's picture and would mean nothing on the next one, so it is
    // dropped with the mode and the class. m_countingPreview stays, and the menu still offers its
    // export.
    m_countingLine = QLineF(0, 0, 0, 0);
    m_countingZone = QRectF(0, 0, 0, 0);
    m_analyticsOptions[2] = 0;
    m_analyticsOptions[3] = -1;
    stopCountingPreviewAt(player_steady_us());
    // Needed even after the stop, which returns early when no count is running and would then
    // leave a drawn line or zone on the surface.
    s->setCountingOverlay(QString(), QLineF(0, 0, 0, 0), QSize(-1, -1), true, {}, QRectF(0, 0, 0, 0), false);
}

void TileAnalytics::rearmForNewPlayer(CVideoPlayer* player)
{
    // Counting goes on across a reconnect: the new player's tap is on before its
    // first frame, and its frames carry the new stream generation.
    if (m_countingTimer.isActive())
        enableCountingTap(player, uint32_t(std::max(0, m_countingRate)));
    // A snapshot request that is still waiting for a frame goes on with the new player, whose face
    // tap has to be turned on for it.
    if (m_facePolling)
        player->setFaceSnapshotPending(true);
}

// ---- the menu ----

void TileAnalytics::addMenu(QMenu& menu)
{
    // The submenu has three forms: a running count offers stopping, boxes and export; a tile
    // without a player offers the export alone; otherwise starting, options and the area are
    // offered. The first two return early, so entries added further down do not appear in them.
    QMenu* sub = menu.addMenu(tr("AI Analytics"));
    sub->setObjectName(QStringLiteral("countingPreviewMenu"));
    const QSize size = playerVideoSize();
    const bool usable = size.width() >= 1 && size.height() >= 1;
    if (m_tile.player() && usable) {
        QAction* face = addNamed(*sub, tr("Face-masked snapshot…"), "faceMaskedSnapshot");
        face->setEnabled(!m_faceSnapshotBusy);
        connect(face, &QAction::triggered, this, &TileAnalytics::requestFaceSnapshot);
        sub->addSeparator();
    }
    if (m_countingTimer.isActive()) {
        connect(addNamed(*sub, tr("Stop counting"), "countingPreviewStop"), &QAction::triggered, this,
            &TileAnalytics::stopCountingPreview);
        if (m_aiCounting)
            connect(addNamed(*sub, tr("Save CSV and stop…"), "countingAiSaveAndStop"), &QAction::triggered, this,
                [this] { exportCountingPreview(true); });
        QAction* boxes = addNamed(*sub, tr("Show detection boxes"), "countingPreviewBoxes");
        boxes->setCheckable(true);
        boxes->setChecked(m_showBoxes);
        connect(boxes, &QAction::toggled, this, [this](bool on) {
            m_showBoxes = on;
            // Redraws at once instead of leaving the boxes as they are until the next tick.
            updateCountingPreview();
        });
        addCountingExport(*sub);
        return;
    }
    if (!m_tile.player()) {
        addCountingExport(*sub);
        return;
    }
    QAction* start = addNamed(*sub, tr("Start counting"), "countingAiStart");
    start->setEnabled(usable);
    connect(start, &QAction::triggered, this, [this] { startCountingPreview(true); });
    QAction* options = addNamed(*sub, tr("Counting options…"), "countingAiOptions");
    options->setEnabled(usable);
    connect(options, &QAction::triggered, this, &TileAnalytics::configureAiCounting);
    sub->addSeparator();
    QAction* line = addNamed(*sub, tr("Draw counting line…"), "countingPreviewDrawLine");
    line->setEnabled(usable);
    connect(line, &QAction::triggered, this, [this] { editCountingArea(false, false); });
    QAction* zone = addNamed(*sub, tr("Draw counting zone…"), "countingPreviewDrawZone");
    zone->setEnabled(usable);
    connect(zone, &QAction::triggered, this, [this] { editCountingArea(true, false); });
    // QPointF compares with Qt's fuzzy comparison of doubles.
    const bool lineSet = m_countingLine.p1() != m_countingLine.p2();
    if (usable && lineSet) {
        connect(addNamed(*sub, tr("Reverse line direction"), "countingAiReverseLine"), &QAction::triggered, this,
            [this] {
                // Tested again when the entry is chosen, because the player may have gone or
                // counting may have begun while the menu was open.
                if (!m_tile.player() || m_countingTimer.isActive())
                    return;
                // Swapping the ends turns the line round, so IN and OUT change places: (0.05, 0.5)
                // to (0.95, 0.5) becomes (0.95, 0.5) to (0.05, 0.5).
                m_countingLine = QLineF(m_countingLine.p2(), m_countingLine.p1());
                m_tile.surface()->setCountingOverlay(QString(), m_countingLine, playerVideoSize(),
                    m_tile.keepAspect(), {}, QRectF(), false);
            });
    }
    if (lineSet || (m_countingZone.width() > 0 && m_countingZone.height() > 0)) {
        connect(addNamed(*sub, tr("Clear counting area"), "countingPreviewClearArea"), &QAction::triggered, this,
            [this] {
                // Back to line mode, since a zone mode without a zone would ask for a zone at the
                // next start.
                m_analyticsOptions[2] = 0;
                m_countingLine = QLineF(0, 0, 0, 0);
                m_countingZone = QRectF(0, 0, 0, 0);
                m_tile.surface()->setCountingOverlay(QString(), QLineF(0, 0, 0, 0), QSize(-1, -1), true, {},
                    QRectF(0, 0, 0, 0), false);
            });
    }
    sub->addSeparator();
    connect(addNamed(*sub, tr("Choose AI model…"), "countingAiModel"), &QAction::triggered, this,
        &TileAnalytics::chooseCountingModel);
    connect(addNamed(*sub, tr("Start contrast preview…"), "countingPreviewStart"), &QAction::triggered, this,
        [this] { startCountingPreview(false); });
    addCountingExport(*sub);
}

void TileAnalytics::addCountingExport(QMenu& sub)
{
    // Offered once a run has been started, and also after it has stopped, because the preview
    // object is kept.
    if (m_countingPreview)
        connect(sub.addAction(tr("Export CSV…")), &QAction::triggered, this, [this] { exportCountingPreview(false); });
}

// ---- the face-masked snapshot ----

namespace {

// One snapshot is computed in the whole process at a time: a request that finds a
// job queued or running on the face pool is refused instead of waiting behind it.
std::atomic<bool> g_faceJobInFlight{false};

void showFaceSnapshotBox(QWidget* tile, QMessageBox::Icon icon, const QString& text)
{
    showBox(tile, icon, TileAnalytics::tr("Face-masked snapshot"), text);
}

} // namespace

// Finds a face model, asking for one if the remembered path gives none, then turns on the player's
// face tap and starts a timer that polls for a frame. pollFaceSnapshot takes over from there and
// finishFaceSnapshot shows the result.
void TileAnalytics::requestFaceSnapshot()
{
    const QSize size = playerVideoSize();
    if (!m_tile.player() || size.width() < 1 || size.height() < 1 || m_faceSnapshotBusy)
        return;
    const QPointer<TileAnalytics> tile(this);
    const QPointer<CVideoPlayer> player(m_tile.player());
    const uint64_t epoch = m_tile.generation();

    QSettings settings;
    std::optional<NativeModelManifest> manifest =
        VextoraAnalytics::readFaceModel(settings.value(QLatin1String(VextoraAnalytics::kFaceSnapshotModelKey)).toString());
    if (!manifest) {
        if (!ModelPackageChoice::explain(m_tile.widget(), ModelPackageKind::Face) || !tile)
            return;
        FileRequest request;
        request.kind = FileRequest::Open;
        request.files = FileKind::Model;
        request.caption = tr("Choose the local face model");
        request.filter = tr("Face model manifest (*.json)");
        const QString path = Prompt::fileName(m_tile.widget(), request);
        if (!tile || path.isEmpty())
            return;
        manifest = VextoraAnalytics::readFaceModel(path);
        if (!manifest) {
            ModelPackageChoice::refuse(m_tile.widget(), path, ModelPackageKind::Face);
            return;
        }
        // Stored after the package has been read successfully, so a refused file does not replace
        // the remembered one.
        settings.setValue(QLatin1String(VextoraAnalytics::kFaceSnapshotModelKey), manifest->manifestPath);
    }
    // The file dialog ran a nested event loop: the tile may show something else now.
    if (!player || player != m_tile.player() || epoch != m_tile.generation())
        return;

    // Two flags with different spans: busy lasts until the request has ended in a result or a
    // failure and blocks a second one, while polling lasts until the wait for a frame is over and
    // tells rearmForNewPlayer to turn on the new tap.
    m_faceSnapshotBusy = true;
    m_facePolling = true;
    player->setFaceSnapshotPending(true);
    auto* timer = new QTimer(this);
    const int64_t deadline = m_tile.steadyNowMs() + m_timing.faceSnapshotDeadlineMs;
    // The manifest is copied into the lambda, because the local one is gone when the timer fires.
    connect(timer, &QTimer::timeout, this, [this, timer, player, epoch, deadline, model = *manifest] {
        pollFaceSnapshot(timer, player, epoch, deadline, model);
    });
    timer->start(m_timing.faceSnapshotPollMs);
}

// Called on each tick until a frame arrives, the deadline passes or the tile's video changes. It
// then ends the wait and, if it has a frame, queues the masking job.
void TileAnalytics::pollFaceSnapshot(QTimer* timer, const QPointer<CVideoPlayer>& player, uint64_t epoch,
                                   int64_t deadlineMs, const NativeModelManifest& manifest)
{
    // A reconnect hands the wait to the tile's new player (rearmForNewPlayer turned
    // its face tap on); only a change of the tile's video ends it.
    const QPointer<CVideoPlayer> current(epoch == m_tile.generation() ? m_tile.player() : nullptr);
    const bool sameVideo = current != nullptr;
    VextoraAnalytics::VideoSample sample;
    if (sameVideo) {
        sample = current->faceTap().take();
        // No frame yet and time left: the timer stays on and the next tick tries again.
        if (sample.empty() && m_tile.steadyNowMs() < deadlineMs)
            return;
    }
    // After a reconnect the player of the request and the current one differ, so the tap is turned
    // off on both that still exist.
    if (player)
        player->setFaceSnapshotPending(false);
    if (current)
        current->setFaceSnapshotPending(false);
    m_facePolling = false;
    // Stopped before any message box opens, since the box's event loop would otherwise let the
    // timer call this again. Deletion is put off because this runs inside the timer's own signal,
    // and player and manifest refer to copies held by that connection.
    timer->stop();
    timer->deleteLater();
    if (!sameVideo) {
        m_faceSnapshotBusy = false;
        return;
    }
    if (sample.empty()) {
        m_faceSnapshotBusy = false;
        showFaceSnapshotBox(m_tile.widget(), QMessageBox::Information, tr("No video frame arrived. Nothing was saved."));
        return;
    }

    bool expected = false;
    // Test and claim are one atomic step, so two requests cannot both take the slot.
    if (!g_faceJobInFlight.compare_exchange_strong(expected, true)) {
        m_faceSnapshotBusy = false;
        // The frame is released before the box, which may stay open for a long time.
        sample.reset();
        showFaceSnapshotBox(m_tile.widget(), QMessageBox::Information, tr("Another snapshot is being processed. Try again."));
        return;
    }
    // QPromise cannot be copied; the shared pointer lets the job's lambda and this function both
    // hold it.
    auto promise = std::make_shared<QPromise<FaceSnapshot>>();
    QFuture<FaceSnapshot> future = promise->future();
    promise->start();
    auto frame = std::make_shared<VextoraAnalytics::VideoSample>(std::move(sample));
    const std::function<void()> started = m_timing.faceSnapshotJobStarted;
    // The job captures no pointer to this object, so it can finish after the tile has been closed.
    // An exception ends as an empty result, which finishFaceSnapshot reports like a picture
    // without a masked face.
    const bool queued = AnalyticsPools::startFace([promise, frame, manifest, started] {
        FaceSnapshot result;
        try {
            if (started)
                started();
            result = VextoraAnalytics::makeFaceSnapshot(*frame->frame, manifest);
        } catch (const std::exception& e) {
            log_ios_print(LL_WARN, "[VideoWidget] face-masked snapshot failed: %s\r\n", e.what());
            result = FaceSnapshot();
        } catch (...) {
            result = FaceSnapshot();
        }
        // The frame and the slot are given up before the result is published, so a new request
        // made as soon as the result arrives is not refused because of this job.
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
    // The watcher is a child of this object: if the tile closes first, the watcher goes with it
    // and the result is not delivered.
    auto* watcher = new QFutureWatcher<FaceSnapshot>(this);
    connect(watcher, &QFutureWatcher<FaceSnapshot>::finished, this, [this, watcher, player = current, epoch] {
        watcher->deleteLater();
        const QFuture<FaceSnapshot> done = watcher->future();
        // A future that ended without a result must not be asked for one, so an empty snapshot
        // stands in for it.
        finishFaceSnapshot(done.resultCount() > 0 ? done.result() : FaceSnapshot(), player, epoch);
    });
    // Set after the connection is made, so that a job which has already finished is still
    // reported.
    watcher->setFuture(future);
}

void TileAnalytics::finishFaceSnapshot(const FaceSnapshot& shot, const QPointer<CVideoPlayer>& player, uint64_t epoch)
{
    m_faceSnapshotBusy = false;
    // The player is the one the frame came from, so a reconnect during the masking drops the
    // result without a message, as does a change of video.
    if (!player || player != m_tile.player() || epoch != m_tile.generation())
        return;
    if (shot.image.isNull()) {
        showFaceSnapshotBox(m_tile.widget(), QMessageBox::Information,
            tr("No face could be masked. Check the model or try a clearer frame. Nothing was saved."));
        return;
    }
    const QPointer<TileAnalytics> tile(this);
    // On the heap: closing the tile during the review deletes its children.
    QPointer<FaceSnapshotReview> review = new FaceSnapshotReview(shot.image, shot.maskedFaces, m_tile.widget());
    const int answer = Prompt::exec(*review);
    // The review is a child of the tile's widget and may have been deleted with it; its QPointer
    // is then null and must not be deleted a second time.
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
    const QString path = Prompt::fileName(m_tile.widget(), request);
    // The save dialog can outlive the tile too, and the failure message below needs its widget.
    if (!tile || path.isEmpty())
        return;
    if (!FaceSnapshotReview::savePng(shot.image, path))
        showFaceSnapshotBox(m_tile.widget(), QMessageBox::Warning, tr("Could not save the masked image."));
}
