// vx-p2p read: the device read of a remote camera, addressed "p2p://<uuid>" as the
// device store addresses it, so every request goes over the control channel.
#include "tools/vx-p2p/cmd_read.h"

#include "app/p2p_registry_hook.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "tools/vx-onvif/read_report.h"
#include "tools/vx-p2p/remote_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace {

// Turns the command line into a remote session, a login and a device record, then runs the device
// read on that record and prints its report. Options are checked in full before anything connects,
// so a bad one costs no session. Once the session is open, a run without a login looks one up for
// the camera. The record is released while the session still stands, since the session ends only
// when the command returns.
void usage(std::ostream& err)
{
    err << "usage: vx-p2p read " << kRemoteUsage
        << " --device UUID [--user U --password W] [--auth wsse|digest|auto] [--media 1|2|auto] [--timeout MS]\n"
           "  (without --user and --password: the login the agent advertises for the camera)\n";
}

// What print_device_read writes, as text.
std::string report(const ONVIF_DEVICE* device, const DeviceReadResult& result)
{
    char* text = nullptr;
    size_t size = 0;
    // The stream keeps text and size up to date only on a flush or close, so both are read after
    // fclose, and the buffer is then this function's to free.
    FILE* memory = open_memstream(&text, &size);
    if (memory == nullptr)
        return std::string();
    print_device_read(memory, device, result);
    fclose(memory);
    // Copies by size rather than up to a terminator, and covers a null buffer.
    std::string out(text != nullptr ? text : "", size);
    free(text);
    return out;
}

} // namespace

int p2pReadCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    RemoteOptions options;
    std::string device;
    std::string user;
    std::string password;
    bool loginGiven = false;
    std::string auth = "auto";
    MediaChoice media = MediaChoice::Auto;
    int timeoutMs = 10000;
    for (size_t i = 0; i < args.size(); ++i) {
        // The shared connect options get the first look. A taken option leaves i on its last
        // argument, and the loop's own step moves past it.
        const int taken = takeRemoteOption(args, i, &options, err);
        if (taken < 0) {
            usage(err);
            return 2;
        }
        if (taken > 0)
            continue;
        const std::string& a = args[i];
        // The options left at this point take a value, so a last argument standing alone is
        // refused whether its name is known or not.
        if (i + 1 >= args.size()) {
            err << "vx-p2p: unknown option or missing value: " << a << "\n";
            usage(err);
            return 2;
        }
        const std::string& v = args[++i];
        std::string bad;
        if (a == "--device") {
            device = v;
        } else if (a == "--user") {
            user = v;
            // Either half of a login counts as giving one: --user alone leaves the password empty
            // instead of mixing in the advertised one.
            loginGiven = true;
        } else if (a == "--password") {
            password = v;
            loginGiven = true;
        } else if (a == "--auth") {
            if (v != "wsse" && v != "digest" && v != "auto")
                bad = "--auth takes wsse, digest or auto";
            auth = v;
        } else if (a == "--media") {
            if (v == "1")
                media = MediaChoice::Media1;
            else if (v == "2")
                media = MediaChoice::Media2;
            else if (v != "auto")
                bad = "--media takes 1, 2 or auto";
        } else if (a == "--timeout") {
            if (!parseBoundedInt(v, 1, 30000, &timeoutMs))
                bad = "--timeout wants 1..30000";
        } else {
            bad = "unknown option " + a;
        }
        if (!bad.empty()) {
            err << "vx-p2p: " << bad << "\n";
            usage(err);
            return 2;
        }
    }
    std::string missing = checkRemoteOptions(options);
    if (missing.empty() && device.empty())
        missing = "--device is needed";
    if (missing.empty() && (user.size() > 31 || password.size() > 31))
        missing = "--user and --password take at most 31 bytes";
    if (missing.empty() && 6 + device.size() > 127)
        missing = "--device is too long";
    if (!missing.empty()) {
        err << "vx-p2p: " << missing << "\n";
        usage(err);
        return 2;
    }

    RemoteSession session;
    std::string error;
    if (!session.open(options, in, &error)) {
        out << "error: " << error << "\n";
        return 1;
    }
    // Without a login of its own the read takes the one the agent advertises for
    // the camera, as the window does.
    if (!loginGiven) {
        // Looked up only after open() has seen a device list. A camera that is not found leaves
        // user and password empty.
        if (const p2p_device_info* listed = p2p_find_ui_device(device.c_str())) {
            // strnlen stops at the end of the field, so a name that fills it without a terminator
            // is still read within bounds.
            user.assign(listed->user, strnlen(listed->user, sizeof(listed->user)));
            password.assign(listed->pass, strnlen(listed->pass, sizeof(listed->pass)));
        }
    }
    ONVIF_DEVICE record;
    memset(&record, 0, sizeof(record));
    onvif_initDevice(&record, ("p2p://" + device).c_str(), 0, 0);
    onvif_SetAuthInfo(&record, user.c_str(), password.c_str());
    // Only digest selects 0; wsse and auto both pass 1.
    onvif_SetAuthMethod(&record, auth == "digest" ? 0 : 1);
    onvif_SetReqTimeout(&record, timeoutMs);
    DeviceReadPlan plan;
    plan.media = media;
    plan.snapshotImage = false;
    const DeviceReadResult result = run_device_read(&record, plan);
    int status = 0;
    if (!result.ok) {
        // A failed read is reported on out like a failed session, while option errors go to err
        // with status 2.
        out << "error: " << result.error << "\n";
        status = 1;
    } else {
        out << report(&record, result);
    }
    out.flush();
    release_device_read(&record);
    return status;
}
