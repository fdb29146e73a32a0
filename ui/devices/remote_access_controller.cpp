// Remote agents, the remote device sync and the remote information read.
// The session's header first: it names a member "emit", which Qt's headers define away.
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/session/p2p_supervisor.h"
#include "p2p/rtc/rtc_channel.h"
#include "p2p/registry/p2p_registry.h"

#include "ui/devices/remote_access_controller.h"

#include "ui/devices/remote_agent_removal.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/device_read_job.h"
#include "app/thread_hand_off.h"
#include "base/sys_log.h"
#include "ui/kit/prompt.h"
#include "ui/remote/p2p_connect.h"

#include <QElapsedTimer>
#include <QRunnable>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Lets the captureless callback given to setP2PConnectAgents find the controller. The controller
// constructed last holds the place.
std::atomic<RemoteAccessController*> g_current {nullptr};

// Milliseconds since the first call, unaffected by changes to the system clock. Only differences
// between two values mean anything.
qint64 steadyMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// Order counts: the same profiles listed in another order compare as different, which makes
// readRemoteOnvif start a fresh record.
bool sameProfiles(const std::vector<P2PPeerLink::AdvertisedProfile>& a,
    const std::vector<P2PPeerLink::AdvertisedProfile>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].uri != b[i].uri || a[i].name != b[i].name || a[i].token != b[i].token)
            return false;
    return true;
}

// The control channel of the session now registered for uuid, when open.
std::shared_ptr<RtcChannel> openControlChannel(const std::string& uuid)
{
    std::shared_ptr<P2PRegisteredPeer> peer = p2p_registry_peer_for_uuid(uuid);
    if (!peer)
        return nullptr;
    std::shared_ptr<RtcChannel> channel = peer->getOnvifChannel();
    if (!channel || !channel->isOpen())
        return nullptr;
    return channel;
}

} // namespace

// One remote read: the job's private record is filled on a pool thread.
struct RemoteAccessController::ReadItem {
    // Follows the row as others are inserted or removed, and turns invalid when the row itself
    // goes.
    QPersistentModelIndex row;
    std::string uuid;
    // Weak, so a waiting read doesn't keep a closed session's channel alive.
    std::weak_ptr<RtcChannel> channel;
    std::unique_ptr<DeviceReadJob> job;
    bool automatic = false;
    bool success = false;

    // The session for the camera still exists and its open control channel is the
    // one the read began on.
    bool stillValid() const
    {
        // The null check on the current channel matters: without it, a vanished session and an
        // expired weak pointer would compare equal and pass as valid.
        std::shared_ptr<RtcChannel> now = openControlChannel(uuid);
        return now && now == channel.lock();
    }
};

RemoteAccessController::RemoteAccessController(Hooks hooks, Options options, QObject* parent)
    : QObject(parent),
      hooks_(std::move(hooks)),
      options_(std::move(options)),
      config_(options_.configPath),
      manager_(options_.sessionFactory)
{
    // At most two reads run at once; further ones wait in the pool's queue.
    pool_.setMaxThreadCount(2);
    g_current.store(this);
    // The remote devices dialog works on this controller's agents.
    setP2PConnectAgents([] {
        P2PConnect::Context context;
        RemoteAccessController* self = g_current.load();
        if (self == nullptr)
            return context;
        // Entries are loaded before their address is handed out, so the dialog doesn't start from
        // an empty list. The context holds pointers into this controller and must not outlive it.
        self->loadP2PClientsFromDisk();
        context.config = &self->config_;
        context.manager = &self->manager_;
        context.entries = &self->entries_;
        context.refreshDevices = [self] { self->refreshP2PDevices(); };
        context.agentRemoved = [self](const P2PPeerEntry& entry) { self->removeAgent(entry); };
        return context;
    });
}

RemoteAccessController::~RemoteAccessController()
{
    // Comes first because the worker threads use members that are destroyed after this body.
    shutdown();
    RemoteAccessController* self = this;
    // Clears the registration only if it is still this controller's, so a newer one keeps its own.
    // A failed exchange overwrites the expected value, hence the local copy.
    if (g_current.compare_exchange_strong(self, nullptr))
        setP2PConnectAgents(nullptr);
}

RemoteAccessController* RemoteAccessController::current()
{
    return g_current.load();
}

qint64 RemoteAccessController::now() const
{
    return options_.clock ? options_.clock() : steadyMs();
}

void RemoteAccessController::loadP2PClientsFromDisk()
{
    if (loaded_ || stopped_)
        return;
    loaded_ = true;
    entries_ = config_.load().entries;
    // A session that appears or goes here is remembered, so the next sync request passes the
    // throttle.
    pending_ = reconcileRemoteAccess();
    auto tick = [this] { requestP2PSync(P2PSyncPeriodic); };
    if (options_.repeat) {
        options_.repeat(kPeriodicSyncMs, tick);
    } else {
        auto* timer = new QTimer(this);
        timer->setInterval(kPeriodicSyncMs);
        connect(timer, &QTimer::timeout, this, tick);
        timer->start();
    }
}

// Returns whether any entry gained or lost its peer; a peer replaced by another one doesn't count.
// The two loops are matched by position, so reconcile() must not add or remove entries.
bool RemoteAccessController::reconcileRemoteAccess()
{
    if (stopped_)
        return false;
    std::vector<bool> running;
    for (const auto& [id, entry] : entries_) {
        (void)id;
        running.push_back(entry.peer != nullptr);
    }
    // Disabled sessions are stopped on their own threads: nothing here waits for one.
    manager_.reconcile(entries_);
    bool changed = false;
    size_t i = 0;
    for (const auto& [id, entry] : entries_) {
        (void)id;
        changed = changed || running[i++] != (entry.peer != nullptr);
    }
    return changed;
}

void RemoteAccessController::requestP2PSync(int reason)
{
    if (stopped_)
        return;
    const bool changed = reconcileRemoteAccess();
    // The wish for a sync outlives the early returns below. A forced request arriving during a
    // running sync leaves pending_ true, and the next request then ignores the throttle.
    pending_ = pending_ || reason == P2PSyncForced || changed;
    // When the last session has just gone, changed is true and the count is 0, so one more sync
    // still runs. After that, periodic ticks stop here.
    if (!pending_ && activeRemoteDeviceCount() == 0)
        return;
    if (syncBusy_.load()) {
        decisions_.syncsWhileBusy++;
        return;
    }
    if (!pending_ && lastSync_ && now() - *lastSync_ < kSyncThrottleMs) {
        decisions_.syncsThrottled++;
        return;
    }
    lastSync_ = now();
    startP2PSyncAsync();
    pending_ = false;
}

void RemoteAccessController::startP2PSyncAsync()
{
    // Test and set in one step, so two callers can't both go on to start a thread.
    if (syncBusy_.exchange(true))
        return;
    // A finished thread stays joinable, and assigning over a joinable std::thread ends the
    // program. The flag is cleared at the very end of the thread, so this join is short.
    if (syncThread_.joinable())
        syncThread_.join();
    try {
        syncThread_ = std::thread([this] {
            if (g_pDevData != nullptr) {
                g_pDevData->syncP2PDevices();
                // Handed over rather than called here: the scan works on entries_ and records_,
                // which no lock protects from the sync thread.
                handOffTo(this, [this] { readDiscoveredRemoteOnvif(); });
            } else {
                std::printf("[P2P-SYNC] THREAD: g_pDevData == NULL -> return\n");
                std::fflush(stdout);
            }
            syncBusy_.store(false);
        });
        decisions_.syncsStarted++;
    } catch (const std::system_error&) {
        // No thread: the request is dropped, the next one may start.
        log_ios_print(LL_WARN, "[P2P-SYNC] the sync thread could not be started\n");
        syncBusy_.store(false);
    }
}

// Counts entries that have a session object, whether or not it is connected at the moment.
int RemoteAccessController::activeRemoteDeviceCount() const
{
    int count = 0;
    for (const auto& [id, entry] : entries_) {
        (void)id;
        if (entry.peer)
            count++;
    }
    return count;
}

void RemoteAccessController::triggerP2PReconnect()
{
    if (stopped_)
        return;
    // The first call always passes because lastReconnect_ is still empty. Throttled calls don't
    // move the time, so a steady stream of them can't postpone the next reconnect.
    if (lastReconnect_ && now() - *lastReconnect_ < kReconnectThrottleMs) {
        decisions_.reconnectsThrottled++;
        return;
    }
    lastReconnect_ = now();
    decisions_.reconnectsAsked++;
    for (auto& [id, entry] : entries_) {
        (void)id;
        if (entry.enabled && entry.peer)
            entry.peer->supervisor()->forceImmediateReconnect();
    }
}

// Reduces any cell to column 0, so that records_ and inFlight_ find the same entry whichever
// column the caller's index points to.
QPersistentModelIndex RemoteAccessController::key(const QModelIndex& row)
{
    return QPersistentModelIndex(row.isValid() ? row.siblingAtColumn(0) : QModelIndex());
}

ONVIF_DEVICE_EX* RemoteAccessController::deviceOf(const QModelIndex& row) const
{
    DeviceModel* model = hooks_.model ? hooks_.model() : nullptr;
    // An index from another model, such as the location folders, is refused; its row number would
    // mean a different device here.
    if (model == nullptr || !row.isValid() || row.model() != model)
        return nullptr;
    return model->getOrgData(row.siblingAtColumn(0));
}

bool RemoteAccessController::readInFlight(const QModelIndex& row) const
{
    if (!row.isValid())
        return false;
    return inFlight_.contains(key(row));
}

void RemoteAccessController::setReadInFlight(const QPersistentModelIndex& row, bool inFlight)
{
    const QPersistentModelIndex k = key(row);
    if (!k.isValid())
        return;
    if (inFlight)
        inFlight_.insert(k);
    else
        inFlight_.remove(k);
}

// Points into records_, so the result must not be kept across calls that may erase records, such
// as readWithNewLogin or a scan.
const RemoteAccessController::ReadRecord* RemoteAccessController::readRecord(const QModelIndex& row) const
{
    auto it = records_.constFind(key(row));
    return it == records_.constEnd() ? nullptr : &it.value();
}

// Only adds, never drops: a camera missing from a later list stays remembered, so removeAgent can
// still find it once the agent no longer reports it.
void RemoteAccessController::rememberAgentCameras()
{
    for (const auto& [id, entry] : entries_) {
        if (!entry.peer)
            continue;
        for (const p2p_device_info& camera : entry.peer->deviceList().devices()) {
            // strnlen bounds the copy when the uuid fills its array without a terminator.
            if (camera.uuid[0] != '\0')
                agentCameras_[id].insert(std::string(camera.uuid, strnlen(camera.uuid, sizeof(camera.uuid))));
        }
    }
}

void RemoteAccessController::removeAgent(const P2PPeerEntry& entry)
{
    // Picks up cameras listed since the last scan before the agent's set is taken out.
    rememberAgentCameras();
    std::set<std::string> cameras;
    if (auto it = agentCameras_.find(entry.id); it != agentCameras_.end()) {
        cameras = std::move(it->second);
        agentCameras_.erase(it);
    }
    if (g_pDevData == nullptr || cameras.empty())
        return;
    if (removeAgentCameras(*g_pDevData, cameras, entry.peer) > 0 && hooks_.saveDeviceList)
        hooks_.saveDeviceList();
}

void RemoteAccessController::readDiscoveredRemoteOnvif()
{
    if (stopped_)
        return;
    rememberAgentCameras();
    // Records of removed rows have invalid keys. They are erased through the returned iterator, as
    // the old one is no longer usable.
    for (auto it = records_.begin(); it != records_.end();) {
        if (!it.key().isValid())
            it = records_.erase(it);
        else
            ++it;
    }
    DeviceModel* model = hooks_.model ? hooks_.model() : nullptr;
    if (model == nullptr)
        return;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex row = model->index(r, 0);
        const ONVIF_DEVICE_EX* device = model->getOrgData(row);
        if (device != nullptr && device->is_p2p != 0 && device->state == 1)
            readRemoteOnvif(QPersistentModelIndex(row), true);
    }
}

// Dropping the record discards failures counted under the old login. The read runs as a manual
// one, so it ignores the attempt limit and reports a failure to the user.
void RemoteAccessController::readWithNewLogin(const QPersistentModelIndex& row)
{
    if (stopped_)
        return;
    decisions_.newLoginReads++;
    records_.remove(key(row));
    readRemoteOnvif(row, false);
}

// Checks the row, device and channel, then queues a job on a private copy of the device. The
// result comes back through runRead, finishReads and finishRead, which checks everything again.
void RemoteAccessController::readRemoteOnvif(const QPersistentModelIndex& rowIn, bool automatic)
{
    if (stopped_ || g_pDevData == nullptr)
        return;
    const QPersistentModelIndex row = key(rowIn);
    if (!row.isValid() || inFlight_.contains(row))
        return;
    ONVIF_DEVICE_EX* device = deviceOf(row);
    if (device == nullptr || device->is_p2p == 0 || device->state != 1)
        return;
    const char* host = device->onvif_device.binfo.XAddr.host;
    if (std::strncmp(host, "p2p://", 6) != 0 || host[6] == '\0')
        return;
    const std::string uuid(host + 6);
    std::shared_ptr<P2PRegisteredPeer> peer = p2p_registry_peer_for_uuid(uuid);
    std::shared_ptr<RtcChannel> channel = peer ? peer->getOnvifChannel() : nullptr;
    if (!channel || !channel->isOpen())
        return;

    ReadRecord& record = records_[row];
    const std::vector<P2PPeerLink::AdvertisedProfile> profiles = peer->advertisedProfiles(uuid);
    std::shared_ptr<RtcChannel> remembered = record.channel.lock();
    // A new record has no channel and so also enters here. A new channel or changed profiles make
    // another try worthwhile, so old failures and successes are forgotten.
    if (remembered != channel || !sameProfiles(record.profiles, profiles)) {
        record.channel = channel;
        record.profiles = profiles;
        record.attempts = 0;
        record.succeeded = false;
    }
    // Automatic reads stop after a success or two failures: attempts of 0 and 1 pass, 2 doesn't.
    // Without this, each sync would repeat a failing read.
    if (automatic && (record.succeeded || record.attempts > 1))
        return;

    const int slot = g_pDevData->getDeviceIndex(device);
    if (slot < 0)
        return;
    DeviceReadSettings settings;
    settings.media2 = hooks_.media2 ? hooks_.media2() : true;
    auto item = std::make_shared<ReadItem>();
    item->row = row;
    item->uuid = uuid;
    item->channel = channel;
    item->automatic = automatic;
    item->job = makeDeviceReadJob(*device, slot, settings, nullptr);
    item->job->working.is_p2p = 1;
    item->job->working.onvif_device.timeout = kReadTimeoutMs;
    // Marked before the job is queued, so a second request for the row returns early until
    // finishRead clears it.
    inFlight_.insert(row);
    decisions_.readsStarted++;
    {
        std::lock_guard<std::mutex> lock(readsMutex_);
        readsToRun_.push_back(std::move(item));
    }
    pool_.start([this] { runRead(); });
}

void RemoteAccessController::runRead()
{
    std::shared_ptr<ReadItem> item;
    {
        std::lock_guard<std::mutex> lock(readsMutex_);
        // The shutdown empties the queue, so a task that starts late may find nothing to do.
        if (readsToRun_.empty())
            return;
        item = std::move(readsToRun_.front());
        readsToRun_.pop_front();
    }
    // The session may have ended while the item waited. It is checked again after the read, so an
    // answer counts only if the same channel is still open.
    if (item->stillValid()) {
        runDeviceReadJob(*item->job);
        item->success = item->job->ok && item->job->working.onvif_device.profiles != nullptr && item->stillValid();
    }
    // Posted under the lock: the shutdown takes it once the pool is done, which orders
    // this last use of the controller before the controller goes.
    std::lock_guard<std::mutex> lock(readsMutex_);
    readsDone_.push_back(std::move(item));
    // Called by name, so finishReads must stay a slot or invokable method; renaming it would break
    // this without a compile error.
    QMetaObject::invokeMethod(this, "finishReads", Qt::QueuedConnection);
}

void RemoteAccessController::finishReads()
{
    std::vector<std::shared_ptr<ReadItem>> done;
    {
        std::lock_guard<std::mutex> lock(readsMutex_);
        // Taken out under the lock but handled without it, as finishRead may show a prompt and
        // pool threads need the lock to post. One call may take several results; a later one then
        // finds the list empty.
        done.swap(readsDone_);
    }
    for (const std::shared_ptr<ReadItem>& item : done)
        finishRead(item);
}

void RemoteAccessController::finishRead(const std::shared_ptr<ReadItem>& item)
{
    // Cleared even for a result that is dropped below, or the row could not be read again.
    inFlight_.remove(item->row);
    DeviceReadJob& job = *item->job;
    ONVIF_DEVICE_EX* device = deviceOf(item->row);
    const ONVIF_DEVICE& used = job.working.onvif_device;
    // The row must still lead to the device the job was made for, with the same session, host and
    // login. Otherwise settings read with an old password could land on a changed device.
    const bool relevant = !stopped_ && g_pDevData != nullptr && device != nullptr &&
                          device == g_pDevData->deviceForSerial(job.slot, job.serial) && device->is_p2p != 0 &&
                          item->stillValid() &&
                          std::string(device->onvif_device.binfo.XAddr.host) == "p2p://" + item->uuid &&
                          device->onvif_device.wsSecurity == used.wsSecurity &&
                          std::strcmp(device->onvif_device.username, used.username) == 0 &&
                          std::strcmp(device->onvif_device.password, used.password) == 0;
    if (!relevant) {
        // Something changed meanwhile (session, channel, host or login): the result
        // is stale and the private record goes with the job.
        decisions_.readsDropped++;
        return;
    }
    ReadRecord& record = records_[item->row];
    if (!item->success) {
        // Manual failures count too, so one of them leaves a single automatic try for this
        // channel.
        record.attempts++;
        decisions_.readsFailed++;
        if (!item->automatic) {
            PromptRequest request;
            request.icon = QMessageBox::Information;
            request.title = tr("Camera settings");
            request.text = tr("Could not read the remote camera profiles. Check its ONVIF access and try again.");
            Prompt::message(hooks_.dialogParent ? hooks_.dialogParent() : nullptr, request);
        }
        return;
    }
    record.attempts = 0;
    record.succeeded = true;
    // The live device takes over the result only here, after the checks; until then the pool
    // thread has worked on the job's own record.
    applyDeviceReadJob(job, device);
    device->onvif_device.timeout = kReadTimeoutMs;
    device->onvif_device.authFailed = 0;
    device->login_required = 0;
    decisions_.readsApplied++;
    if (DeviceModel* model = hooks_.model ? hooks_.model() : nullptr) {
        model->syncVideoChannels(device);
        // Taken from the persistent index after the channel rows are synced, since a plain index
        // from before could be out of date.
        const QModelIndex row(item->row);
        if (row.isValid())
            emit model->dataChanged(row, row.siblingAtColumn(model->columnCount(row.parent()) - 1));
    }
    const QString search = hooks_.searchText ? hooks_.searchText() : QString();
    // Channel rows may have changed, so an active search is applied again to cover them.
    if (!search.trimmed().isEmpty() && hooks_.applyFilter)
        hooks_.applyFilter(search);
    if (hooks_.refreshRemoteTiles)
        hooks_.refreshRemoteTiles(QString::fromUtf8(device->onvif_device.binfo.XAddr.host));
}

void RemoteAccessController::shutdown()
{
    if (stopped_)
        return;
    // Set before any waiting, so that syncs, reads and reconnects asked for from now on return at
    // once. It also makes the destructor's call harmless after an explicit shutdown.
    stopped_ = true;
    if (syncThread_.joinable())
        syncThread_.join();
    // Each session ends on its own supervisor thread; the window never waits on one.
    manager_.stopAll(entries_);
    QElapsedTimer spent;
    spent.start();
    // Drops tasks that haven't started, so the wait covers only reads already running.
    pool_.clear();
    pool_.waitForDone(kStopWaitMs);
    {
        std::lock_guard<std::mutex> lock(readsMutex_);
        readsToRun_.clear();
        readsDone_.clear();
    }
    // The pool and the sessions share one time budget: out of 3000 ms, a pool that took 1000 would
    // leave the sessions 2000. An overrun gives 0, not a negative wait.
    const int left = static_cast<int>(std::max<qint64>(0, kStopWaitMs - spent.elapsed()));
    decisions_.sessionsLeftRunningAtExit = static_cast<int>(manager_.waitForStopped(left).size());
    inFlight_.clear();
    records_.clear();
}
