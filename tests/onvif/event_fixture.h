// Event support against the camera simulator on loopback: the notification
// receiver on a free port at 127.0.0.1, a clock the test moves, the timer
// driven by the test unless it asks for the thread, and the notifications and
// disconnects the callbacks saw.
#pragma once

#include "tests/onvif/camera_sim_fixture.h"

#include "base/net_conn.h"
#include "onvif/device_state/onvif_device_release.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_renew.h"
#include "onvif/events/onvif_event_subscribe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vxtest {

inline std::atomic<time_t> g_event_test_now{1700000000};
inline time_t event_test_clock()
{
    return g_event_test_now.load();
}

// Polls pred every 5 ms for at most ms; its last answer.
inline bool wait_for(const std::function<bool()>& pred, int ms = 8000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One answer of the notification receiver.
struct ReceiverReply {
    int status = 0;
    std::string head, body;
    bool closed = false; // the receiver closed the connection after answering
};

// Sends raw bytes to the receiver and reads its answer up to the close.
inline ReceiverReply receiver_request(int port, const std::string& raw, const char* host = "127.0.0.1")
{
    ReceiverReply r;
    int fd = tcp_connect(host, port, 3000);
    if (fd <= 0)
        return r;
    struct timeval tv = {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    std::string in;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof(buf), 0)) > 0)
        in.append(buf, size_t(n));
    r.closed = n == 0;
    close(fd);
    size_t blank = in.find("\r\n\r\n");
    if (in.compare(0, 9, "HTTP/1.1 ") != 0 || blank == std::string::npos)
        return r;
    r.status = atoi(in.c_str() + 9);
    r.head = in.substr(0, blank);
    r.body = in.substr(blank + 4);
    return r;
}

// A POST of body to target, as a camera sends a Notify.
inline std::string notify_post(const std::string& target, const std::string& body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A Notify envelope with one motion message.
inline std::string notify_envelope(const std::string& inner = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
           "<s:Body>" +
           (inner.empty() ? std::string("<wsnt:Notify><wsnt:NotificationMessage><wsnt:Topic Dialect=\"x\">"
                                        "tns1:VideoSource/MotionAlarm</wsnt:Topic><wsnt:Message><tt:Message "
                                        "UtcTime=\"2024-01-02T03:04:05Z\"><tt:Data><tt:SimpleItem Name=\"State\" "
                                        "Value=\"true\"/></tt:Data></tt:Message></wsnt:Message>"
                                        "</wsnt:NotificationMessage></wsnt:Notify>")
                          : inner) +
           "</s:Body></s:Envelope>";
}

// The path of a consumer address ("http://host:port/path" -> "/path").
inline std::string url_path(const std::string& url)
{
    size_t scheme = url.find("://");
    size_t slash = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
    return slash == std::string::npos ? "" : url.substr(slash);
}

class EventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_.start("none"));
        g_event_test_now = 1700000000;
        onvif_event_set_clock(event_test_clock);
        onvif_event_set_tick_ms(3600 * 1000); // the test runs the passes itself unless it says otherwise
        for (int port = 30600; port < 30900 && port_ == 0; port++)
            if (onvif_event_init(1, "127.0.0.1", port, 0, nullptr, 0, nullptr, nullptr, 0, 8))
                port_ = port;
        ASSERT_NE(port_, 0);
        onvif_set_event_notify_cb(&EventTest::on_notify, this);
        init_device(&dev_);
    }

    void TearDown() override
    {
        onvif_set_subscribe_disconnect_cb(nullptr, nullptr);
        onvif_free_device(&dev_);
        onvif_event_deinit();
        onvif_set_event_notify_cb(nullptr, nullptr);
        onvif_event_set_clock(nullptr);
        onvif_event_set_tick_ms(0);
        std::lock_guard<std::mutex> lock(mutex_);
        for (Notify_REQ& n : notified_)
            onvif_free_NotificationMessages(&n.MessageList);
    }

    // A device record for the simulator with its event service address.
    void init_device(ONVIF_DEVICE* device)
    {
        sim_.init_device(device);
        onvif_XAddr& ev = device->Capabilities.Events.XAddr;
        snprintf(ev.host, sizeof(ev.host), "127.0.0.1");
        ev.port = sim_.port();
        snprintf(ev.path, sizeof(ev.path), "/onvif/event_service");
        device->Capabilities.Events.support = 1;
    }

    static void on_notify(Notify_REQ* notify, void* user)
    {
        auto* self = static_cast<EventTest*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->notified_.push_back(*notify); // the copy owns the list now
    }

    size_t notified_count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return notified_.size();
    }

    Notify_REQ notified(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return notified_.at(i);
    }

    // Requests of the simulator's log whose op is op.
    int sim_ops(const std::string& op)
    {
        int n = 0;
        for (const SimRequest& r : sim_.requests())
            n += r.op == op;
        return n;
    }

    // The simulator's log as the sequence of ops.
    std::vector<std::string> sim_op_sequence()
    {
        std::vector<std::string> out;
        for (const SimRequest& r : sim_.requests())
            out.push_back(r.op);
        return out;
    }

    // Notify POSTs of the simulator that got status.
    int sim_notify_status(int status)
    {
        std::string log = read_file(sim_.log_path());
        std::string want = "\"status\": \"" + std::to_string(status) + "\"";
        int n = 0;
        size_t at = 0;
        while ((at = log.find("\"op\": \"Notify\"", at)) != std::string::npos) {
            size_t end = log.find('\n', at);
            n += log.substr(at, end - at).find(want) != std::string::npos;
            at = end;
        }
        return n;
    }

    CameraSim sim_;
    int port_ = 0;
    ONVIF_DEVICE dev_{};
    std::mutex mutex_;
    std::vector<Notify_REQ> notified_;
};

} // namespace vxtest
