// The status bar's counters, pill and notices, the Discover round and the live
// media figures: received megabits and decoded frames per second over all players,
// from the growth of their process-wide totals, and how many tiles record locally.
#include "ui/main/status_bar.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/media_rate.h"
#include "media/player/video_player.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <optional>
#include <utility>

// A notice shown in the pill in place of its operational text, and the running
// Discover round with the endpoints that answered it.
struct StatusBar::State {
    // True from the moment a refresh is queued until it starts; changes in between queue nothing
    // more.
    bool refreshPending = false;
    QString noticeText;
    // A bare pointer, not a copy: the string behind it must live as long as the notice, as a
    // literal does.
    const char* noticeState = "neutral";
    QTimer noticeTimer; // single shot: the notice ends
    // Holds a value exactly while a round runs; an empty set is a round that nobody has answered
    // yet. Being a set, it counts an endpoint that answers twice once.
    std::optional<QSet<QString>> roundAnswers;
    QTimer roundTimer; // single shot: the round ends
};

namespace {

// What the pill and the counters are made of.
struct DeviceCounts {
    int devices = 0;   // top-level rows
    int reachable = 0; // online
    int pending = 0;   // not online, their check pending
    int needLogin = 0; // online, but their login was refused
};

// Walks the top-level rows and puts each into at most one of reachable and pending. Pending rows
// are therefore part of devices minus reachable, which refreshStatusTexts() relies on when it
// orders its cases.
DeviceCounts countDevices(const DeviceModel& model)
{
    DeviceCounts counts;
    for (int row = 0; row < model.rowCount(); row++) {
        const QModelIndex index = model.index(row, 0);
        counts.devices++;
        // A row without a device record cannot be online, but it may still count as pending.
        const ONVIF_DEVICE_EX* device = model.getOrgData(index);
        if (device != nullptr && device->state == 1) {
            counts.reachable++;
            if (device->login_required != 0)
                counts.needLogin++;
        } else if (model.lanCheckPending(index)) {
            counts.pending++;
        }
    }
    return counts;
}

} // namespace

// Only stores what it is given: nothing is connected and no timer runs until connectSources() and
// startTicks(). The ticks call all four hooks without testing them, and an empty std::function
// throws when called, so each must be set.
StatusBar::StatusBar(DeviceModel** model, WidgetManager* wall, const Labels& labels, Hooks hooks, Timing timing,
    QObject* parent)
    : QObject(parent), model_(model), wall_(wall), labels_(labels), hooks_(std::move(hooks)), timing_(timing)
{
}

// Defined here because State is complete only in this file, and the unique_ptr needs the full type
// to delete it.
StatusBar::~StatusBar() = default;

// Makes the state that notices, Discover rounds and queued refreshes need; before this call those
// methods return without doing anything. Call it once, since a second call would connect every
// source again.
void StatusBar::connectSources()
{
    state_.reset(new State);
    state_->noticeTimer.setSingleShot(true);
    // With the text empty, refreshStatusTexts() falls through to the operational text again.
    connect(&state_->noticeTimer, &QTimer::timeout, this, [this] {
        state_->noticeText.clear();
        refreshStatusTexts();
    });
    state_->roundTimer.setSingleShot(true);
    connect(&state_->roundTimer, &QTimer::timeout, this, &StatusBar::finishDiscoveryRound);

    // The pointer is followed once here, so these connections belong to the model present now. The
    // refresh itself reads the pointer anew each time and copes with null.
    if (DeviceModel* model = model_ != nullptr ? *model_ : nullptr) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &StatusBar::scheduleStatusTexts);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &StatusBar::scheduleStatusTexts);
        connect(model, &QAbstractItemModel::dataChanged, this, &StatusBar::scheduleStatusTexts);
        connect(model, &QAbstractItemModel::modelReset, this, &StatusBar::scheduleStatusTexts);
    }
    connect(wall_, &WidgetManager::layoutChanged, this, &StatusBar::scheduleStatusTexts);
    connect(wall_, &WidgetManager::tileStreamsChanged, this, &StatusBar::scheduleStatusTexts);
}

void StatusBar::disconnectSources()
{
    // The store outlives the window: its model must not call into a status bar being torn down.
    if (model_ != nullptr && *model_ != nullptr)
        disconnect(*model_, nullptr, this, nullptr);
    disconnect(wall_, nullptr, this, nullptr);
}

// Starts two independent timers: one every 2000 ms for the texts and the device filter, one every
// 1000 ms for the media figures. The media button and label are made here too, and
// updateMediaStats() returns early while they are null.
void StatusBar::startTicks()
{
    // The tick re-applies the device filter; the texts themselves follow the store's
    // and the wall's signals (tests stop the named tick to see those alone).
    auto* statusTimer = new QTimer(this);
    statusTimer->setObjectName(QStringLiteral("statusTimer"));
    statusTimer->setInterval(2000);
    connect(statusTimer, &QTimer::timeout, this, &StatusBar::updateOperationalStatus);
    statusTimer->start();

    m_btnMediaRx = new QToolButton(labels_.row);
    m_btnMediaRx->setObjectName(QStringLiteral("btnMediaRx"));
    m_btnMediaRx->setAutoRaise(true);
    m_btnMediaRx->setCursor(Qt::PointingHandCursor);
    m_btnMediaRx->setText(tr("RX \u2014"));
    m_btnMediaRx->setAccessibleName(tr("Received media: open usage by camera"));
    m_btnMediaRx->setToolTip(tr("Total received media payload. Click to see usage by LAN camera or channel."));
    labels_.rowLayout->addWidget(m_btnMediaRx);
    connect(m_btnMediaRx, &QToolButton::clicked, this, &StatusBar::mediaUsageRequested);

    m_labelMediaStats = new QLabel(labels_.row);
    m_labelMediaStats->setObjectName(QStringLiteral("labelMediaStats"));
    m_labelMediaStats->setProperty("subtle", true);
    m_labelMediaStats->setToolTip(tr("Totals for network media handled by this client. RX measures received video "
                                     "and audio payload, not network headers or other traffic. FPS is the sum of "
                                     "decoded video frames, not displayed frames. REC counts local LAN streams "
                                     "currently being written to disk."));
    m_labelMediaStats->setText(tr("FPS \u2014 \u00B7 REC \u2014"));
    labels_.rowLayout->addWidget(m_labelMediaStats);

    // The totals count from process start. Taking them as the baseline, together with the clock,
    // makes the first tick show the growth since now instead of everything received so far.
    m_lastPayloadBytes = CVideoPlayer::s_payloadBytes.load();
    m_lastDecodedFrames = CVideoPlayer::s_networkDecodedFrames.load();
    m_mediaStatsClock.start();
    auto* mediaTimer = new QTimer(this);
    mediaTimer->setObjectName(QStringLiteral("mediaStatsTimer"));
    connect(mediaTimer, &QTimer::timeout, this, &StatusBar::updateMediaStats);
    mediaTimer->start(1000);
}

void StatusBar::scheduleStatusTexts()
{
    // A burst of changes (a read filling a row, the wall re-laid out) costs one refresh.
    if (!state_ || state_->refreshPending)
        return;
    state_->refreshPending = true;
    // Queued, so the refresh runs after the model or wall has finished its change. With this
    // object as context, Qt drops the call if the status bar is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the refresh, so that a change arriving during it queues another one
        // instead of being lost.
        state_->refreshPending = false;
        refreshStatusTexts();
    }, Qt::QueuedConnection);
}

void StatusBar::updateOperationalStatus()
{
    // Without a model the filter hook is not called either.
    if (model_ == nullptr || *model_ == nullptr)
        return;
    refreshStatusTexts();
    hooks_.reapplyDeviceFilter();
}

// Writes the two counters first and the pill last. A current notice takes the pill but leaves the
// counters up to date; otherwise the pill text is picked from the counts by the chain below, where
// the order of the cases matters.
void StatusBar::refreshStatusTexts()
{
    DeviceModel* model = model_ != nullptr ? *model_ : nullptr;
    if (model == nullptr)
        return;
    const DeviceCounts counts = countDevices(*model);
    const int tiles = wall_->getWidgetNums();
    int streaming = 0;
    for (int i = 0; i < tiles; i++) {
        // A tile counts as streaming when its source has an address, whether or not video is
        // arriving.
        if (!wall_->getWidget(i)->source().address.isEmpty())
            streaming++;
    }

    // One pending device is enough to hold back the figure, which would otherwise show it as
    // unreachable before its check is done.
    labels_.deviceSummary->setText(counts.pending > 0
            ? tr("Checking\u2026")
            : tr("%1 / %2 reachable").arg(counts.reachable).arg(counts.devices));
    labels_.deviceSummary->setToolTip(tr("Last known status of all devices, including those hidden by filters. A "
                                         "reachable device may still require login or have no video stream."));
    labels_.operationalStatus->setText(tr("Tiles with a stream assigned: %1 / %2").arg(streaming).arg(tiles));

    if (state_ && !state_->noticeText.isEmpty()) {
        setStatusPill(state_->noticeText, state_->noticeState);
        return;
    }
    // English needs two texts for the count's number; each takes the count as %n.
    const int login = counts.needLogin;
    const QString loginText =
        login == 1 ? tr("%n camera needs a login", nullptr, login) : tr("%n cameras need a login", nullptr, login);
    // Includes pending devices, so the pending case has to come before those that report cameras
    // as offline. With 5 devices, 3 reachable, 1 of these needing a login and none pending,
    // offline is 2 and login 1: the last case joins both in one warning. If one of the two were
    // pending, the pill would say that availability is being checked.
    const int offline = counts.devices - counts.reachable;
    if (counts.devices == 0)
        setStatusPill(tr("Ready \u2014 add or discover a camera to begin"), "neutral");
    else if (offline == 0 && login == 0)
        setStatusPill(tr("All devices reachable \u2014 see the tiles for video status"), "ok");
    else if (offline == 0)
        setStatusPill(loginText, "warning");
    else if (counts.pending > 0)
        setStatusPill(tr("Checking camera availability\u2026"), "neutral");
    else if (counts.reachable == 0)
        setStatusPill(tr("No cameras are currently online"), "error");
    else if (login == 0)
        setStatusPill(tr("Attention required \u2014 %1 camera(s) offline").arg(offline), "warning");
    else
        setStatusPill(tr("Attention required \u2014 %1 camera(s) offline \u00B7 %2").arg(offline).arg(loginText),
            "warning");
}

void StatusBar::setStatusPill(const QString& text, const char* state)
{
    QLabel* label = labels_.connectionStatus;
    label->setText(text);
    // A style sheet that selects on a dynamic property is not evaluated again when the property
    // changes; unpolish and polish force that. Skipping it for an unchanged state spares the
    // restyling on each refresh.
    if (label->property("statusState").toString() != QLatin1String(state)) {
        label->setProperty("statusState", QString::fromLatin1(state));
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
}

// Keeps the text in the state as well as in the pill, so that a refresh during the notice writes
// the same text again rather than the operational one. A newer notice replaces the older one and
// restarts its time.
void StatusBar::showStatusNotice(const QString& text, const char* state, int durationMs)
{
    if (!state_)
        return;
    state_->noticeText = text;
    state_->noticeState = state;
    setStatusPill(text, state);
    // A running round keeps its own timer and says its result when it ends.
    if (!state_->roundAnswers)
        state_->noticeTimer.start(durationMs);
}

// ---- the Discover round ----

void StatusBar::beginDiscoveryRound()
{
    if (!state_)
        return;
    // A second click during a round drops the answers collected so far, and the timer below starts
    // again from the full time.
    state_->roundAnswers.emplace();
    state_->noticeTimer.stop(); // the notice stays until the round ends
    state_->noticeText = tr("Discovering and refreshing cameras...");
    state_->noticeState = "neutral";
    setStatusPill(state_->noticeText, state_->noticeState);
    state_->roundTimer.start(timing_.discoveryRoundMs);
}

void StatusBar::noteProbeMatched(const QString& endpoint)
{
    // Answers outside a round are ignored, so probes that Discover did not start leave the pill
    // alone.
    if (state_ && state_->roundAnswers)
        state_->roundAnswers->insert(endpoint);
}

// Turns the collected answers into an ordinary timed notice. The set is dropped before the notice
// is made, so a second call finds no round and returns.
void StatusBar::finishDiscoveryRound()
{
    if (!state_ || !state_->roundAnswers)
        return;
    const int answered = int(state_->roundAnswers->size());
    state_->roundAnswers.reset();
    state_->roundTimer.stop();
    if (answered == 0) {
        state_->noticeText = tr("No camera answered discovery");
        state_->noticeState = "warning";
    } else {
        // Both texts take the number through %n: 1 gives the singular text, 3 the plural one.
        state_->noticeText = answered == 1 ? tr("%n camera answered discovery", nullptr, answered)
                                           : tr("%n cameras answered discovery", nullptr, answered);
        state_->noticeState = "ok";
    }
    // This timer was stopped when the round began, so the result gets its full time however long
    // the round took.
    state_->noticeTimer.start(timing_.discoveryNoticeMs);
    refreshStatusTexts();
}

void StatusBar::showSecretStoreNotice()
{
    QLabel* notice = labels_.secretStoreNotice;
    // isHidden() asks for the label's own flag, not whether it is on screen. After show() the
    // guard holds even while the window is not visible; the label has to start out hidden for the
    // first call to pass.
    if (!notice->isHidden())
        return; // told once per session
    notice->setText(tr("No secret store answered: passwords are kept in the settings file, readable by you only"));
    notice->setToolTip(tr("Start a desktop keyring (Secret Service) so that device passwords are kept there."));
    notice->show();
}

// ---- the live media figures ----

void StatusBar::updateMediaStats()
{
    if (m_btnMediaRx == nullptr || m_labelMediaStats == nullptr)
        return;
    // Runs first because it may change which tiles record, and the REC figure below counts them.
    hooks_.recordingTick();

    const uint64_t bytes = CVideoPlayer::s_payloadBytes.load();
    const uint64_t frames = CVideoPlayer::s_networkDecodedFrames.load();
    // Averaged over the time that really passed, so a late tick is no spike.
    const MediaRate rate =
        mediaRate(m_lastPayloadBytes, bytes, m_lastDecodedFrames, frames, m_mediaStatsClock.restart());
    // The new totals become the next baseline, matching the clock that restart() has just set back
    // to zero.
    m_lastPayloadBytes = bytes;
    m_lastDecodedFrames = frames;

    // Recording and error are asked separately, so a tile can add to one figure, to both or to
    // neither.
    int recording = 0;
    int errors = 0;
    for (const VideoWidget* tile : wall_->localRecordingTiles()) {
        recording += tile->recording().isRecordingLocally() ? 1 : 0;
        errors += tile->recording().hasError() ? 1 : 0;
    }

    // Formats the figures with the default locale's decimal sign.
    const QLocale locale;
    m_btnMediaRx->setText(tr("RX %1 Mb/s").arg(locale.toString(rate.rxMbps, 'f', 2)));
    QString stats = tr("%1 FPS dec. \u00B7 REC %2").arg(locale.toString(rate.fps, 'f', 1)).arg(recording);
    if (errors > 0)
        stats += tr(" \u00B7 REC errors: %1").arg(errors);
    if (!hooks_.storageWarning().isEmpty())
        stats += tr(" \u00B7 Check recording storage");
    m_labelMediaStats->setText(stats);
    // The warning was read above, before this check, so a change the check makes to it shows up
    // with the next tick.
    hooks_.checkRecordingStorage();
}
