// The device store across threads: discovery intake, a worker reading a record
// while it is removed, and remote synchronisation from a worker thread.
#include "app/device_data.h"

#include "app/p2p_advertised.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using vxtest::makeDevice;

// Uses the device store from two threads at a time. A discovery thread pushes records while the
// test thread drains them, a worker walks a stored record's list until the stop hook joins it, and
// remote synchronisation reads a registry on a worker but changes rows on the test thread. The
// remote tests fill a FakeRegistry, which RemoteSync registers before the test and removes after
// it. Rows appear once the test thread has run its event loop, which syncFromWorker does after
// joining the worker.
TEST(DeviceDataThreads, DiscoveryPushesWhileTheInterfaceDrains)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    constexpr int kRecords = 1000;
    std::thread discovery([&store] {
        for (int i = 0; i < kRecords; i++) {
            ONVIF_DEVICE_EX device = makeDevice("10.0.0.1", 80);
            // The record's number in sequence. The address is the same in all thousand, so the
            // intake must keep repeats apart and in order.
            device.onvif_device.binfo.MetadataVersion = i;
            device.state = 1;
            store.pushBackDevice(device);
        }
    });
    std::vector<int> seen;
    // The count ends the loop, not an empty result: a drain can find nothing while the other
    // thread is still pushing.
    while (static_cast<int>(seen.size()) < kRecords) {
        for (const ONVIF_DEVICE_EX& device : store.takeProbedDevices())
            seen.push_back(device.onvif_device.binfo.MetadataVersion);
        std::this_thread::yield();
    }
    discovery.join();
    EXPECT_TRUE(store.takeProbedDevices().empty());
    ASSERT_EQ(seen.size(), static_cast<size_t>(kRecords));
    for (int i = 0; i < kRecords; i++)
        ASSERT_EQ(seen[static_cast<size_t>(i)], i) << "none lost, doubled or reordered";
}

TEST(DeviceDataThreads, RemovalStopsTheWorkerThatReadsTheRecord)
{
    vxtest::AppTestEnv env;
    DeviceData store;
    const ONVIF_DEVICE_EX device = makeDevice("10.0.0.1", 80);
    ONVIF_DEVICE_EX* stored = store.addDevice(&device);
    for (int i = 0; i < 8; i++) {
        _VideoSourceList* source = onvif_add_VideoSource(&stored->onvif_device.VideoSources);
        snprintf(source->VideoSource.token, sizeof(source->VideoSource.token), "src%d", i);
    }

    std::atomic<bool> stop {false};
    std::atomic<int> reads {0};
    std::thread worker([&] {
        while (!stop.load()) {
            int count = 0;
            // The walk takes no lock. The list stays valid because removal runs the stop hook,
            // which joins this thread, before it frees the nodes.
            for (_VideoSourceList* node = stored->onvif_device.VideoSources; node != nullptr; node = node->next)
                count += node->VideoSource.token[0] == 's' ? 1 : 0;
            EXPECT_EQ(count, 8);
            reads.fetch_add(1);
        }
    });
    // The window's hook: stop and join the record's workers before the release.
    store.setWorkerStopHook([&](ONVIF_DEVICE_EX* record) {
        // The hook acts for this record alone and joins once, since joining a thread that is no
        // longer joinable throws.
        if (record == stored && worker.joinable()) {
            stop.store(true);
            worker.join();
        }
    });
    // Ten full walks prove that the worker is really reading when the removal starts.
    while (reads.load() < 10)
        std::this_thread::yield();
    store.deviceModel->removeRows(0, 1);
    store.removeDevice(stored);
    EXPECT_FALSE(worker.joinable());
    EXPECT_EQ(stored->onvif_device.VideoSources, nullptr);
}

// A registry standing in for the remote-access layer.
class FakeRegistry : public P2PRegistry {
public:
    class Peer : public P2PPeerLink {
    public:
        explicit Peer(bool open) : open_(open) {}
        bool controlChannelOpen() const override { return open_; }
        // 4 is the state that p2pSessionStateToText calls Connected.
        int overallSessionState() const override { return open_ ? 4 : 2; }

    private:
        bool open_;
    };

    int listDevices(p2p_device_info* buffer, int capacity) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        listThread = std::this_thread::get_id();
        // Without a buffer or capacity the call answers how many devices there are; otherwise it
        // copies what fits and returns that number.
        if (buffer == nullptr || capacity <= 0)
            return static_cast<int>(devices.size());
        const int count = std::min(capacity, static_cast<int>(devices.size()));
        memcpy(buffer, devices.data(), sizeof(p2p_device_info) * static_cast<size_t>(count));
        return count;
    }

    std::shared_ptr<P2PPeerLink> peerForUuid(const std::string& uuid) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = peers.find(uuid);
        return it == peers.end() ? nullptr : it->second;
    }

    void add(const std::string& uuid, int online)
    {
        p2p_device_info info {};
        snprintf(info.uuid, sizeof(info.uuid), "%s", uuid.c_str());
        snprintf(info.name, sizeof(info.name), "Camera %s", uuid.c_str());
        snprintf(info.user, sizeof(info.user), "%s", "admin");
        snprintf(info.pass, sizeof(info.pass), "%s", "secret");
        info.online = online;
        info.port = 80;
        rememberP2PAdvertisedStream(info, QString::fromStdString("rtsp://p2p://" + uuid + "/stream1"),
            QStringLiteral("Main Stream"));
        // Although remembered second, this stream is the one the stored device gets as its rtsp
        // address.
        rememberP2PAdvertisedStream(info, QString::fromStdString("rtsp://p2p://" + uuid + "/stream2"),
            QStringLiteral("sub_stream"));
        std::lock_guard<std::mutex> lock(mutex);
        devices.push_back(info);
    }

    // Guards the members below, which the synchronising thread reads through listDevices and
    // peerForUuid. The tests touch some of them without it, at moments when no worker is running.
    std::mutex mutex;
    std::vector<p2p_device_info> devices;
    std::map<std::string, std::shared_ptr<P2PPeerLink>> peers;
    std::thread::id listThread;
};

class RemoteSync : public testing::Test {
protected:
    void SetUp() override
    {
        p2p_reset_staging_for_tests();
        registry = std::make_shared<FakeRegistry>();
        p2p_register_registry(registry);
    }
    void TearDown() override
    {
        p2p_register_registry(nullptr);
        p2p_reset_staging_for_tests();
    }

    // Runs a synchronisation on a worker thread and lets its queued part run here.
    void syncFromWorker(DeviceData& store)
    {
        std::thread worker([&store] { store.syncP2PDevices(); });
        worker.join();
        EXPECT_NE(registry->listThread, std::this_thread::get_id()) << "the registry is read on the calling thread";
        // Row changes were queued for this thread by the worker. Without this call they would not
        // have happened when the test looks at the store.
        QCoreApplication::processEvents();
    }

    vxtest::AppTestEnv env;
    std::shared_ptr<FakeRegistry> registry;
};

TEST_F(RemoteSync, RowsComeOnTheInterfaceThreadAndTwoSyncsAddOnce)
{
    DeviceData store;
    QAbstractItemModelTester tester(store.deviceModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::set<Qt::HANDLE> insertThreads;
    // A direct connection runs the lambda on the thread that emits the signal, so an insertion
    // made on the worker would show up as a foreign thread id.
    QObject::connect(store.deviceModel, &QAbstractItemModel::rowsInserted, store.deviceModel,
        [&] { insertThreads.insert(QThread::currentThreadId()); }, Qt::DirectConnection);
    registry->add("aaa", 1);
    registry->add("bbb", 0);
    // The listed online value and the session are set against each other: aaa is listed online
    // without a peer and ends up with state 0, bbb is listed offline with an open channel and gets
    // state 1.
    registry->peers["bbb"] = std::make_shared<FakeRegistry::Peer>(true);

    syncFromWorker(store);
    syncFromWorker(store);
    EXPECT_EQ(store.deviceModel->rowCount(), 2);
    EXPECT_EQ(store.getDeviceNums(), 2);
    ASSERT_EQ(insertThreads.size(), 1u);
    EXPECT_EQ(*insertThreads.begin(), QThread::currentThreadId());

    ONVIF_DEVICE_EX* a = store.findP2PDeviceByUuid("urn:uuid:aaa");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->is_p2p, 1u);
    EXPECT_EQ(a->flag, 1);
    EXPECT_EQ(a->login_required, 1);
    EXPECT_EQ(a->onvif_device.authFailed, 1);
    EXPECT_EQ(a->onvif_device.wsSecurity, 1);
    EXPECT_EQ(a->state, 0u) << "listed, but no connected session carries it";
    EXPECT_STREQ(a->onvif_device.binfo.XAddr.host, "p2p://aaa");
    EXPECT_STREQ(a->full_xaddr, "p2p://aaa:80/onvif/device_service");
    EXPECT_STREQ(a->onvif_device.username, "admin");
    EXPECT_STREQ(a->rtsp, "rtsp://p2p://aaa/stream2") << "the sub stream is chosen first";
    EXPECT_EQ(a->advertised_stream, 2);
    EXPECT_EQ(store.findP2PDeviceByUuid("bbb")->state, 1u) << "an agent with an open channel makes it online";

    // A device the agents no longer list goes offline and stays.
    {
        // The inner block frees the lock before the next run. listDevices takes the same mutex on
        // the worker, and this thread would wait in join for ever.
        std::lock_guard<std::mutex> lock(registry->mutex);
        registry->devices.erase(registry->devices.begin());
    }
    syncFromWorker(store);
    EXPECT_EQ(store.deviceModel->rowCount(), 2);
    EXPECT_EQ(a->state, 0u);
    EXPECT_EQ(a->p2p_synced, 0);

    // Clearing keeps remote devices whose agent is alive, offline.
    const ONVIF_DEVICE_EX lan = makeDevice("10.0.0.1", 80);
    store.addDevice(&lan);
    // The LAN device goes, and so does aaa, which has no peer. bbb stays because its peer is
    // alive, but its state drops from 1 to 0.
    store.clearDevices();
    EXPECT_EQ(store.deviceModel->rowCount(), 1);
    ONVIF_DEVICE_EX* kept = store.getDeviceByUIIndex(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->onvif_device.binfo.EndpointReference, "urn:uuid:bbb");
    EXPECT_EQ(kept->state, 0u);
}

TEST_F(RemoteSync, SixtyFourStagingRecordsPerRun)
{
    DeviceData store;
    for (int i = 0; i < 70; i++)
        registry->add("cam" + std::to_string(i), 1);
    // One run takes the first 64 of the 70 listed devices, so cam0 to cam63 are stored and cam64
    // is not. A second run does not fetch the other six.
    syncFromWorker(store);
    EXPECT_EQ(store.getDeviceNums(), 64);
    EXPECT_EQ(store.findP2PDeviceByUuid("cam64"), nullptr);
    EXPECT_NE(store.findP2PDeviceByUuid("cam63"), nullptr);
    syncFromWorker(store);
    EXPECT_EQ(store.getDeviceNums(), 64) << "devices already stored keep being updated, new ones are skipped";
}

TEST_F(RemoteSync, WithoutAnAgentNothingIsListedOrAlive)
{
    // Undoes the registration made in SetUp, so the calls below have no registry to ask and answer
    // with nothing.
    p2p_register_registry(nullptr);
    DeviceData store;
    store.syncP2PDevices();
    EXPECT_EQ(store.getDeviceNums(), 0);
    EXPECT_FALSE(p2p_peer_alive_for_uuid("aaa"));
    EXPECT_EQ(p2p_list_devices(nullptr, 0), 0);
    EXPECT_STREQ(p2pSessionStateToText(4), "Connected");
    EXPECT_STREQ(p2pSessionStateToText(7), "Unknown");
    EXPECT_STREQ(p2pSessionStateToText(-1), "Unknown");
}

} // namespace
