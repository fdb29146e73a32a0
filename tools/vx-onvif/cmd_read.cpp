// vx-onvif read: reads a camera the way the application does and prints what it
// learned; the diagnostic for a camera that does not show up right.
#include "tools/vx-onvif/commands.h"

#include "onvif/core/onvif_transport.h"
#include "tools/vx-onvif/read_report.h"
#include "tools/vx-onvif/read_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kDefaultTimeoutMs = 10000;

struct ReadArgs {
    std::string host;
    int port = 80;
    std::string user;
    std::string password;
    std::string auth = "auto";
    MediaChoice media = MediaChoice::Auto;
    int timeout_ms = kDefaultTimeoutMs;
    std::string snapshot_out;
};

const char kUsage[] = "usage: vx-onvif read --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]\n"
                      "                     [--media 1|2|auto] [--timeout MS] [--snapshot-out FILE]\n";

bool parse_int(const char* text, int lo, int hi, int* value)
{
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi)
        return false;
    *value = int(v);
    return true;
}

// The arguments, or an error text.
std::string parse_args(int argc, char** argv, ReadArgs* a)
{
    for (int i = 0; i < argc; i++) {
        const char* name = argv[i];
        if (i + 1 >= argc)
            return std::string("missing value after ") + name;
        const char* value = argv[++i];
        if (strcmp(name, "--host") == 0)
            a->host = value;
        else if (strcmp(name, "--port") == 0) {
            if (!parse_int(value, 1, 65535, &a->port))
                return "--port takes 1 to 65535";
        } else if (strcmp(name, "--user") == 0)
            a->user = value;
        else if (strcmp(name, "--password") == 0)
            a->password = value;
        else if (strcmp(name, "--auth") == 0) {
            a->auth = value;
            if (a->auth != "wsse" && a->auth != "digest" && a->auth != "auto")
                return "--auth takes wsse, digest or auto";
        } else if (strcmp(name, "--media") == 0) {
            if (strcmp(value, "1") == 0)
                a->media = MediaChoice::Media1;
            else if (strcmp(value, "2") == 0)
                a->media = MediaChoice::Media2;
            else if (strcmp(value, "auto") == 0)
                a->media = MediaChoice::Auto;
            else
                return "--media takes 1, 2 or auto";
        } else if (strcmp(name, "--timeout") == 0) {
            if (!parse_int(value, 1, 600000, &a->timeout_ms))
                return "--timeout takes 1 to 600000 ms";
        } else if (strcmp(name, "--snapshot-out") == 0)
            a->snapshot_out = value;
        else
            return std::string("unknown option ") + name;
    }
    if (a->host.empty())
        return "--host is required";
    // The device record holds at most 31 characters of each; a longer one would
    // be cut and fail in a way that hides why.
    if (a->user.size() > 31 || a->password.size() > 31)
        return "--user and --password take at most 31 characters";
    if (a->host.size() > 127)
        return "--host takes at most 127 characters";
    return "";
}

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (fclose(f) == 0) && ok;
}

} // namespace

int cmd_read(int argc, char** argv)
{
    ReadArgs args;
    std::string error = parse_args(argc, argv, &args);
    if (!error.empty()) {
        fprintf(stderr, "vx-onvif read: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    ONVIF_DEVICE device;
    memset(&device, 0, sizeof(device));
    onvif_initDevice(&device, args.host.c_str(), args.port, 0);
    onvif_SetAuthInfo(&device, args.user.c_str(), args.password.c_str());
    // "digest" leaves the UsernameToken out and answers a 401 with HTTP Digest
    // only; the others answer Digest, or Basic where the camera asks for Basic.
    onvif_SetAuthMethod(&device, args.auth == "digest" ? 0 : 1);
    onvif_SetReqTimeout(&device, args.timeout_ms);

    DeviceReadResult result = run_device_read(&device, args.media);
    int status = 0;
    if (!result.ok) {
        fprintf(stderr, "vx-onvif read: %s\n", result.error.c_str());
        status = 1;
    } else {
        print_device_read(stdout, &device, result);
        if (!args.snapshot_out.empty() && !result.snapshot.empty() && !write_file(args.snapshot_out, result.snapshot)) {
            fprintf(stderr, "vx-onvif read: cannot write %s\n", args.snapshot_out.c_str());
            status = 1;
        }
    }
    release_device_read(&device);
    return status;
}
