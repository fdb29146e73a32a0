// The device read, in the order the application reads a camera.
#include "onvif/device_state/onvif_read_sequence.h"

#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/device_state/onvif_device_release.h"
#include "onvif/model/onvif_list.h"
#include "onvif/device_state/onvif_media2_reads.h"
#include "onvif/device_state/onvif_media_reads.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/device_state/onvif_ptz_img_reads.h"
#include "onvif/device_state/onvif_transfer_reads.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/device/tds_res.h"
#include "onvif/services/ptz/ptz_req.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// How a step ended, as the application's read judges it.
enum class Step { Go, ConnectFailed, Refused };

Step judge(const ONVIF_DEVICE* device)
{
    // A camera that trickles its replies past the deadline would make every later
    // step wait as long again: it counts as not reachable.
    if (device->errCode == ONVIF_ERR_CONNECT || device->errCode == ONVIF_ERR_RX_DEADLINE)
        return Step::ConnectFailed;
    return device->authFailed ? Step::Refused : Step::Go;
}

bool any_stream_address(const ONVIF_DEVICE* device)
{
    for (const ONVIF_PROFILE* p = device->profiles; p; p = p->next)
        if (p->StreamUri[0] != '\0')
            return true;
    for (const _MediaProfileList* p = device->MediaProfiles; p; p = p->next)
        if (p->MediaProfile.StreamUri[0] != '\0')
            return true;
    return false;
}

void take_snapshot(ONVIF_DEVICE* device, const char* token, SnapshotRead how, DeviceReadResult* out)
{
    char uri[512];
    if (how == SnapshotRead::AddressOnly) {
        if (onvif_get_snapshot(device, token, uri, sizeof(uri), nullptr, nullptr))
            out->snapshot_uri = uri;
        return;
    }
    char* data = nullptr;
    int length = 0;
    if (onvif_get_snapshot(device, token, uri, sizeof(uri), &data, &length) && data != nullptr && length > 0) {
        out->snapshot_uri = uri;
        out->snapshot.assign(reinterpret_cast<unsigned char*>(data), reinterpret_cast<unsigned char*>(data) + length);
    }
    FreeBuff(data);
}

// The media part over Media: configurations (failures ignored), profiles,
// stream addresses, snapshot of the first profile. 0 when the profiles could
// not be read.
int media1_read(ONVIF_DEVICE* device, SnapshotRead snapshot, DeviceReadResult* out)
{
    GetVideoSourceConfigurations(device);
    GetAudioSourceConfigurations(device);
    GetVideoEncoderConfigurations(device);
    GetAudioEncoderConfigurations(device);
    if (!GetProfiles(device))
        return 0;
    GetStreamUris(device, TransportProtocol_RTSP);
    if (device->profiles != nullptr && !device->authFailed)
        take_snapshot(device, device->profiles->token, snapshot, out);
    return 1;
}

// The same over Media2.
int media2_read(ONVIF_DEVICE* device, SnapshotRead snapshot, DeviceReadResult* out)
{
    tr2_GetVideoSourceConfigurations(device);
    tr2_GetAudioSourceConfigurations(device);
    if (!tr2_GetProfiles(device))
        return 0;
    tr2_GetStreamUris(device, "RTSP");
    if (device->MediaProfiles != nullptr && !device->authFailed)
        take_snapshot(device, device->MediaProfiles->MediaProfile.token, snapshot, out);
    return 1;
}

// The presets of one profile, or a copy of those already read for another
// profile on the same PTZ node (presets are kept by the node).
void read_presets(ONVIF_DEVICE* device, const char* token, const char* node, std::vector<std::string>* nodes,
                  DeviceReadResult* out)
{
    if (node[0] != '\0') {
        for (size_t i = 0; i < nodes->size(); i++)
            if ((*nodes)[i] == node) {
                out->presets.push_back(PresetsOfProfile{token, out->presets[i].presets});
                nodes->push_back(node);
                return;
            }
    }
    ptz_GetPresets_REQ req;
    memset(&req, 0, sizeof(req));
    snprintf(req.ProfileToken, sizeof(req.ProfileToken), "%s", token);
    ptz_GetPresets_RES res;
    memset(&res, 0, sizeof(res));
    if (onvif_ptz_GetPresets(device, &req, &res)) {
        PresetsOfProfile of{token, {}};
        for (_PTZPresetList* p = res.PTZPresets; p; p = p->next)
            of.presets.push_back(p->PTZPreset);
        out->presets.push_back(of);
        nodes->push_back(node); // one node entry per presets entry
    }
    onvif_free_PTZPresets(&res.PTZPresets);
}

// What the diagnostic prints beyond the application's read: the presets of each
// profile with a PTZ configuration, and the imaging settings of each source.
void read_extras(ONVIF_DEVICE* device, DeviceReadResult* out)
{
    if (device->Capabilities.PTZ.support) {
        std::vector<std::string> nodes; // the node of each entry of out->presets
        if (out->media_used == 2) {
            for (_MediaProfileList* p = device->MediaProfiles; p; p = p->next)
                if (p->MediaProfile.Configurations.PTZFlag)
                    read_presets(device, p->MediaProfile.token, p->MediaProfile.Configurations.PTZ.NodeToken, &nodes,
                                 out);
        } else {
            for (ONVIF_PROFILE* p = device->profiles; p; p = p->next)
                if (p->PTZConfiguration != nullptr)
                    read_presets(device, p->token, p->PTZConfiguration->PTZConfiguration.NodeToken, &nodes, out);
        }
    }
    GetImagingSettings(device);
}

DeviceReadResult fail(ONVIF_DEVICE* device, DeviceReadResult out)
{
    out.ok = false;
    out.error = onvif_GetErrString(device);
    if (out.error.empty() || out.error == "OK")
        out.error = "the camera did not answer the read";
    return out;
}

} // namespace

DeviceReadResult run_device_read(ONVIF_DEVICE* device, MediaChoice media, SnapshotRead snapshot)
{
    DeviceReadResult out;
    // The clock first: it goes without a token and times every later one.
    if (!GetSystemDateAndTime(device) && judge(device) == Step::ConnectFailed)
        return fail(device, out);
    int (*const steps[])(ONVIF_DEVICE*) = {GetDeviceInformation, GetCapabilities, GetServices, GetVideoSources,
        GetAudioSources};
    for (auto step : steps) {
        step(device);
        if (judge(device) != Step::Go)
            return fail(device, out);
    }
    if (device->Capabilities.PTZ.support) {
        for (auto step : {GetNodes, GetConfigurations}) {
            step(device);
            if (judge(device) != Step::Go)
                return fail(device, out);
        }
    }

    int ok = 0;
    bool use_media2 = media == MediaChoice::Media2 ||
                      (media == MediaChoice::Auto && device->Capabilities.Media2.support);
    if (use_media2) {
        ok = media2_read(device, snapshot, &out);
        out.media_used = ok ? 2 : 0;
    }
    if (!ok && media != MediaChoice::Media2) {
        ok = media1_read(device, snapshot, &out);
        out.media_used = ok ? 1 : 0;
    }
    // A camera that refused part of the read still counts when it gave its
    // profiles with stream addresses.
    if (!ok || (device->authFailed && !any_stream_address(device)))
        return fail(device, out);
    read_extras(device, &out);
    out.ok = true;
    return out;
}

int read_device_scopes(ONVIF_DEVICE* device)
{
    tds_GetScopes_RES res;
    memset(&res, 0, sizeof(res));
    if (device == nullptr || !onvif_tds_GetScopes(device, nullptr, &res))
        return 0;
    uint32_t count = res.sizeScopes < MAX_SCOPE_NUMS ? res.sizeScopes : MAX_SCOPE_NUMS;
    for (uint32_t i = 0; i < count; i++)
        device->binfo.Scopes[i] = res.Scopes[i];
    device->binfo.ScopeCount = int32_t(count);
    return 1;
}

void release_device_read(ONVIF_DEVICE* device)
{
    onvif_free_device(device); // no subscription here: frees the lists only
    device->curProfile = nullptr;
}
