// vx-onvif read: reads a camera the way the application does and prints what it
// learned; the diagnostic for a camera that does not show up right.
#include "tools/vx-onvif/commands.h"

#include "onvif/core/onvif_transport.h"
#include "tools/vx-onvif/device_args.h"
#include "tools/vx-onvif/read_report.h"
#include "onvif/device_state/onvif_read_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Arguments of one run. An empty snapshot_out also means that no image is fetched.
struct ReadArgs {
    DeviceArgs device;
    MediaChoice media = MediaChoice::Auto;
    std::string snapshot_out;
};

const char kUsage[] = "usage: vx-onvif read --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]\n"
                      "                     [--media 1|2|auto] [--timeout MS] [--snapshot-out FILE]\n";

// The arguments, or an error text.
std::string parse_args(int argc, char** argv, ReadArgs* a)
{
    return parse_device_command(argc, argv, &a->device, [a](const char* name, const char* value) -> std::string {
        if (strcmp(name, "--media") == 0) {
            // Compared as whole words, so "01" or "Auto" is refused. "auto" can be given to spell
            // out the default.
            if (strcmp(value, "1") == 0)
                a->media = MediaChoice::Media1;
            else if (strcmp(value, "2") == 0)
                a->media = MediaChoice::Media2;
            else if (strcmp(value, "auto") == 0)
                a->media = MediaChoice::Auto;
            else
                return "--media takes 1, 2 or auto";
            return "";
        }
        if (strcmp(name, "--snapshot-out") == 0) {
            a->snapshot_out = value;
            return "";
        }
        return kNotThisOption;
    });
}

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes)
{
    // Creates the file or empties an existing one; binary mode keeps the image bytes unchanged.
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // A short write is remembered, not returned at once, so the file is still closed.
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out the last buffered bytes, so a full disk may show only here. It stands
    // first in the expression so that it runs even when ok is already false.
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
    // Zeroed before init_device_from_args fills in the host and login, so that fields it does not
    // set start at zero.
    memset(&device, 0, sizeof(device));
    init_device_from_args(&device, args.device);

    DeviceReadPlan plan;
    plan.media = args.media;
    // The image is fetched only when it is to be written; the report prints its address.
    plan.snapshotImage = !args.snapshot_out.empty();
    // The whole read happens here; failure comes back as result.error, not through the device's
    // own error text as in the other commands.
    DeviceReadResult result = run_device_read(&device, plan);
    int status = 0;
    if (!result.ok) {
        fprintf(stderr, "vx-onvif read: %s\n", result.error.c_str());
        status = 1;
    } else {
        // The report goes out before the image is written, so a file that cannot be written costs
        // the exit status but not the report.
        print_device_read(stdout, &device, result);
        // Without image bytes no file is created or emptied, and the status stays 0.
        if (!args.snapshot_out.empty() && !result.snapshot.empty() && !write_file(args.snapshot_out, result.snapshot)) {
            fprintf(stderr, "vx-onvif read: cannot write %s\n", args.snapshot_out.c_str());
            status = 1;
        }
    }
    // Reached after success and failure alike, and after the report, which still reads from the
    // device.
    release_device_read(&device);
    return status;
}
