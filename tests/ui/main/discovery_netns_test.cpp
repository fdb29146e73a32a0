// Discovery end to end in two private namespaces joined by a veth pair: the window
// in the client one, the WS-Discovery responder and the camera simulator in the
// other. A real ProbeMatch brings the camera in, its read fills the channel rows,
// Bye and Hello take it offline and back; a Discover click tells how many answered.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "tests/common/netns.h"
#include "tests/common/test_util.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/main/status_bar.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using vxtest::processUntil;

// Runs a real window against two Python peers. Peers starts the simulator first, because the
// responder has to announce the port the simulator prints. Each test then sets the discovery
// options and moves its own thread into the client namespace before it builds the window, since a
// Linux socket belongs to the namespace of the thread that opens it and new threads inherit that
// namespace. From there the tests pump the event loop until the store shows the expected state.
struct Peers {
    // Declared first and therefore destroyed last: both process objects go before the namespaces
    // they run in and the folder that holds the log.
    vxtest::VethNetns netns;
    vxtest::TempDir dir;
    std::string log;
    vxtest::NetnsProcess sim;
    vxtest::NetnsProcess responder;
    int port = 0;

    bool start(const std::string& auth)
    {
        if (!netns.create())
            return false;
        log = dir.file("sim.jsonl");
        const std::string peers = vxtest::source_dir() + "/tests/peers/";
        std::string line;
        // The -u switch turns off Python's output buffering, so the line with the port arrives as
        // soon as it is printed.
        if (!sim.start(netns.responder(), {"/usr/bin/python3", "-u", peers + "camera_sim.py", "--host",
                vxtest::VethNetns::RESPONDER_IPV4, "--channels", "2", "--auth", auth, "--log", log}) ||
            !sim.read_line(&line))
            return false;
        // atoi gives 0 for text that is not a number, which the check below turns into a failed
        // start.
        port = atoi(line.c_str());
        return port > 0 &&
               responder.start(netns.responder(), {"/usr/bin/python3", "-u", peers + "wsd_responder.py", "--ipv4",
                   vxtest::VethNetns::RESPONDER_IPV4, "--port", line, "--devices", "1"}) &&
               responder.wait_for("ready");
    }

    int profileReads() const
    {
        // Opened afresh on each call, so lines the simulator has added since are counted. The
        // match is on the raw JSON text, including the space after the colon.
        std::ifstream in(log);
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            n += line.find("\"op\": \"GetProfiles\"") != std::string::npos;
        return n;
    }
};

QString rowTexts(DeviceModel* model, int row)
{
    QString all;
    // The separator keeps a searched text from matching across the end of one column and the start
    // of the next.
    for (int column = 0; column < model->columnCount(); column++)
        all += model->index(row, column).data(Qt::DisplayRole).toString() + '|';
    return all;
}

TEST(DiscoveryEndToEnd, ProbeMatchReadByeAndHello)
{
    VX_SKIP_WITHOUT_NETNS();
    Peers peers;
    ASSERT_TRUE(peers.start("none"));
    vxtest::WindowTestEnv env;
    OnvifClient::options().discovery = true;
    vxtest::ThreadInNetns inside(peers.netns.client());
    ASSERT_TRUE(inside.ok());
    OnvifClient window;

    ASSERT_TRUE(processUntil([&] { return env.store.getDeviceNums() == 1; }));
    ONVIF_DEVICE_EX* device = env.store.getDeviceByUIIndex(0);
    EXPECT_STREQ(device->onvif_device.binfo.XAddr.host, vxtest::VethNetns::RESPONDER_IPV4);
    EXPECT_EQ(device->onvif_device.binfo.XAddr.port, peers.port);
    DeviceModel* model = env.store.deviceModel;
    // info_thread is also 0 before a read begins, so the wait asks for the channel rows as well:
    // two, from the simulator's --channels 2.
    ASSERT_TRUE(processUntil([&] { return device->info_thread == 0 && model->rowCount(model->index(0, 0)) == 2; }));
    EXPECT_EQ(env.store.getDeviceNums(), 1) << "later answers merge into the same row";
    int streams = 0;
    for (const ONVIF_PROFILE* p = device->onvif_device.profiles; p; p = p->next)
        streams += p->StreamUri[0] != '\0';
    // Profiles that received a stream address; the simulator's two channels yield four in all.
    EXPECT_EQ(streams, 4);
    EXPECT_EQ(device->state, 1u);

    ASSERT_TRUE(peers.responder.write_line("bye 1"));
    ASSERT_TRUE(processUntil([&] { return device->state == 0; }));
    EXPECT_EQ(model->rowCount(), 1) << "a Bye keeps the camera";
    // Taken after the Bye and before the Hello, so a higher count later means a read that came
    // with the return.
    const int reads = peers.profileReads();

    ASSERT_TRUE(peers.responder.write_line("hello 1"));
    ASSERT_TRUE(processUntil([&] { return device->state == 1; }));
    // The state turns to 1 on its own account, so the read needs its own wait: a new GetProfiles
    // in the log, and the read finished.
    EXPECT_TRUE(processUntil([&] { return peers.profileReads() > reads && device->info_thread == 0; }))
        << "back with a read";
}

TEST(DiscoveryEndToEnd, ACameraWithALoginShowsLoginRequired)
{
    VX_SKIP_WITHOUT_NETNS();
    Peers peers;
    ASSERT_TRUE(peers.start("wsse"));
    vxtest::WindowTestEnv env;
    OnvifClient::options().discovery = true;
    vxtest::ThreadInNetns inside(peers.netns.client());
    ASSERT_TRUE(inside.ok());
    OnvifClient window;

    ASSERT_TRUE(processUntil([&] { return env.store.getDeviceNums() == 1; }));
    ONVIF_DEVICE_EX* device = env.store.getDeviceByUIIndex(0);
    ASSERT_TRUE(processUntil([&] { return device->login_required == 1 && device->info_thread == 0; }));
    EXPECT_EQ(device->state, 1u) << "the camera answers; it only wants a login";
    EXPECT_TRUE(rowTexts(env.store.deviceModel, 0).contains(QStringLiteral("Login required")))
        << rowTexts(env.store.deviceModel, 0).toStdString();
}

TEST(DiscoveryEndToEnd, ADiscoverClickSaysHowManyCamerasAnswered)
{
    VX_SKIP_WITHOUT_NETNS();
    Peers peers;
    ASSERT_TRUE(peers.start("none"));
    vxtest::WindowTestEnv env;
    OnvifClient::options().discovery = true;
    OnvifClient::options().deviceReads = false;
    OnvifClient::options().discoveryRoundMs = 600000; // the test ends the round once the answer is in
    OnvifClient::options().discoveryNoticeMs = 600000;
    vxtest::ThreadInNetns inside(peers.netns.client());
    ASSERT_TRUE(inside.ok());
    OnvifClient window;
    ASSERT_TRUE(processUntil([&] { return env.store.getDeviceNums() == 1; }));

    // Counted on the UI thread after the window's own intake of the same answer.
    int answers = 0;
    // The queued connection runs the lambda on the window's thread, so a plain int is enough for
    // the counter.
    QObject::connect(&window, &OnvifClient::probeMatched, &window, [&answers] { answers++; }, Qt::QueuedConnection);
    auto* discover = window.findChild<QPushButton*>(QStringLiteral("btnRefresh"));
    auto* pill = window.findChild<QLabel*>(QStringLiteral("labelConnectionStatus"));
    ASSERT_TRUE(discover != nullptr && pill != nullptr);
    discover->click();
    EXPECT_EQ(pill->text(), QStringLiteral("Discovering and refreshing cameras..."));
    ASSERT_TRUE(processUntil([&] { return answers > 0; })) << "the click sends a probe the camera answers";
    // Ended by hand, since a round of 600000 ms lasts far longer than the 30 seconds processUntil
    // waits.
    window.statusBar()->finishDiscoveryRound();
    // The text counts cameras that answered, not cameras that were added: this one was in the list
    // before the click.
    EXPECT_EQ(pill->text(), QStringLiteral("1 camera answered discovery"));
    EXPECT_EQ(env.store.getDeviceNums(), 1);
}

} // namespace
