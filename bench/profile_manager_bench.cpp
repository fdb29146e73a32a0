// The channel manager opening to its tree, over Media and Media2, on a camera of 32
// channels (64 profiles, each holding every kind of configuration): from
// construction to the tree listing every profile (a profile's rows are built when it
// is first expanded), beside the same requests made by the kit's entry points
// alone (the profiles and both source configuration lists). Both sides make their
// requests on a worker thread while the interface thread waits in its event loop
// for the end, as the dialog does, so neither pays a hand-over or a wake-up the
// other does not; rounds alternate which side goes first, 10 rounds per service,
// each printed with the load, and the median of the rounds' ratios is the result. Requests are counted from the simulator's log: the dialog
// must send no request the bare calls do not. Goal: at most 1.2 x the bare calls.
// Beside it, what expanding one profile costs, and building every profile's rows
// (the whole tree, as a listing needs it).
// Runs offscreen against the camera simulator on loopback.
#include "app/app_settings.h"
#include "app/device_data.h"
#include "bench/bench_app_env.h"
#include "bench/bench_peer.h"
#include "bench/bench_process.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"
#include "ui/kit/device_call.h"
#include "ui/kit/prompt.h"
#include "ui/profiles/channel_manager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 10;
constexpr int kChannels = 32;

// The simulator's request log: the operations logged since the last clear.
class RequestLog {
public:
    explicit RequestLog(QString path) : path_(std::move(path)) {}
    void clear() const { QFile(path_).resize(0); }
    QStringList ops() const
    {
        QFile file(path_);
        QStringList out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        static const QByteArray key = "\"op\": \"";
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype at = line.indexOf(key);
            if (at < 0)
                continue;
            const qsizetype from = at + key.size();
            out.append(QString::fromLatin1(line.mid(from, line.indexOf('"', from) - from)));
        }
        return out;
    }
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Gives every profile every kind: the analytics and metadata configurations that
// only the first profile holds are added to the others (Media, before measuring).
bool holdEveryKind(ONVIF_DEVICE* dev)
{
    trt_GetProfiles_RES res {};
    if (!onvif_trt_GetProfiles(dev, nullptr, &res))
        return false;
    bool ok = true;
    int count = 0;
    for (ONVIF_PROFILE* p = res.Profiles; p != nullptr; p = p->next, count++) {
        trt_AddConfiguration_REQ add {};
        snprintf(add.ProfileToken, sizeof(add.ProfileToken), "%s", p->token);
        if (p->VideoAnalyticsConfiguration == nullptr) {
            strcpy(add.ConfigurationToken, "VAC_1");
            ok = onvif_trt_AddVideoAnalyticsConfiguration(dev, &add, nullptr) && ok;
        }
        if (p->MetadataConfiguration == nullptr) {
            strcpy(add.ConfigurationToken, "MD_1");
            ok = onvif_trt_AddMetadataConfiguration(dev, &add, nullptr) && ok;
        }
    }
    onvif_free_profiles(&res.Profiles);
    return ok && count == 2 * kChannels;
}

// The opening's requests through the kit alone, each reply freed; false when a
// call failed.
bool bareOpening(ONVIF_DEVICE* dev, bool media2)
{
    bool ok = true;
    if (media2) {
        tr2_GetProfiles_REQ req {};
        req.TypeCount = 1;
        strcpy(req.Type[0], "All");
        tr2_GetProfiles_RES res {};
        ok = onvif_tr2_GetProfiles(dev, &req, &res) && ok;
        onvif_free_MediaProfiles(&res.Profiles);
        tr2_GetVideoSourceConfigurations_RES video {};
        ok = onvif_tr2_GetVideoSourceConfigurations(dev, nullptr, &video) && ok;
        onvif_free_VideoSourceConfigurations(&video.Configurations);
        tr2_GetAudioSourceConfigurations_RES audio {};
        ok = onvif_tr2_GetAudioSourceConfigurations(dev, nullptr, &audio) && ok;
        onvif_free_AudioSourceConfigurations(&audio.Configurations);
    } else {
        trt_GetProfiles_RES res {};
        ok = onvif_trt_GetProfiles(dev, nullptr, &res) && ok;
        onvif_free_profiles(&res.Profiles);
        trt_GetVideoSourceConfigurations_RES video {};
        ok = onvif_trt_GetVideoSourceConfigurations(dev, nullptr, &video) && ok;
        onvif_free_VideoSourceConfigurations(&video.Configurations);
        trt_GetAudioSourceConfigurations_RES audio {};
        ok = onvif_trt_GetAudioSourceConfigurations(dev, nullptr, &audio) && ok;
        onvif_free_AudioSourceConfigurations(&audio.Configurations);
    }
    return ok;
}

struct Variant {
    const char* name;
    bool media2;
    std::vector<double> dialogMs;
    std::vector<double> bareMs;
    QStringList dialogOps;
    QStringList bareOps;
    std::vector<double> expandOneMs;
    std::vector<double> fillAllMs;
    int openRows = 0;
    int rows = 0;
};

int countRows(const QTreeWidget& tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it != nullptr; ++it)
        n++;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    BenchAppEnv env(argc, argv, "VMS-bench");
    if (!env.ok())
        return 1;
    const QString log = QDir(env.home()).filePath(QStringLiteral("sim.jsonl"));
    BenchPeer sim;
    if (!sim.start(QStringLiteral(VX_PEERS_DIR), QStringLiteral("camera_sim.py"),
            {QStringLiteral("--auth"), QStringLiteral("none"), QStringLiteral("--channels"), QString::number(kChannels),
                QStringLiteral("--log"), log})) {
        std::fprintf(stderr, "profile_manager_bench: the camera simulator did not start\n");
        return 1;
    }
    if (!benchSimControl(sim.port(), "{\"media_fixture\": true}")) {
        std::fprintf(stderr, "profile_manager_bench: the simulator took no media fixture\n");
        return 1;
    }
    const RequestLog requests(log);

    saveEnableLogFlag(0);
    g_pDevData = new DeviceData(nullptr);
    ONVIF_DEVICE_EX record;
    memset(&record, 0, sizeof(record));
    record.flag = 1;
    ONVIF_DEVICE_EX* device = g_pDevData->addDevice(&record);
    if (device == nullptr)
        return 1;
    ONVIF_DEVICE* dev = &device->onvif_device;
    onvif_initDevice(dev, "127.0.0.1", sim.port(), 0);
    onvif_SetAuthInfo(dev, "admin", "admin");
    onvif_SetReqTimeout(dev, 10000);
    // Both services' profiles, sources and PTZ nodes in the stored record, as the
    // window keeps them after its read.
    if (!run_device_read(dev, MediaChoice::Media2).ok || dev->profiles == nullptr || !holdEveryKind(dev)) {
        std::fprintf(stderr, "profile_manager_bench: the camera could not be read\n");
        return 1;
    }
    device->state = 1;
    dev->curProfile = dev->profiles;
    Prompt::setHandler([](const PromptRequest& request) {
        std::fprintf(stderr, "profile_manager_bench: box \"%s\"\n", request.text.toUtf8().constData());
        return QMessageBox::Ok;
    });

    Variant variants[] = {{"Media  (ChannelManager) ", false, {}, {}, {}, {}, {}, {}, 0, 0},
        {"Media2 (ChannelManager2)", true, {}, {}, {}, {}, {}, {}, 0, 0}};
    bool counting = false; // the first round of each side warms the connections and caches
    std::vector<BenchRounds> results;
    for (Variant& v : variants) {
        auto dialogRound = [&]() -> double {
            requests.clear();
            QElapsedTimer clock;
            clock.start();
            double filled = -1;
            {
                std::unique_ptr<ChannelManager> dialog = v.media2
                    ? std::make_unique<ChannelManager2>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
                    : std::make_unique<ChannelManager>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
                // Waits in the event loop as the window does: a loop that polls would
                // take a core from the dialog's worker on a busy machine.
                QEventLoop loop;
                QObject::connect(dialog.get(), &ChannelManager::callEnded, &loop, &QEventLoop::quit);
                QTimer::singleShot(60000, &loop, &QEventLoop::quit);
                if (!dialog->isIdle())
                    loop.exec();
                if (dialog->isIdle())
                    filled = double(clock.nsecsElapsed()) / 1e6;
                QTreeWidget* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
                if (tree == nullptr || tree->topLevelItemCount() != 2 * kChannels) {
                    filled = -1;
                } else {
                    v.openRows = countRows(*tree);
                    QElapsedTimer step;
                    step.start();
                    tree->expandItem(tree->topLevelItem(0));
                    const double expandOne = double(step.nsecsElapsed()) / 1e6;
                    step.restart();
                    dialog->fillAllProfiles();
                    const double fillAll = double(step.nsecsElapsed()) / 1e6;
                    v.rows = countRows(*tree);
                    if (counting) {
                        v.expandOneMs.push_back(expandOne);
                        v.fillAllMs.push_back(fillAll);
                    }
                }
            }
            QApplication::processEvents();
            if (filled < 0) {
                std::fprintf(stderr, "profile_manager_bench: %s did not fill its tree with %d profiles\n", v.name,
                    2 * kChannels);
                return -1;
            }
            v.dialogOps = requests.ops();
            return filled;
        };
        auto bareRound = [&]() -> double {
            requests.clear();
            QElapsedTimer clock;
            clock.start();
            QEventLoop loop;
            bool ok = false;
            std::thread worker([&] {
                ok = bareOpening(dev, v.media2);
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
            loop.exec();
            const double bare = double(clock.nsecsElapsed()) / 1e6;
            worker.join();
            if (!ok) {
                std::fprintf(stderr, "profile_manager_bench: the bare calls of %s failed\n", v.name);
                return -1;
            }
            v.bareOps = requests.ops();
            return bare;
        };
        counting = false;
        if (dialogRound() < 0 || bareRound() < 0)
            return 1;
        counting = true;
        std::printf("%s:\n", v.name);
        results.push_back(bench_alternate("ms, dialog vs kit calls", kRounds, dialogRound, bareRound));
        v.dialogMs = results.back().ours;
        v.bareMs = results.back().reference;
    }
    Prompt::setHandler(nullptr);

    std::printf("channel manager opening to its tree, %d profiles with every kind (median of %d), %s:\n",
        2 * kChannels, kRounds, bench_load_text().c_str());
    int status = 0;
    for (size_t k = 0; k < results.size(); ++k) {
        const Variant& v = variants[k];
        std::printf("  %s  dialog %8.1f ms, %5d rows, %d requests | kit calls alone %8.1f ms, %d requests\n", v.name,
            bench_median(v.dialogMs), v.openRows, int(v.dialogOps.size()), bench_median(v.bareMs),
            int(v.bareOps.size()));
        std::printf("    %d rows at opening; one profile expanded %.2f ms; every profile's rows (%d) built %.1f ms\n",
            v.openRows, bench_median(v.expandOneMs), v.rows, bench_median(v.fillAllMs));
        if (v.dialogOps != v.bareOps) {
            std::printf("    requests differ: dialog [%s], kit calls [%s]\n", v.dialogOps.join(' ').toUtf8().constData(),
                v.bareOps.join(' ').toUtf8().constData());
            status = 1;
        }
        bench_print_ratio(std::string("channel manager ") + v.name + " opening over the kit calls",
            results[k].ok ? results[k].ratioMedian() : -1, 1.2);
    }
    g_pDevData->clearDevices();
    return status;
}
