// Remote access of the window: the configured agents and their sessions, the merge
// of the cameras they advertise into the device store, and the reads of those
// cameras through the agents' control channels on a pool of two threads.
//
// Everything here runs on the user interface thread except the sync thread (the
// store's merge) and the pool threads, which read into private records only; the
// results are moved into the store on the user interface thread after checking
// that nothing relevant changed meanwhile.
#pragma once

#include "app/onvif_device_ex.h"
#include "app/p2p_registry_hook.h"
#include "p2p/config/p2p_manager.h"

#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

class DeviceModel;
class QWidget;
class RtcChannel;
struct DeviceReadJob;


// Why a sync is asked for.
enum P2PSyncReason { P2PSyncFirstShow = 0, P2PSyncPeriodic = 1, P2PSyncForced = 2 };

class RemoteAccessController : public QObject {
    Q_OBJECT

public:
    static constexpr int kSyncThrottleMs = 5000;
    static constexpr int kReconnectThrottleMs = 20000;
    static constexpr int kReadTimeoutMs = 1500;
    static constexpr int kStopWaitMs = 2000;
    static constexpr int kPeriodicSyncMs = 4000;

    // What the controller needs of its surroundings; every member may be empty.
    struct Hooks {
        // The device tree's model (rows of the store).
        std::function<DeviceModel*()> model;
        // The search text of the camera filter, and re-applying it.
        std::function<QString()> searchText;
        std::function<void(const QString&)> applyFilter;
        // Tiles showing a remote stream of the device with that service host refresh
        // their channel names.
        std::function<void(const QString& host)> refreshRemoteTiles;
        // The settings' Media2 choice for reads.
        std::function<bool()> media2;
        // Parent of the message a failed manual read shows.
        std::function<QWidget*()> dialogParent;
        // Saves the device list after cameras left it.
        std::function<void()> saveDeviceList;
    };

    struct Options {
        // The agents' file; empty: the default path.
        QString configPath;
        // Makes an agent's session; empty: the application's settings.
        P2PManager::SessionFactory sessionFactory;
        // Monotonic milliseconds for the throttles; empty: a steady clock.
        std::function<qint64()> clock;
        // Arranges for tick to run every interval ms from now on; empty: a repeating
        // timer of the controller.
        std::function<void(int intervalMs, std::function<void()> tick)> repeat;
    };

    // What the controller decided, for tests.
    struct Decisions {
        int syncsStarted = 0;
        int syncsThrottled = 0;
        int syncsWhileBusy = 0;
        int reconnectsAsked = 0;
        int reconnectsThrottled = 0;
        int readsStarted = 0;
        int readsApplied = 0;
        int readsFailed = 0;
        int readsDropped = 0;
        int newLoginReads = 0;
        int sessionsLeftRunningAtExit = 0;
    };

    // The per-row record of the last read: automatic reads stop after two failures
    // or one success until the control channel or the advertised profiles change.
    struct ReadRecord {
        std::weak_ptr<RtcChannel> channel;
        std::vector<P2PPeerLink::AdvertisedProfile> profiles;
        int attempts = 0;
        bool succeeded = false;
    };

    RemoteAccessController(Hooks hooks, Options options, QObject* parent = nullptr);
    ~RemoteAccessController() override;

    // The controller whose agents the remote devices dialog works on (the latest
    // alive); null when none.
    static RemoteAccessController* current();

    // Loads the agents' file and starts the enabled ones, then asks for a periodic
    // sync every 4000 ms.
    void loadP2PClientsFromDisk();
    // Starts and stops sessions to match the enabled flags; whether anything changed.
    bool reconcileRemoteAccess();
    void requestP2PSync(int reason);
    void startP2PSyncAsync();
    int activeRemoteDeviceCount() const;
    void refreshP2PDevices() { requestP2PSync(P2PSyncForced); }
    // Every running session reconnects at once; at most once per 20 s.
    void triggerP2PReconnect();
    void readRemoteOnvif(const QPersistentModelIndex& row, bool automatic);
    void readDiscoveredRemoteOnvif();
    // The operator removed the agent: the cameras its session listed (now or at an
    // earlier sync) leave the device list (remote_agent_removal.h).
    void removeAgent(const P2PPeerEntry& entry);
    // The operator set a new login on the row's camera: its read record is
    // forgotten and a manual read starts with that login.
    void readWithNewLogin(const QPersistentModelIndex& row);

    bool readInFlight(const QModelIndex& row) const;
    void setReadInFlight(const QPersistentModelIndex& row, bool inFlight);

    // Joins the sync thread, stops every session on its own thread and waits at
    // most 2 s in all for the pool and the sessions; then logs those still running.
    void shutdown();

    P2PConfig& config() { return config_; }
    P2PManager& manager() { return manager_; }
    P2PPeerMap& entries() { return entries_; }

    const Decisions& decisions() const { return decisions_; }
    const ReadRecord* readRecord(const QModelIndex& row) const;
    bool syncBusy() const { return syncBusy_.load(); }
    bool syncPending() const { return pending_; }

private:
    struct ReadItem;
    qint64 now() const;
    static QPersistentModelIndex key(const QModelIndex& row);
    ONVIF_DEVICE_EX* deviceOf(const QModelIndex& row) const;
    void runRead();
    // Called by name, queued from the pool's threads.
    Q_INVOKABLE void finishReads();
    void finishRead(const std::shared_ptr<ReadItem>& item);
    // Notes the cameras each running session lists, by agent id.
    void rememberAgentCameras();

    Hooks hooks_;
    Options options_;
    P2PConfig config_;
    P2PManager manager_;
    P2PPeerMap entries_;
    bool loaded_ = false;
    bool stopped_ = false;

    std::atomic_bool syncBusy_ {false};
    bool pending_ = false;
    std::thread syncThread_;
    std::optional<qint64> lastSync_;
    std::optional<qint64> lastReconnect_;

    QThreadPool pool_;
    // Reads go to the pool and come back through these, under readsMutex_: the pool's
    // and Qt's queues order the threads with locks ThreadSanitizer does not see, and
    // a read's item never stays with a pool thread once it is handed back.
    std::mutex readsMutex_;
    std::deque<std::shared_ptr<ReadItem>> readsToRun_;
    std::vector<std::shared_ptr<ReadItem>> readsDone_;
    QSet<QPersistentModelIndex> inFlight_;
    QHash<QPersistentModelIndex, ReadRecord> records_;
    std::map<QString, std::set<std::string>> agentCameras_;
    Decisions decisions_;
};
