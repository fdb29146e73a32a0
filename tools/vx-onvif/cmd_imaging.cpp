// vx-onvif imaging: the imaging settings and ranges of one video source, and
// changing named elements with the request the image settings dialog's Apply sends.
#include "tools/vx-onvif/commands.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/device_state/onvif_device_release.h"
#include "onvif/services/media/trt_res.h"
#include "tools/vx-onvif/device_args.h"
#include "app/imaging_elements.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kUsage[] = "usage: vx-onvif imaging --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]\n"
                      "                        [--timeout MS] [--source TOKEN] [--set NAME=VALUE]...\n";

// Arguments of one run. sets keeps the order of the command line, so for an element named twice
// the later value is applied last.
struct ImagingArgs {
    DeviceArgs device;
    std::string source; // empty: the camera's first video source
    std::vector<std::pair<std::string, std::string>> sets;
};

std::string parse_args(int argc, char** argv, ImagingArgs* a)
{
    return parse_device_command(argc, argv, &a->device, [a](const char* name, const char* value) -> std::string {
        if (strcmp(name, "--source") == 0) {
            if (value[0] == '\0' || strlen(value) >= 100)
                return "--source takes a token of 1 to 99 bytes";
            a->source = value;
            return "";
        }
        if (strcmp(name, "--set") == 0) {
            // Splits at the first equals sign: "A=b=c" gives the name A and the value "b=c", and
            // "A=" gives an empty value. "=b" is refused because it has no name.
            const char* equals = strchr(value, '=');
            if (equals == nullptr || equals == value)
                return "--set takes NAME=VALUE";
            a->sets.emplace_back(std::string(value, size_t(equals - value)), std::string(equals + 1));
            return "";
        }
        return kNotThisOption;
    });
}

// Prints the error held in the device, so it has to be called right after the request that failed,
// before another one can replace it.
int fail(ONVIF_DEVICE* device)
{
    fprintf(stderr, "vx-onvif imaging: %s\n", error_text(device).c_str());
    return 1;
}

// The first video source the camera lists; empty when it lists none.
std::string first_source(ONVIF_DEVICE* device)
{
    trt_GetVideoSources_RES sources {};
    std::string token;
    // The token is copied into a string here, because the list it comes from is freed just below.
    if (onvif_trt_GetVideoSources(device, nullptr, &sources) && sources.VideoSources != nullptr)
        token = sources.VideoSources->VideoSource.token;
    onvif_free_VideoSources(&sources.VideoSources);
    return token;
}

int run(ONVIF_DEVICE* device, ImagingArgs& args)
{
    GetSystemDateAndTime(device);
    // Both calls are made and their results kept, since either one is enough. A refused login ends
    // the run even if one of them succeeded.
    const int caps_ok = GetCapabilities(device);
    const int services_ok = GetServices(device);
    if (device->authFailed || (!caps_ok && !services_ok))
        return fail(device);
    // Written back into args, so the requests and the "source:" line below all use the token found
    // here.
    if (args.source.empty())
        args.source = first_source(device);
    if (args.source.empty()) {
        fprintf(stderr, "vx-onvif imaging: the camera lists no video source (give --source)\n");
        return 1;
    }
    // Holds only the source token and is used again for the second read and for the options.
    img_GetImagingSettings_REQ request {};
    snprintf(request.VideoSourceToken, sizeof(request.VideoSourceToken), "%s", args.source.c_str());
    img_GetImagingSettings_RES settings {};
    if (!onvif_img_GetImagingSettings(device, &request, &settings))
        return fail(device);
    if (!args.sets.empty()) {
        // Edits start from a copy of what the camera just reported, so elements not named by --set
        // keep the values read.
        onvif_ImagingSettings changed = settings.ImagingSettings;
        for (const auto& [name, value] : args.sets) {
            // All changes are made on the copy before anything is sent: one bad name or value
            // returns 2 and leaves the camera as it was.
            if (const auto error = imagingSetElement(changed, name, value)) {
                fprintf(stderr, "vx-onvif imaging: %s\n", error->c_str());
                return 2;
            }
        }
        img_SetImagingSettings_REQ set = imagingApplyRequest(args.source.c_str(), changed);
        if (!onvif_img_SetImagingSettings(device, &set, nullptr))
            return fail(device);
        // Cleared and read again, so the lines printed show what the camera now holds, not what
        // was asked for, and nothing of the first answer is left over.
        settings = img_GetImagingSettings_RES {};
        if (!onvif_img_GetImagingSettings(device, &request, &settings))
            return fail(device);
    }
    // Read before the first line is printed, so a failure in any request leaves stdout empty.
    img_GetOptions_RES options {};
    if (!onvif_img_GetOptions(device, &request, &options))
        return fail(device);
    printf("source: %s\n", args.source.c_str());
    for (const std::string& line : imagingSettingLines(settings.ImagingSettings))
        printf("%s\n", line.c_str());
    for (const std::string& line : imagingRangeLines(options.ImagingOptions))
        printf("%s\n", line.c_str());
    return 0;
}

} // namespace

int cmd_imaging(int argc, char** argv)
{
    ImagingArgs args;
    const std::string error = parse_args(argc, argv, &args);
    if (!error.empty()) {
        fprintf(stderr, "vx-onvif imaging: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    ONVIF_DEVICE device;
    memset(&device, 0, sizeof(device));
    init_device_from_args(&device, args.device);
    // run() returns from many places; keeping the release here covers them all.
    const int status = run(&device, args);
    onvif_free_device(&device);
    return status;
}
