// The network dialog moving a camera away from the client's address, end to end
// in two private namespaces joined by a veth pair: the window (with discovery) in
// the client one; the camera simulator, a second address for it and the
// WS-Discovery responder in the other. The record follows the camera to the
// address it confirmed or announced in a Hello; a Hello naming another address
// changes nothing.
#include "ui/config/network_setting.h"

#include "app/device_caption.h"
#include "app/device_data.h"
#include "app/text_field.h"
#include "tests/common/netns.h"
#include "tests/common/test_util.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_list_controller.h"
#include "ui/kit/device_call.h"
#include "ui/main/onvifclient.h"
#include "ui/kit/prompt.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using vxtest::processUntil;

constexpr const char* kMovedIPv4 = "192.0.2.3";
constexpr const char* kOtherIPv4 = "192.0.2.9";

// One HTTP exchange with the simulator over the veth (the calling thread is in
// the client namespace); the body of the reply, empty on failure.
std::string httpTo(const char* host, int port, const std::string& request)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, host, &to.sin_addr);
    std::string in;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;)
            in.append(buffer, size_t(n));
    }
    close(fd);
    const size_t blank = in.find("\r\n\r\n");
    return blank == std::string::npos ? std::string() : in.substr(blank + 4);
}

struct Peers {
    vxtest::VethNetns netns;
    vxtest::TempDir dir;
    vxtest::NetnsProcess sim;
    vxtest::NetnsProcess responder;
    int port = 0;

    bool start()
    {
        if (!netns.create() || !vxtest::run_ip({"-n", netns.responder(), "addr", "add", std::string(kMovedIPv4) + "/24",
                                    "dev", vxtest::VethNetns::RESPONDER_IF}))
            return false;
        std::string line;
        if (!sim.start(netns.responder(), {"/usr/bin/python3", "-u", peers() + "camera_sim.py", "--host",
                vxtest::VethNetns::RESPONDER_IPV4, "--auth", "none", "--log", dir.file("sim.jsonl")}) ||
            !sim.read_line(&line))
            return false;
        port = atoi(line.c_str());
        return port > 0 && announce(vxtest::VethNetns::RESPONDER_IPV4);
    }
    static std::string peers() { return vxtest::source_dir() + "/tests/peers/"; }

    // A responder naming the camera at host (the previous one ends first: one
    // listens on the discovery port at a time).
    bool announce(const char* host)
    {
        responder.stop();
        return responder.start(netns.responder(),
                   {"/usr/bin/python3", "-u", peers() + "wsd_responder.py", "--ipv4", vxtest::VethNetns::RESPONDER_IPV4,
                       "--xaddr-host", host, "--port", std::to_string(port), "--devices", "1"}) &&
            responder.wait_for("ready");
    }
    bool hello() { return responder.write_line("hello 1") && responder.wait_for("sent hello"); }

    bool control(const std::string& json)
    {
        return !httpTo(vxtest::VethNetns::RESPONDER_IPV4, port,
            "POST /sim/control HTTP/1.1\r\nHost: sim\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(json.size()) + "\r\nConnection: close\r\n\r\n" + json)
                    .empty();
    }
    QJsonObject net()
    {
        const std::string body = httpTo(vxtest::VethNetns::RESPONDER_IPV4, port,
            "GET /sim/state HTTP/1.1\r\nHost: sim\r\nConnection: close\r\n\r\n");
        return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value("net_state").toObject();
    }
    int movedRequests() { return net().value("moved").toObject().value("requests").toInt(); }
    int interfaceReads()
    {
        std::ifstream in(dir.file("sim.jsonl"));
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            n += line.find("\"op\": \"GetNetworkInterfaces\"") != std::string::npos;
        return n;
    }
};

class NetworkCutOffNetns : public ::testing::TestWithParam<const char*> {};

TEST_P(NetworkCutOffNetns, TheRecordFollowsTheCameraToItsNewAddress)
{
    VX_SKIP_WITHOUT_NETNS();
    const std::string mode = GetParam();
    Peers peers;
    ASSERT_TRUE(peers.start());
    vxtest::WindowTestEnv env;
    Prompt::setHandler([&](const PromptRequest& request) {
        env.prompts.append(request);
        return request.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    OnvifClient::options().discovery = true;
    vxtest::ThreadInNetns inside(peers.netns.client());
    ASSERT_TRUE(inside.ok());
    OnvifClient window;

    ASSERT_TRUE(processUntil([&] { return env.store.getDeviceNums() == 1; }));
    ONVIF_DEVICE_EX* device = env.store.getDeviceByUIIndex(0);
    ASSERT_TRUE(processUntil([&] { return device->state == 1 && device->info_thread == 0; }));
    ASSERT_TRUE(peers.control("{\"net_move\": \"" + mode + "\"}"));

    NetworkSetting dialog(device, window.workers(), &window, Qt::WindowFlags());
    // The question names the camera as the tree does, with the address it is leaving.
    const QString camera = deviceCaption(device);
    ASSERT_TRUE(camera.endsWith(QStringLiteral("192.0.2.1"))) << camera.toStdString();
    dialog.setAddressMover([&](ONVIF_DEVICE_EX* moved, const QString& host, int port) {
        window.deviceList()->moveDeviceAddress(moved, host, port);
    });
    auto* confirm = dialog.findChild<QPushButton*>(QStringLiteral("btnConfirm"));
    ASSERT_TRUE(processUntil([&] { return confirm->isEnabled(); }));
    auto* address = dialog.findChild<QComboBox*>(QStringLiteral("cmbIPv4Address"));
    ASSERT_EQ(address->currentText(), QString::fromLatin1(vxtest::VethNetns::RESPONDER_IPV4));
    address->setEditText(QString::fromLatin1(kMovedIPv4));
    confirm->click();
    ASSERT_TRUE(processUntil([&] { return confirm->isEnabled(); }));
    ASSERT_EQ(env.prompts.size(), 1);
    EXPECT_TRUE(env.prompts[0].text.startsWith(QStringLiteral("This change moves %1 away").arg(camera)))
        << env.prompts[0].text.toStdString();

    if (mode == "silent") {
        const QString waiting = QStringLiteral("%1:%2").arg(kMovedIPv4).arg(peers.port);
        EXPECT_EQ(dialog.waitingAddress(), waiting);
        EXPECT_STREQ(device->onvif_device.binfo.XAddr.host, vxtest::VethNetns::RESPONDER_IPV4);
        // A Hello naming a third address changes nothing.
        const int reads = peers.interfaceReads();
        ASSERT_TRUE(peers.announce(kOtherIPv4));
        ASSERT_TRUE(peers.hello());
        QTest::qWait(500);
        EXPECT_EQ(dialog.waitingAddress(), waiting);
        EXPECT_STREQ(device->onvif_device.binfo.XAddr.host, vxtest::VethNetns::RESPONDER_IPV4);
        EXPECT_EQ(peers.interfaceReads(), reads);
        // The Hello naming the new address: the record moves there.
        ASSERT_TRUE(peers.announce(kMovedIPv4));
        ASSERT_TRUE(peers.hello());
        ASSERT_TRUE(processUntil([&] { return dialog.waitingAddress().isEmpty(); }));
    }
    ASSERT_TRUE(processUntil([&] { return textField(device->onvif_device.binfo.XAddr.host) == kMovedIPv4; }));
    EXPECT_EQ(device->onvif_device.binfo.XAddr.port, peers.port);
    // The record is read at the new address, and tab 0 with it.
    ASSERT_TRUE(processUntil([&] { return peers.movedRequests() >= 2 && device->info_thread == 0 && confirm->isEnabled(); }));
    EXPECT_EQ(device->state, 1u);
    EXPECT_EQ(address->currentText(), QString::fromLatin1(kMovedIPv4));

    // A Hello from the new address refreshes tab 0.
    if (mode == "answer") {
        ASSERT_TRUE(peers.announce(kMovedIPv4));
    }
    const int reads = peers.interfaceReads();
    ASSERT_TRUE(peers.hello());
    EXPECT_TRUE(processUntil([&] { return peers.interfaceReads() > reads; }));
    Prompt::setHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, NetworkCutOffNetns, ::testing::Values("answer", "silent"));

} // namespace
