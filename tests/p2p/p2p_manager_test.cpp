// Agent sessions started and stopped for the configured list: the reconcile of
// enabled and disabled entries, a soft stop that returns while the session is still
// busy (it ends on its own supervisor thread), and the bounded wait at exit that
// names the sessions still running.
#include "p2p/session/p2p_rtc_peer.h"

#include "p2p/config/p2p_manager.h"

#include "base/sys_log.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace {

// Real time allowed for peers and threads to act (a loaded machine is slow); not a measure.
constexpr int kPeerWaitMs = 60000;

bool waitUntil(const std::function<bool()>& done, int wait_ms = kPeerWaitMs)
{
    for (int waited = 0; waited < wait_ms; waited += 5) {
        if (done())
            return true;
        usleep(5000);
    }
    return done();
}

int countLines(const std::string& text, const std::string& needle)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.find(needle) != std::string::npos;
    return n;
}

// A task that holds a supervisor thread until the test opens it; after a long
// guard it gives up by itself, so a caller that waited for it shows as a failure
// instead of a hang.
class Gate {
public:
    std::function<void()> task()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex_);
            entered_ = true;
            wake_.notify_all();
            if (!wake_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; }))
                gaveUp_ = true;
            left_ = true;
        };
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        wake_.notify_all();
    }
    bool entered()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }
    bool left()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return left_;
    }
    bool gaveUp()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return gaveUp_;
    }
    ~Gate() { open(); }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false, entered_ = false, left_ = false, gaveUp_ = false;
};

class P2PManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        log_set_level(LL_TRACE);
        log_init(dir_.file("client.log").c_str());
    }
    void TearDown() override { log_close(); }
    std::string logText() const { return vxtest::read_file(dir_.file("client.log")); }

    // Sessions against the given signalling port (0: none, they stay idle).
    P2PManager::SessionFactory factory(int port)
    {
        return [this, port](const P2PPeerEntry& e) {
            made_++;
            P2PSessionConfig c;
            if (port > 0)
                c.signalServer = "ws://127.0.0.1:" + std::to_string(port) + "/";
            c.ice.loopback_only = true;
            c.replyWaitMs = 2000;
            return std::make_shared<P2PRtcPeer>(e.id.toStdString(), e.verify.toStdString(), c);
        };
    }

    vxtest::TempDir dir_;
    std::atomic<int> made_{0};
};

P2PPeerEntry entry(const char* id, bool enabled)
{
    P2PPeerEntry e;
    e.id = QString::fromLatin1(id);
    e.verify = QStringLiteral("123456");
    e.enabled = enabled;
    return e;
}

TEST_F(P2PManagerTest, ASoftStopReturnsWhileTheSessionIsStillBusy)
{
    // The signalling server accepts and never answers: the session sits connecting.
    vxtest::PeerProcess silent;
    ASSERT_TRUE(silent.start("p2p/signal.mjs", {"--mode", "silent"}));
    P2PManager manager(factory(silent.port()));
    P2PPeerMap entries;
    entries["AGENT1"] = entry("AGENT1", true);
    manager.reconcile(entries);
    ASSERT_TRUE(entries["AGENT1"].peer);
    std::shared_ptr<P2PRtcPeer> probe = entries["AGENT1"].peer;
    ASSERT_TRUE(waitUntil([&] { return probe->signal().isConnecting(); }));
    // Its supervisor is held by other work, as a stalled library call would hold it.
    Gate gate;
    probe->supervisor()->enqueueTask(gate.task());
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    std::weak_ptr<P2PRtcPeer> weak = probe;
    probe.reset();

    manager.softStopPeer(entries["AGENT1"]);

    // Returned with the supervisor still held: nothing here waited for it.
    EXPECT_FALSE(gate.left());
    EXPECT_FALSE(entries["AGENT1"].peer);
    EXPECT_EQ(entries.size(), 1u) << "the entry stays";
    EXPECT_FALSE(weak.expired()) << "the session ends on its own thread, later";
    EXPECT_EQ(manager.sessionsStillEnding(), 1);

    gate.open();
    EXPECT_TRUE(manager.waitForStopped(kPeerWaitMs).empty());
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(gate.gaveUp());
    EXPECT_EQ(countLines(logText(), "still running at exit"), 0);
}

TEST_F(P2PManagerTest, TheWaitAtExitIsBoundedAndNamesTheSessionsStillRunning)
{
    P2PManager manager(factory(0));
    P2PPeerMap entries;
    for (const char* id : {"FREE1", "STUCK2", "FREE3"})
        entries[id] = entry(id, true);
    manager.reconcile(entries);
    ASSERT_EQ(made_.load(), 3);
    Gate gate;
    entries["STUCK2"].peer->supervisor()->enqueueTask(gate.task());
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));

    manager.stopAll(entries);
    for (const auto& [id, e] : entries)
        EXPECT_FALSE(e.peer) << id.toStdString();
    ASSERT_TRUE(waitUntil([&] { return manager.sessionsStillEnding() == 1; }));

    const std::vector<std::string> running = manager.waitForStopped(200);
    EXPECT_EQ(running, std::vector<std::string>{"STUCK2"});
    EXPECT_EQ(countLines(logText(), "Session of agent STUCK2 still running at exit"), 1) << logText();
    EXPECT_FALSE(gate.left());

    gate.open();
    EXPECT_TRUE(manager.waitForStopped(kPeerWaitMs).empty());
}

TEST_F(P2PManagerTest, TheReconcileStartsEnabledEntriesAndStopsDisabledOnes)
{
    P2PManager manager(factory(0));
    P2PPeerMap entries;
    entries["ON1"] = entry("ON1", true);
    entries["OFF2"] = entry("OFF2", false);
    manager.reconcile(entries);
    EXPECT_EQ(made_.load(), 1);
    ASSERT_TRUE(entries["ON1"].peer);
    EXPECT_FALSE(entries["OFF2"].peer);
    std::weak_ptr<P2PRtcPeer> first = entries["ON1"].peer;

    // Again: a running session is kept.
    manager.reconcile(entries);
    EXPECT_EQ(made_.load(), 1);
    EXPECT_EQ(entries["ON1"].peer, first.lock());

    entries["ON1"].enabled = false;
    entries["OFF2"].enabled = true;
    manager.reconcile(entries);
    EXPECT_FALSE(entries["ON1"].peer);
    ASSERT_TRUE(entries["OFF2"].peer);
    EXPECT_EQ(made_.load(), 2);
    EXPECT_TRUE(manager.waitForStopped(kPeerWaitMs).empty());
    EXPECT_TRUE(first.expired());

    // Entries without a session: nothing to start or stop.
    P2PPeerEntry none = entry("NONE3", true);
    manager.startPeerAsync(none);
    manager.softStopPeer(none);
    EXPECT_FALSE(none.peer);
    EXPECT_EQ(manager.sessionsStillEnding(), 0);
    manager.stopAll(entries);
    EXPECT_TRUE(manager.waitForStopped(kPeerWaitMs).empty());
}

} // namespace
