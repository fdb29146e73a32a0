// Event support start-up and the notification receiver: where it listens, the
// local address it hands out, and the status it answers every request with.
#include "tests/onvif/event_fixture.h"

#include "base/http_srv.h"
#include "base/sys_log.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/child_run.h"
#include "onvif/events/onvif_event_addr.h"
#include "onvif/events/onvif_event_receiver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <regex>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using vxtest::EventTest;

// A free port for event support on 127.0.0.1, started there; 0 when none.
int start_events_somewhere(const char* addr = "127.0.0.1", int first = 30900)
{
    // Tries 200 ports in a row, by default 30900 to 31099, so one busy port does not fail the
    // test. Event support must be stopped when this is called: init also returns 1 when it is
    // already running, and then the first port would be handed back although nothing listens
    // there.
    for (int port = first; port < first + 200; port++)
        if (onvif_event_init(1, addr, port, 0, nullptr, 0, nullptr, nullptr, 0, 4))
            return port;
    return 0;
}

// Lines of text that contain fragment.
int count_lines(const std::string& text, const std::string& fragment)
{
    // Walks the text line by line and adds at most 1 for each line, so a fragment that occurs
    // twice in one line still counts once.
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text and is counted too. The step
        // to end + 1 then puts start past the end, which stops the loop.
        if (end == std::string::npos)
            end = text.size();
        n += text.substr(start, end - start).find(fragment) != std::string::npos ? 1 : 0;
        start = end + 1;
    }
    return n;
}

// The phrase the status line must carry after the code. A status that is not listed gives "?", so
// a new case with another code needs its phrase added here.
std::string reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    default: return "?";
    }
}

bool can_connect(const char* host, int port)
{
    // Only a descriptor above 0 counts as connected. The socket is closed again at once, as just
    // the fact that somebody listens matters here.
    int fd = tcp_connect(host, port, 1000);
    if (fd > 0)
        close(fd);
    return fd > 0;
}

// Checks the running state three ways, by the flag, the server pointer and a real connection, both
// after the start and after the stop.
TEST(EventStartup, StartsOnceListensWhereAskedAndStops)
{
    int port = start_events_somewhere();
    ASSERT_NE(port, 0);
    EXPECT_EQ(onvif_event_running(), 1);
    http_srv_s* srv = onvif_event_server(0);
    ASSERT_NE(srv, nullptr);
    EXPECT_STREQ(srv->v4_text, "127.0.0.1");
    EXPECT_EQ(srv->max_clients, 4u);
    EXPECT_EQ(onvif_event_server(1), nullptr); // no HTTPS receiver was asked for
    EXPECT_TRUE(can_connect("127.0.0.1", port));
    // A second start changes nothing.
    EXPECT_EQ(onvif_event_init(1, "127.0.0.1", port + 1, 0, nullptr, 0, nullptr, nullptr, 0, 4), 1);
    // The return value 1 is the same for a fresh start and a repeated one, so the silent second
    // port and the unchanged server pointer are what show that nothing new was started.
    EXPECT_FALSE(can_connect("127.0.0.1", port + 1));
    EXPECT_EQ(onvif_event_server(0), srv);

    onvif_event_deinit();
    EXPECT_EQ(onvif_event_running(), 0);
    EXPECT_EQ(onvif_event_server(0), nullptr);
    EXPECT_FALSE(can_connect("127.0.0.1", port));
    onvif_event_deinit(); // again: nothing left to stop
}

TEST(EventStartup, TheApplicationsSettings)
{
    // Port 30100, 100 clients: two receive threads and 200 renew entries.
    if (!onvif_event_init(1, "127.0.0.1", ONVIF_EVENT_DEFAULT_PORT, 0, nullptr, 0, nullptr, nullptr, 1, 100))
        GTEST_SKIP() << "port " << ONVIF_EVENT_DEFAULT_PORT << " is taken here";
    http_srv_s* srv = onvif_event_server(0);
    ASSERT_NE(srv, nullptr);
    // The server runs two threads for 100 clients. The port below is kept in network byte order,
    // hence ntohs.
    EXPECT_EQ(srv->thread_count, 2u);
    EXPECT_EQ(ntohs(srv->v4_addr.sin_port), ONVIF_EVENT_DEFAULT_PORT);
    // One device more than the 200 entries. Each successful add contributes 1 to the sum, so 201
    // calls must give 200, with one device turned away.
    std::vector<ONVIF_DEVICE> devices(201);
    int added = 0;
    for (ONVIF_DEVICE& d : devices)
        added += onvif_event_timer_add(&d);
    EXPECT_EQ(added, 200);
    // Deletes all 201 devices, so the one that got no entry goes through the delete call as well.
    for (ONVIF_DEVICE& d : devices)
        onvif_event_timer_del(&d);
    onvif_event_deinit();
}

// A plain HTTP server takes the port first; event support must then fail there, fail again when
// HTTPS is asked for, and still start normally afterwards.
TEST(EventStartup, ATakenPortFailsAndLeavesNothingRunning)
{
    http_srv_s other;
    int port = 0;
    // Ends as soon as a port is found. The range 31100 to 31299 lies clear of the default range of
    // start_events_somewhere.
    for (int p = 31100; p < 31300 && port == 0; p++)
        if (http_srv_init(&other, "127.0.0.1", p, 4, 0, nullptr, nullptr, 0))
            port = p;
    ASSERT_NE(port, 0);
    {
        // The block limits the capture to this one failed start, so the line counts below are not
        // mixed with messages of the later starts.
        vxtest::KitLogCapture log(LL_TRACE);
        ASSERT_TRUE(log.ok());
        EXPECT_EQ(onvif_event_init(1, "127.0.0.1", port, 0, nullptr, 0, nullptr, nullptr, 0, 4), 0);
        // One line says it all: the address and the system's reason.
        EXPECT_TRUE(log.has("WARN", "Event receiver not started: bind 127.0.0.1:" + std::to_string(port) +
                                        " failed: " + strerror(EADDRINUSE)))
            << log.text();
        EXPECT_EQ(count_lines(log.text(), "Event receiver"), 1) << log.text();
        EXPECT_EQ(count_lines(log.text(), "bind"), 1) << log.text();
    }
    EXPECT_EQ(onvif_event_running(), 0);
    EXPECT_EQ(onvif_event_server(0), nullptr);
    // The port has to be free before the HTTPS attempt, or that start could fail because of the
    // bind and prove nothing about HTTPS.
    http_srv_deinit(&other);
    // HTTPS is not part of this kit: asking for it fails the start cleanly.
    EXPECT_EQ(onvif_event_init(1, "127.0.0.1", port, 1, "127.0.0.1", port + 1, "c.pem", "k.pem", 0, 4), 0);
    EXPECT_EQ(onvif_event_running(), 0);
    // The plain HTTP port was part of the refused request. No connection there means the failed
    // start left no half-started receiver behind.
    EXPECT_FALSE(can_connect("127.0.0.1", port));
    ASSERT_NE(start_events_somewhere(), 0);
    onvif_event_deinit();
}

TEST(EventStartup, WithoutAnAddressNothingListensWhenOnlyLoopbackExists)
{
    // A child process in a network namespace of its own, which holds only lo; its
    // kit log and standard output go to files.
    vxtest::TempDir dir;
    const std::string log_base = dir.file("kit");
    const std::string out_path = dir.file("stdout");
    // Only the child leaves the shared network, so the tests that run later in this process keep
    // theirs. The exit status is its one direct answer; the two files carry the rest.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Creating a network namespace usually needs privileges. Status 77 tells the parent to
        // skip, apart from 2 for a failed setup and 1 for a wrong result.
        if (unshare(CLONE_NEWNET) != 0)
            _exit(77);
        if (freopen(out_path.c_str(), "w", stdout) == nullptr || log_time_init(log_base.c_str()) != 0)
            _exit(2);
        log_set_level(LL_TRACE);
        int r = onvif_event_init(1, nullptr, ONVIF_EVENT_DEFAULT_PORT, 0, nullptr, 0, nullptr, nullptr, 1, 100);
        // Closing the log and flushing stdout must come before _exit, which does not flush stdio
        // buffers; otherwise text could be missing from the files the parent reads.
        log_close();
        fflush(stdout);
        // _exit ends the child on the spot, without exit handlers or destructors, so it neither
        // goes on with the remaining tests nor runs the clean-up of dir, which the parent still
        // needs.
        _exit(r == 0 && onvif_event_server(0) == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(vxtest::wait_child(pid, &status, 120000), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Has to be looked at before the check for 0, or a machine without namespaces would report a
    // failure instead of a skip.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no network namespaces here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // It says what happened, once, and claims no bind it never tried.
    const std::string log = vxtest::read_file(log_base + ".log");
    EXPECT_NE(log.find("[WARN] Event receiver not started: no network address to listen on (port 30100)\r\n"),
        std::string::npos)
        << log;
    EXPECT_EQ(count_lines(log, "Event receiver"), 1) << log;
    EXPECT_EQ(count_lines(log, "bind") + count_lines(log, "Bind") + count_lines(log, "[ERROR]"), 0) << log;
    // Nothing may reach standard output either; the message belongs in the log alone.
    EXPECT_EQ(vxtest::read_file(out_path), "");
}

TEST(EventStartup, LocalAddressForConsumerAddresses)
{
    char ip[128] = "untouched";
    EXPECT_EQ(GetBestIp("127.0.0.1", ip, sizeof(ip)), 1);
    EXPECT_STREQ(ip, "127.0.0.1");
    EXPECT_EQ(GetBestIp("::1", ip, sizeof(ip)), 1);
    EXPECT_STREQ(ip, "::1");
    // Puts the marker back, because the calls above overwrote it. A failed GetBestIp must leave
    // the buffer as it was.
    strcpy(ip, "untouched");
    EXPECT_EQ(GetBestIp("", ip, sizeof(ip)), 0);
    EXPECT_STREQ(ip, "untouched");
    EXPECT_EQ(GetBestIp(nullptr, ip, sizeof(ip)), 0);

    // Without a server, nothing is chosen unless the device's network says so.
    EXPECT_EQ(GetEventServiceIp(0, 0, "127.0.0.1", ip, sizeof(ip)), 1);
    EXPECT_STREQ(ip, "127.0.0.1");
    EXPECT_EQ(GetEventServiceIp(0, 0, "", ip, sizeof(ip)), 0);
    EXPECT_STREQ(ip, "");

    // A configured address wins over the device's network.
    ASSERT_NE(start_events_somewhere(), 0);
    EXPECT_EQ(GetEventServiceIp(0, 1, "::1", ip, sizeof(ip)), 1);
    EXPECT_STREQ(ip, "127.0.0.1");
    char tiny[4];
    EXPECT_EQ(GetEventServiceIp(0, 0, "127.0.0.1", tiny, sizeof(tiny)), 1);
    EXPECT_STREQ(tiny, "127"); // cut, never overrun
    onvif_event_deinit();
}

TEST(EventStartup, IPv6DeviceGetsABracketedConsumerAddress)
{
    vxtest::PeerProcess sim;
    ASSERT_TRUE(sim.start("camera_sim.py", {"--auth", "none", "--host", "::1"}));
    // The receiver listens on ::1 as well, with ports from 31300 on, apart from the ranges used by
    // the other tests.
    int port = start_events_somewhere("::1", 31300);
    ASSERT_NE(port, 0);
    ONVIF_DEVICE d{};
    onvif_initDevice(&d, "::1", sim.port(), 0);
    onvif_SetReqTimeout(&d, 5000);
    // The event service address is filled in by hand, so Subscribe has a target without the device
    // being asked for its capabilities first.
    snprintf(d.Capabilities.Events.XAddr.host, sizeof(d.Capabilities.Events.XAddr.host), "::1");
    d.Capabilities.Events.XAddr.port = sim.port();
    snprintf(d.Capabilities.Events.XAddr.path, sizeof(d.Capabilities.Events.XAddr.path), "/onvif/event_service");
    ASSERT_EQ(Subscribe(&d, 2), 1);
    EXPECT_TRUE(std::regex_match(d.consumerAddress,
        std::regex("http://\\[::1\\]:" + std::to_string(port) + "/subscription2/[0-9]+/[0-9a-f]{32}")))
        << d.consumerAddress;
    // Posts to the very path that was issued, over IPv6, to show that the address is usable and
    // not only well formed.
    vxtest::ReceiverReply r = vxtest::receiver_request(port,
        vxtest::notify_post(vxtest::url_path(d.consumerAddress), vxtest::notify_envelope()), "::1");
    EXPECT_EQ(r.status, 200);
    onvif_free_device(&d);
    onvif_event_deinit();
}

TEST_F(EventTest, ReceiverAnswersEveryRequestWithAStatus)
{
    ASSERT_EQ(Subscribe(&dev_, 3), 1);
    const std::string live = vxtest::url_path(dev_.consumerAddress);
    const std::string notify = vxtest::notify_envelope();
    const std::string post_head = "POST " + live + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // One request with the status it must get and whether it must reach the notification callback.
    // The row with 104857600 bytes, which is 100 x 1024 x 1024, sends only its head, so the 413
    // has to come from the header alone.
    struct Case {
        const char* name;
        std::string request;
        int status;
        bool delivered;
    } cases[] = {
        {"Notify on the issued path", vxtest::notify_post(live, notify), 200, true},
        {"unknown token", vxtest::notify_post("/subscription3/1700000000/" + std::string(32, '0'), notify), 404,
            false},
        {"other path", vxtest::notify_post("/onvif/notify", notify), 404, false},
        {"longer path", vxtest::notify_post(live + "x", notify), 404, false},
        {"GET on the issued path", "GET " + live + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405, false},
        {"body is another operation", vxtest::notify_post(live, vxtest::notify_envelope("<wsnt:Renew/>")), 400,
            false},
        {"body is not XML", vxtest::notify_post(live, "hello, camera"), 400, false},
        {"root is not an envelope", vxtest::notify_post(live, "<wsnt:Notify xmlns:wsnt=\"x\"/>"), 400, false},
        {"envelope without body",
            vxtest::notify_post(live, "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"/>"), 400,
            false},
        {"empty body", post_head + "Content-Length: 0\r\n\r\n", 400, false},
        {"100 MB Content-Length", post_head + "Content-Length: 104857600\r\n\r\n", 413, false},
        {"malformed Content-Length", post_head + "Content-Length: 12x\r\n\r\n" + notify, 400, false},
        {"chunked body", post_head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 400, false},
    };
    // Running total of expected deliveries. Only the first row adds to it, so it stays at 1
    // through the other twelve, and a refused request that was delivered anyway fails under its
    // own name.
    size_t delivered = 0;
    for (const Case& c : cases) {
        vxtest::ReceiverReply r = vxtest::receiver_request(port_, c.request);
        EXPECT_EQ(r.status, c.status) << c.name;
        // rfind with position 0 can match only at the very start, so this compares the whole
        // status line, phrase included.
        EXPECT_EQ(r.head.rfind("HTTP/1.1 " + std::to_string(c.status) + " " + reason(c.status) + "\r\n", 0), 0u)
            << c.name << ": " << r.head;
        EXPECT_NE(r.head.find("\r\nConnection: close"), std::string::npos) << c.name << ": " << r.head;
        EXPECT_NE(r.head.find("\r\nContent-Length: 0"), std::string::npos) << c.name << ": " << r.head;
        EXPECT_EQ(r.body, "") << c.name;
        EXPECT_TRUE(r.closed) << c.name;
        delivered += c.delivered;
        EXPECT_EQ(notified_count(), delivered) << c.name;
    }
    ASSERT_EQ(notified_count(), 1u);
    Notify_REQ n = notified(0);
    ASSERT_EQ(onvif_get_NotificationMessages_nums(n.MessageList), 1);
    EXPECT_STREQ(n.MessageList->NotificationMessage.Topic, "tns1:VideoSource/MotionAlarm");
}

TEST_F(EventTest, AcceptsNotifyFromAnotherSourceAddressOfTheCamera)
{
    // The camera answers at 127.0.0.1 and notifies from 127.0.0.2: the path
    // decides, not the source address.
    ASSERT_EQ(Subscribe(&dev_, 6), 1);
    // A socket made by hand, because the source address has to be chosen before connecting.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GT(fd, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    // 0x7f000002 is 127.0.0.2. The source port stays 0, so the system picks a free one.
    from.sin_addr.s_addr = htonl(0x7f000002);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);
    std::string req = vxtest::notify_post(vxtest::url_path(dev_.consumerAddress), vxtest::notify_envelope());
    ASSERT_EQ(send(fd, req.data(), req.size(), MSG_NOSIGNAL), ssize_t(req.size()));
    char buf[256] = "";
    // "HTTP/1.1 200" is 12 characters long, so a shorter reply cannot hold more than the code.
    // Reading one byte less than the zeroed buffer keeps the text terminated.
    ASSERT_GT(recv(fd, buf, sizeof(buf) - 1, 0), 12);
    close(fd);
    EXPECT_EQ(std::string(buf).rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << buf;
    EXPECT_EQ(notified_count(), 1u);
}

} // namespace
