// Round trips and wall time of the device read against the camera simulator on
// loopback: the read as `vx-onvif read` runs it (snapshot address only) and as
// the application runs it (snapshot image downloaded), beside a minimal
// sequence replayed on the same camera: one request per fact the tool prints
// (clock, identity, services with capabilities, video sources, PTZ nodes,
// profiles with their configurations, one stream address per profile, the
// snapshot address, the presets of the one PTZ node, the imaging settings).
// Runs alternate and the median is printed, as other processes share the CPU.
// Not a test: it prints the figures side by side, and the tool's read over the
// minimal sequence beside its goal (at most 1.5 x).
#include "base/kit_startup.h"
#include "bench/bench_process.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/device_state/onvif_media2_reads.h"
#include "onvif/device_state/onvif_media_reads.h"
#include "onvif/device_state/onvif_ptz_img_reads.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "onvif/device_state/onvif_transfer_reads.h"
#include "onvif/onvif_startup.h"
#include "onvif/services/ptz/ptz_req.h"
#include "onvif/services/ptz/ptz_res.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ROUNDS = 15;

// The camera simulator as a child process on a free loopback port; its request
// log (one JSON line per request) tells how many requests a read sent.
struct Camera {
    pid_t pid = -1;
    int port = 0;
    std::string log;

    bool start(const std::string& source_dir)
    {
        char dir[] = "/tmp/vx_onvif_read_bench_XXXXXX";
        if (mkdtemp(dir) == nullptr)
            return false;
        log = std::string(dir) + "/sim.jsonl";
        std::string script = source_dir + "/tests/peers/camera_sim.py";
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            execl("/usr/bin/python3", "python3", "-u", script.c_str(), "--auth", "wsse", "--log", log.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        struct pollfd pfd = {out[0], POLLIN, 0};
        while (pid > 0 && poll(&pfd, 1, 15000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        port = atoi(line.c_str());
        return port > 0;
    }
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
        unlink(log.c_str());
        rmdir(log.substr(0, log.rfind('/')).c_str());
    }
    void clear_log() const { truncate(log.c_str(), 0); }
    int logged_requests() const
    {
        FILE* f = fopen(log.c_str(), "r");
        if (f == nullptr)
            return 0;
        int lines = 0;
        for (int ch; (ch = fgetc(f)) != EOF;)
            lines += ch == '\n';
        fclose(f);
        return lines;
    }
};

void init_device(ONVIF_DEVICE* device, int port)
{
    memset(device, 0, sizeof(*device));
    onvif_initDevice(device, "127.0.0.1", port, 0);
    onvif_SetAuthInfo(device, "admin", "admin");
    onvif_SetAuthMethod(device, 1);
    onvif_SetReqTimeout(device, 5000);
}

// One request per fact the tool prints, nothing asked twice.
bool minimal_read(ONVIF_DEVICE* device)
{
    bool ok = GetSystemDateAndTime(device) && GetDeviceInformation(device) && GetServices(device) &&
              GetVideoSources(device) && GetNodes(device) && tr2_GetProfiles(device) &&
              tr2_GetStreamUris(device, "RTSP");
    char uri[512];
    ok = ok && device->MediaProfiles != nullptr &&
         onvif_get_snapshot(device, device->MediaProfiles->MediaProfile.token, uri, sizeof(uri), nullptr, nullptr);
    if (ok) {
        ptz_GetPresets_REQ req;
        memset(&req, 0, sizeof(req));
        snprintf(req.ProfileToken, sizeof(req.ProfileToken), "%s", device->MediaProfiles->MediaProfile.token);
        ptz_GetPresets_RES res;
        memset(&res, 0, sizeof(res));
        ok = onvif_ptz_GetPresets(device, &req, &res) != 0;
        onvif_free_PTZPresets(&res.PTZPresets);
    }
    return ok && GetImagingSettings(device);
}

struct Figure {
    Figure(const char* n, std::function<bool(ONVIF_DEVICE*)> r) : name(n), read(std::move(r)) {}
    const char* name;
    std::function<bool(ONVIF_DEVICE*)> read;
    int requests = 0;
    std::vector<double> ms;
    bool failed = false;
};

} // namespace

int main()
{
    const char* source = getenv("VX_SOURCE_DIR");
    std::string source_dir = source != nullptr ? source : VX_BENCH_SOURCE_DIR;
    if (!onvif_startup()) {
        fprintf(stderr, "onvif_read_bench: the ONVIF layer did not start\n");
        return 1;
    }
    Camera camera;
    if (!camera.start(source_dir)) {
        fprintf(stderr, "onvif_read_bench: the camera simulator did not start (/usr/bin/python3, %s)\n",
                source_dir.c_str());
        camera.stop();
        return 1;
    }
    Figure figures[] = {
        {"vx-onvif read (address only)",
         [](ONVIF_DEVICE* d) {
             DeviceReadPlan plan;
             plan.snapshotImage = false;
             return run_device_read(d, plan).ok;
         }},
        {"application read (image)", [](ONVIF_DEVICE* d) { return run_device_read(d, DeviceReadPlan()).ok; }},
        {"minimal sequence", minimal_read},
    };
    for (int round = 0; round < ROUNDS; round++) {
        for (Figure& f : figures) {
            ONVIF_DEVICE device;
            init_device(&device, camera.port);
            camera.clear_log();
            auto start = std::chrono::steady_clock::now();
            bool ok = f.read(&device);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            release_device_read(&device);
            f.failed = f.failed || !ok;
            f.ms.push_back(ms);
            f.requests = camera.logged_requests(); // the same every round
        }
    }
    camera.stop();
    printf("device read against the camera simulator on loopback (Media2 and PTZ, WS-Security), median of %d "
           "alternating rounds:\n",
           ROUNDS);
    for (const Figure& f : figures)
        printf("  %-32s %3d requests  %7.1f ms%s\n", f.name, f.requests, bench_median(f.ms),
               f.failed ? "  (a read failed)" : "");
    printf("  (requests as the camera logged them, HTTP downloads and 401 challenges included)\n");
    // The tool's read over the minimal sequence: what the read adds beyond one
    // request per fact (its fallbacks, its checks). Goal: at most 1.5 x.
    const Figure& tool = figures[0];
    const Figure& minimal = figures[sizeof(figures) / sizeof(figures[0]) - 1];
    const bool measured = !tool.failed && !minimal.failed && bench_median(minimal.ms) > 0;
    bench_print_ratio("device read (address only) over the minimal sequence, time",
        measured ? bench_median(tool.ms) / bench_median(minimal.ms) : -1, 1.5);
    return 0;
}
