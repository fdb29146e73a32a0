// Event intake throughput: Notify requests of 10 messages posted at full speed for
// 10 s to the notification receiver on loopback, once into the main window (queue,
// drain, decode into the history, store with the device) and once into a callback
// that only frees the messages. Prints messages per second of both and their
// ratio. Goal: the window at 0.8 x the bare receiver or better. Both receivers are
// set up as the window sets up its own (IPv6 on, 100 clients). A third figure
// hands ready message lists to the window's intake straight from a thread, the
// intake's own ceiling without HTTP.
#include "app/device_data.h"
#include "base/net_conn.h"
#include "bench/bench_app_env.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_consumer.h"
#include "ui/main/onvifclient.h"
#include "ui/live/camera_event_intake.h"

#include <QElapsedTimer>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kSeconds = 10;
constexpr int kPerNotify = 10;

std::string notifyBody()
{
    std::string messages;
    for (int i = 0; i < kPerNotify; i++) {
        messages += "<wsnt:NotificationMessage><wsnt:Topic Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/"
                    "ConcreteSet\">tns1:RuleEngine/CellMotionDetector/Motion</wsnt:Topic><wsnt:Message>"
                    "<tt:Message UtcTime=\"2024-01-01T00:00:00Z\" PropertyOperation=\"Changed\"><tt:Source>"
                    "<tt:SimpleItem Name=\"VideoSourceConfigurationToken\" Value=\"VSC_1\"/></tt:Source><tt:Data>"
                    "<tt:SimpleItem Name=\"IsMotion\" Value=\"true\"/></tt:Data></tt:Message></wsnt:Message>"
                    "</wsnt:NotificationMessage>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
           "xmlns:tns1=\"http://www.onvif.org/ver10/topics\"><s:Body><wsnt:Notify>" +
        messages + "</wsnt:Notify></s:Body></s:Envelope>";
}

// Posts Notify requests to path until stop; one connection per request, as
// cameras do. Returns the requests answered.
void poster(int port, const std::string& path, std::atomic_bool& stop, std::atomic<long>& answered)
{
    const std::string body = notifyBody();
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml"
                                                 "\r\nConnection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    char buffer[1024];
    while (!stop.load()) {
        const int fd = tcp_connect("127.0.0.1", port, 3000);
        if (fd <= 0)
            continue;
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        while (recv(fd, buffer, sizeof(buffer), 0) > 0) {
        }
        close(fd);
        answered++;
    }
}

std::atomic<long> g_freed {0};

void freeOnly(Notify_REQ* notify, void*)
{
    g_freed += onvif_get_NotificationMessages_nums(notify->MessageList);
    onvif_free_NotificationMessages(&notify->MessageList);
}

int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(sa);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    close(fd);
    return ntohs(sa.sin_port);
}

// Runs the event loop for the bench's seconds while the poster posts to path.
long postFor(int port, const std::string& path)
{
    std::atomic_bool stop {false};
    std::atomic<long> answered {0};
    std::thread thread(poster, port, path, std::ref(stop), std::ref(answered));
    QTimer::singleShot(kSeconds * 1000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    stop = true;
    thread.join();
    // Whatever was queued before the stop is drained too.
    QCoreApplication::processEvents();
    return answered.load();
}

} // namespace

int main(int argc, char** argv)
{
    BenchAppEnv env(argc, argv, "VMS-bench");
    if (!env.ok())
        return 1;

    // The bare receiver: a callback that only frees.
    ONVIF_DEVICE bare {};
    char barePath[ONVIF_CONSUMER_PATH_MAX] = "";
    const int barePort = freePort();
    if (!onvif_event_init(1, "127.0.0.1", barePort, 0, nullptr, 0, nullptr, nullptr, 1, 100) ||
        !onvif_consumer_issue(&bare, 0, time(nullptr), barePath, sizeof(barePath))) {
        std::fprintf(stderr, "event_intake_bench: the receiver did not start\n");
        return 1;
    }
    onvif_set_event_notify_cb(freeOnly, nullptr);
    QElapsedTimer clock;
    clock.start();
    const long bareRequests = postFor(barePort, barePath);
    const double bareRate = double(g_freed.load()) * 1000.0 / double(clock.elapsed());
    onvif_set_event_notify_cb(nullptr, nullptr);
    onvif_consumer_revoke(&bare);
    onvif_event_deinit();

    // The window: queue, drain, history and the device's stored messages.
    g_pDevData = new DeviceData(nullptr);
    OnvifClient::options().discovery = false;
    OnvifClient::options().deviceReads = false;
    OnvifClient::options().eventAddress = QStringLiteral("127.0.0.1");
    OnvifClient::options().eventPort = freePort();
    long intake = 0;
    {
        OnvifClient window;
        ONVIF_DEVICE_EX record {};
        snprintf(record.onvif_device.binfo.XAddr.host, sizeof(record.onvif_device.binfo.XAddr.host), "127.0.0.1");
        record.onvif_device.binfo.XAddr.port = 9;
        snprintf(record.onvif_device.binfo.EndpointReference, sizeof(record.onvif_device.binfo.EndpointReference),
            "urn:uuid:bench");
        record.flag = 1;
        ONVIF_DEVICE_EX* device = g_pDevData->addDevice(&record);
        char path[ONVIF_CONSUMER_PATH_MAX] = "";
        if (device == nullptr || !window.cameraEventIntake()->eventReceiverRunning() ||
            !onvif_consumer_issue(&device->onvif_device, g_pDevData->getDeviceIndex(device), time(nullptr), path,
                sizeof(path))) {
            std::fprintf(stderr, "event_intake_bench: the window's receiver did not start\n");
            return 1;
        }
        QObject::connect(&window, &OnvifClient::eventNotifyEx, [&intake](ONVIF_DEVICE_EX*, int n) { intake += n; });
        clock.restart();
        const long windowRequests = postFor(OnvifClient::options().eventPort, path);
        const double windowRate = double(intake) * 1000.0 / double(clock.elapsed());

        // The intake alone: lists of 10 messages queued from a thread for the same time.
        intake = 0;
        std::atomic_bool stop {false};
        const std::string direct = "/subscription" + std::to_string(g_pDevData->getDeviceIndex(device)) + "/0";
        std::thread feeder([&window, &stop, &direct] {
            while (!stop.load()) {
                Notify_REQ req {};
                snprintf(req.PostUri, sizeof(req.PostUri), "%s", direct.c_str());
                for (int i = 0; i < kPerNotify; i++) {
                    _NotificationMessageList* node = onvif_add_NotificationMessage(&req.MessageList);
                    snprintf(node->NotificationMessage.Topic, sizeof(node->NotificationMessage.Topic),
                        "tns1:RuleEngine/CellMotionDetector/Motion");
                }
                window.cameraEventIntake()->onEventNotify(&req);
                std::this_thread::yield();
            }
        });
        clock.restart();
        QTimer::singleShot(kSeconds * 1000, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        stop = true;
        feeder.join();
        QCoreApplication::processEvents();
        const double directRate = double(intake) * 1000.0 / double(clock.elapsed());
        std::printf("event_intake_bench: %d s of Notify requests of %d messages on loopback\n", kSeconds, kPerNotify);
        std::printf("  receiver into a freeing callback: %.0f messages/s (%ld requests)\n", bareRate, bareRequests);
        std::printf("  receiver into the window's history: %.0f messages/s (%ld requests; history %d, stored %u)\n",
            windowRate, windowRequests,
            int(window.cameraEventIntake()->liveCameraEventHistory().events.size()), device->onvif_device.notifyCount);
        std::printf("  ratio: %.2f (goal >= 0.80)\n", bareRate > 0 ? windowRate / bareRate : 0.0);
        std::printf("  intake alone (lists queued from a thread): %.0f messages/s\n", directRate);
        onvif_consumer_revoke(&device->onvif_device);
    }
    return 0;
}
