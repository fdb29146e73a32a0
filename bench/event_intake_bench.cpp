// Event intake throughput, without the HTTP server in the way: a feeder thread
// parses Notify bodies of 10 messages as the receiver does after reading a request
// (the XML, then the message list) and delivers each through the kit's notify
// callback, as fast as it can, 20,000 of them per round. Two consumers take them:
//   window: the main window's intake (queue, drain on the interface thread into
//           the history and the device's stored messages), timed until its last
//           message was drained;
//   bare:   the least hand-over there is: the callback queues the messages under a
//           lock and wakes the interface thread when the queue was empty; that
//           thread takes the whole queue and only frees it, timed until the last
//           message was freed.
// Both sides pay the same parse and hand every message to the interface thread,
// which frees lists the feeder allocated; the window's side also pays its drain
// (history, store, rules). The result is the rate of
// the window over the bare consumer (goal: at least 0.8), median of alternating
// rounds, with the load. Over HTTP both sides were held at the same ~290 messages/s
// by the request round trips, which measured the server and not the intake.
//
// --slow-intake-us N delays the bench's own consumer of the drained messages by N
// microseconds per Notify (on the interface thread, inside the drain): a slowed
// intake, which must show as a missed goal (e.g. --slow-intake-us 200).
// --rounds N (default 5), --notifies N per round (default 20000); --only window|bare
// runs one side once (e.g. under perf record) and prints its rate.
#include "app/device_data.h"
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "bench/bench_app_env.h"
#include "bench/bench_process.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_consumer.h"
#include "onvif/services/events/tev_parse.h"
#include "ui/live/camera_event_intake.h"
#include "ui/main/onvifclient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kPerNotify = 10;
constexpr double kGoal = 0.8;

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

// What the receiver does with a request's body once it has it: parse the XML, the
// Notify's messages, and deliver them with the request's target. False when the
// body did not parse into a Notify.
bool deliverBody(const std::string& body, const std::string& target)
{
    std::string copy = body; // the parser works in place
    XMLN* root = xxx_hxml_parse(copy.data(), int(copy.size()));
    if (root == nullptr)
        return false;
    XMLN* soapBody = xml_node_soap_get(root, "Body");
    XMLN* notify = soapBody != nullptr ? soapBody->first_child : nullptr;
    const bool ok = notify != nullptr;
    if (ok) {
        Notify_REQ req;
        memset(&req, 0, sizeof(req));
        snprintf(req.PostUri, sizeof(req.PostUri), "%s", target.c_str());
        parse_NotifyMessage(notify, &req.MessageList);
        onvif_event_deliver(&req);
    }
    xml_node_del(root);
    return ok;
}

// The reference's consumer: messages queued by the feeder, taken and freed on
// the interface thread. Nothing but the hand-over and the free.
struct BareIntake {
    std::mutex mutex;
    std::vector<_NotificationMessageList*> queued; // guarded by mutex
    QObject receiver;                              // lives on the interface thread
    long freed = 0;                                // interface thread only
    long wanted = 0;
    QEventLoop* loop = nullptr;

    void drain()
    {
        std::vector<_NotificationMessageList*> lists;
        {
            std::lock_guard<std::mutex> lock(mutex);
            lists.swap(queued);
        }
        for (_NotificationMessageList*& list : lists) {
            freed += onvif_get_NotificationMessages_nums(list);
            onvif_free_NotificationMessages(&list);
        }
        if (freed >= wanted && loop != nullptr)
            loop->quit();
    }
};

void toBare(Notify_REQ* notify, void* owner)
{
    auto* bare = static_cast<BareIntake*>(owner);
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(bare->mutex);
        wake = bare->queued.empty();
        bare->queued.push_back(notify->MessageList);
    }
    notify->MessageList = nullptr;
    if (wake)
        QMetaObject::invokeMethod(&bare->receiver, [bare] { bare->drain(); }, Qt::QueuedConnection);
}

// The window's own receiver callback does exactly this.
void toIntake(Notify_REQ* notify, void* intake)
{
    static_cast<CameraEventIntake*>(intake)->onEventNotify(notify);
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

struct Options {
    int rounds = 5;
    int notifies = 20000;
    int slowUs = 0;
    std::string only; // "window" or "bare": that side alone, once
};

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i++) {
        if (strcmp(argv[i], "--rounds") == 0)
            o.rounds = std::max(1, atoi(argv[++i]));
        else if (strcmp(argv[i], "--notifies") == 0)
            o.notifies = std::max(100, atoi(argv[++i]));
        else if (strcmp(argv[i], "--slow-intake-us") == 0)
            o.slowUs = std::max(0, atoi(argv[++i]));
        else if (strcmp(argv[i], "--only") == 0)
            o.only = argv[++i];
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    const Options opt = parseOptions(argc, argv);
    BenchAppEnv env(argc, argv, "VMS-bench");
    if (!env.ok())
        return 1;

    g_pDevData = new DeviceData(nullptr);
    OnvifClient::options().discovery = false;
    OnvifClient::options().deviceReads = false;
    OnvifClient::options().eventAddress = QStringLiteral("127.0.0.1");
    OnvifClient::options().eventPort = freePort();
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
    const std::string body = notifyBody();
    const std::string target = path;
    if (!deliverBody(body, "/nowhere")) { // no consumer path: the intake drops it
        std::fprintf(stderr, "event_intake_bench: the Notify body did not parse\n");
        return 1;
    }
    QCoreApplication::processEvents();

    const long perRound = long(opt.notifies) * kPerNotify;
    long drained = 0;
    QEventLoop loop;
    QObject::connect(&window, &OnvifClient::eventNotifyEx, [&](ONVIF_DEVICE_EX*, int n) {
        if (opt.slowUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(opt.slowUs));
        drained += n;
        if (drained >= perRound)
            loop.quit();
    });

    auto feed = [&] {
        for (int i = 0; i < opt.notifies; i++)
            deliverBody(body, target);
    };
    // Messages per second into the window's history.
    auto windowRound = [&]() -> double {
        drained = 0;
        onvif_set_event_notify_cb(toIntake, window.cameraEventIntake());
        QElapsedTimer clock;
        clock.start();
        std::thread feeder(feed);
        QTimer limit; // a round that stalls ends here, not in a later round
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(120000);
        loop.exec();
        const double s = double(clock.nsecsElapsed()) / 1e9;
        feeder.join();
        QCoreApplication::processEvents();
        if (drained < perRound) {
            std::fprintf(stderr, "event_intake_bench: the window drained %ld of %ld messages\n", drained, perRound);
            return -1;
        }
        return double(perRound) / s;
    };
    // Messages per second freed on the interface thread by the bare consumer.
    BareIntake bare;
    bare.wanted = perRound;
    bare.loop = &loop;
    auto bareRound = [&]() -> double {
        bare.freed = 0;
        onvif_set_event_notify_cb(toBare, &bare);
        QElapsedTimer clock;
        clock.start();
        std::thread feeder(feed);
        QTimer limit; // a round that stalls ends here, not in a later round
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(120000);
        loop.exec();
        const double s = double(clock.nsecsElapsed()) / 1e9;
        feeder.join();
        QCoreApplication::processEvents();
        if (bare.freed != perRound) {
            std::fprintf(stderr, "event_intake_bench: the bare consumer freed %ld of %ld messages\n", bare.freed,
                perRound);
            return -1;
        }
        return double(perRound) / s;
    };

    std::printf("event_intake_bench: %d Notifies of %d messages per round, parsed and delivered from a thread%s\n",
        opt.notifies, kPerNotify,
        opt.slowUs > 0 ? (" (intake slowed by " + std::to_string(opt.slowUs) + " us per Notify)").c_str() : "");
    if (opt.only == "window" || opt.only == "bare") {
        const double rate = opt.only == "window" ? windowRound() : bareRound();
        onvif_set_event_notify_cb(nullptr, nullptr);
        std::printf("  %s alone: %.0f messages/s | %s\n", opt.only.c_str(), rate, bench_load_text().c_str());
        onvif_consumer_revoke(&device->onvif_device);
        return rate > 0 ? 0 : 1;
    }
    const BenchRounds r = bench_alternate("messages/s, window vs bare", opt.rounds, windowRound, bareRound);
    onvif_set_event_notify_cb(nullptr, nullptr);
    std::printf("  window (queue, drain, history, store): %.0f messages/s; bare (hand-over, free): %.0f messages/s "
                "(medians of %d; history %d, stored %u)\n",
        r.oursMedian(), r.referenceMedian(), int(r.ours.size()),
        int(window.cameraEventIntake()->liveCameraEventHistory().events.size()), device->onvif_device.notifyCount);
    bench_print_ratio("event intake, window rate over bare rate", r.ok ? r.ratioMedian() : -1, kGoal,
        BenchGoal::AtLeast);
    onvif_consumer_revoke(&device->onvif_device);
    return 0;
}
