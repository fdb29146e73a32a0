// vx-onvif recordings: what a recorder holds, read the way the recording replay
// window loads it: the summary, one search for recordings polled until it
// completes (16 recordings or 15 s at most), and each recording's replay address.
#include "tools/vx-onvif/commands.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/device_state/onvif_device_release.h"
#include "onvif/device_state/onvif_recording_search.h"
#include "onvif/model/onvif_util.h"
#include "onvif/services/replay/trp_res.h"
#include "onvif/services/replay/trp_req.h"
#include "onvif/services/search/tse_req.h"
#include "onvif/services/search/tse_res.h"
#include "tools/vx-onvif/device_args.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Arguments of one run; poll_ms is the pause between polls of the search, 750 ms unless given.
struct RecordingsArgs {
    DeviceArgs device;
    int poll_ms = 750;
};

const char kUsage[] = "usage: vx-onvif recordings --host H [--port P] [--user U] [--password W]\n"
                      "                           [--auth wsse|digest|auto] [--timeout MS] [--poll-ms MS]\n";

std::string parse_args(int argc, char** argv, RecordingsArgs* a)
{
    return parse_device_command(argc, argv, &a->device, [a](const char* name, const char* value) -> std::string {
        if (strcmp(name, "--poll-ms") == 0)
            return parse_int_option(value, 0, 60000, &a->poll_ms) ? "" : "--poll-ms takes 0 to 60000";
        // The read's option, without use here.
        return strcmp(name, "--media") == 0 ? "" : kNotThisOption;
    });
}

// buf starts as an empty string and is copied into the returned one, so the result outlives this
// function.
std::string utc_text(time_t t)
{
    char buf[64] = "";
    onvif_format_datetime_str(t, 1, "%Y-%m-%dT%H:%M:%SZ", buf, int(sizeof(buf)));
    return buf;
}

// Prints one recording and asks the device for its replay address. replay says whether the device
// offers that service; without it no request is sent.
void print_recording(ONVIF_DEVICE* device, const onvif_RecordingInformation& r, bool replay)
{
    printf("recording: %s\n", r.RecordingToken);
    printf("  source: %s\n", r.Source.SourceId);
    printf("  source-name: %s\n", r.Source.Name);
    printf("  source-location: %s\n", r.Source.Location);
    printf("  source-address: %s\n", r.Source.Address);
    printf("  content: %s\n", r.Content);
    // The flag decides, not the time: a missing time would otherwise be printed as a real date.
    printf("  earliest: %s\n", r.EarliestRecordingFlag ? utc_text(r.EarliestRecording).c_str() : "unknown");
    printf("  latest: %s\n", r.LatestRecordingFlag ? utc_text(r.LatestRecording).c_str() : "unknown");
    printf("  status: %s\n", onvif_RecordingStatusToString(r.RecordingStatus));
    // Prints five tracks at most, even if sizeTrack says more.
    for (uint32_t i = 0; i < r.sizeTrack && i < 5; i++)
        printf("  track: %s %s %s\n", r.Track[i].TrackToken, onvif_TrackTypeToString(r.Track[i].TrackType),
            r.Track[i].Description);
    if (!replay) {
        printf("  replay: unavailable (the device offers no replay service)\n");
        return;
    }
    // Cleared for each recording, so the request holds only the fields set below and nothing of
    // the one before.
    trp_GetReplayUri_REQ req;
    memset(&req, 0, sizeof(req));
    req.StreamSetup.Stream = StreamType_RTP_Unicast;
    req.StreamSetup.Protocol = TransportProtocol_RTSP;
    snprintf(req.RecordingToken, sizeof(req.RecordingToken), "%s", r.RecordingToken);
    trp_GetReplayUri_RES res;
    memset(&res, 0, sizeof(res));
    // A refusal is printed in place of the address and the function returns normally, so one
    // recording that cannot be replayed does not stop the listing of the rest.
    if (onvif_trp_GetReplayUri(device, &req, &res))
        printf("  replay: %s\n", res.Uri);
    else
        printf("  replay: unavailable (%s)\n", error_text(device).c_str());
}

int run(ONVIF_DEVICE* device, int poll_ms)
{
    // The clock first: it goes without a token and times every later one.
    if (!GetSystemDateAndTime(device) && device->errCode == ONVIF_ERR_CONNECT) {
        // Only a failed connection ends the run here. A device that answers but refuses the clock
        // request is still asked for its capabilities.
        fprintf(stderr, "vx-onvif recordings: %s\n", error_text(device).c_str());
        return 1;
    }
    int caps_ok = GetCapabilities(device);
    // Checked before the next request, so a refused login or lost connection is reported at once
    // and the services are not asked for.
    if (device->authFailed || device->errCode == ONVIF_ERR_CONNECT) {
        fprintf(stderr, "vx-onvif recordings: %s\n", error_text(device).c_str());
        return 1;
    }
    // Asked for even when the capabilities were read. Either answer is enough, so the run ends
    // only when both failed or the login was refused.
    int services_ok = GetServices(device);
    if (device->authFailed || (!caps_ok && !services_ok)) {
        fprintf(stderr, "vx-onvif recordings: %s\n", error_text(device).c_str());
        return 1;
    }
    // Has to come after both reads above, which are what tell the run about the device's services.
    if (!device->Capabilities.Search.support) {
        fprintf(stderr, "vx-onvif recordings: the device offers no recording search service\n");
        return 1;
    }

    // The summary is optional: if it fails, the reason is printed in its place on stdout and the
    // search still runs.
    tse_GetRecordingSummary_RES summary;
    memset(&summary, 0, sizeof(summary));
    if (onvif_tse_GetRecordingSummary(device, nullptr, &summary)) {
        printf("summary-from: %s\n", utc_text(summary.DataFrom).c_str());
        printf("summary-until: %s\n", utc_text(summary.DataUntil).c_str());
        printf("summary-recordings: %d\n", summary.NumberRecordings);
    } else {
        printf("summary: unavailable (%s)\n", error_text(device).c_str());
    }

    // Only the poll pause is changed; the other limits keep the defaults of their type.
    OnvifRecordingSearchLimits limits;
    limits.poll_ms = poll_ms;
    OnvifRecordingSearchResult search = onvif_recording_search(device, limits);
    // A search that never started is an error. One that started but did not complete is reported
    // as "incomplete", its recordings are printed, and the status is 0.
    if (!search.started) {
        fprintf(stderr, "vx-onvif recordings: the search for recordings failed: %s\n", error_text(device).c_str());
        return 1;
    }
    printf("search: %s\n", search.completed ? "completed" : "incomplete");
    printf("found: %zu\n", search.found.size());
    // Each pass may send a request of its own for the replay address, so the time taken grows with
    // the number of recordings found.
    for (const onvif_RecordingInformation& r : search.found)
        print_recording(device, r, device->Capabilities.Replay.support);
    return 0;
}

} // namespace

int cmd_recordings(int argc, char** argv)
{
    RecordingsArgs args;
    std::string error = parse_args(argc, argv, &args);
    if (!error.empty()) {
        fprintf(stderr, "vx-onvif recordings: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    ONVIF_DEVICE device;
    memset(&device, 0, sizeof(device));
    init_device_from_args(&device, args.device);
    // run() has several early returns; the device is released here once for all of them.
    int status = run(&device, args.poll_ms);
    onvif_free_device(&device);
    return status;
}
