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
#include "base/io_gate.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// How a step ended, as the application's read judges it.
enum class Step { Go, ConnectFailed, Refused };

Step judge(const ONVIF_DEVICE* device)
{
    // A stopped gate abandons every later call: end the read here.
    if (MacOnvifIo::statusGate != nullptr && MacOnvifIo::statusGate->isStopped())
        return Step::ConnectFailed;
    // A camera that stays silent or trickles its replies past the deadline would
    // make every later step wait as long again: it counts as not reachable.
    if (device->errCode == ONVIF_ERR_CONNECT || device->errCode == ONVIF_ERR_RX_TIMEOUT ||
        device->errCode == ONVIF_ERR_RX_DEADLINE)
        return Step::ConnectFailed;
    return device->authFailed ? Step::Refused : Step::Go;
}

// The snapshot's address, and its image when asked for.
void take_snapshot(ONVIF_DEVICE* device, const char* token, bool image, DeviceReadResult* out)
{
    char uri[512];
    if (!image) {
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

const char* snapshot_token(const ONVIF_DEVICE* device, const DeviceReadPlan& plan)
{
    if (!plan.snapshotToken.empty() &&
        onvif_find_profile(device->profiles, plan.snapshotToken.c_str()) != nullptr)
        return plan.snapshotToken.c_str();
    return device->profiles != nullptr ? device->profiles->token : nullptr;
}

void read_configurations(ONVIF_DEVICE* device, bool media2, DeviceReadResult* out)
{
    if (media2 ? tr2_GetVideoSourceConfigurations(device) : GetVideoSourceConfigurations(device))
        out->lists |= ReadVideoSourceConfigurations;
    if (media2 ? tr2_GetAudioSourceConfigurations(device) : GetAudioSourceConfigurations(device))
        out->lists |= ReadAudioSourceConfigurations;
    if (media2)
        return;
    if (GetVideoEncoderConfigurations(device))
        out->lists |= ReadVideoEncoderConfigurations;
    if (GetAudioEncoderConfigurations(device))
        out->lists |= ReadAudioEncoderConfigurations;
}

// The media part over Media: configurations (failures ignored), profiles and
// their stream addresses. 0 when the profiles could not be read.
int media1_read(ONVIF_DEVICE* device, const DeviceReadPlan& plan, DeviceReadResult* out)
{
    read_configurations(device, false, out);
    if (!GetProfiles(device))
        return 0;
    out->lists |= ReadProfiles;
    GetStreamUris(device, plan.transport);
    return 1;
}

// The same over Media2; the Media profile list is rebuilt from its profiles.
int media2_read(ONVIF_DEVICE* device, const DeviceReadPlan& plan, DeviceReadResult* out)
{
    read_configurations(device, true, out);
    if (!tr2_GetProfiles(device))
        return 0;
    out->lists |= ReadMediaProfiles | ReadProfiles;
    tr2_GetStreamUris(device, plan.media2Protocol.c_str());
    media2_profiles_to_profiles(device);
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

DeviceReadResult fail(ONVIF_DEVICE* device, Step verdict, DeviceReadResult out)
{
    out.ok = false;
    out.refused = verdict == Step::Refused;
    out.unreachable = verdict == Step::ConnectFailed;
    out.error = onvif_GetErrString(device);
    if (out.error.empty() || out.error == "OK")
        out.error = "the camera did not answer the read";
    return out;
}

} // namespace

bool device_has_stream_address(const ONVIF_DEVICE* device)
{
    for (const ONVIF_PROFILE* p = device->profiles; p; p = p->next)
        if (p->StreamUri[0] != '\0')
            return true;
    for (const _MediaProfileList* p = device->MediaProfiles; p; p = p->next)
        if (p->MediaProfile.StreamUri[0] != '\0')
            return true;
    return false;
}

void media2_profiles_to_profiles(ONVIF_DEVICE* device)
{
    onvif_free_profiles(&device->profiles);
    for (const _MediaProfileList* m = device->MediaProfiles; m; m = m->next) {
        ONVIF_PROFILE* p = onvif_add_profile(&device->profiles);
        if (p == nullptr)
            continue;
        const onvif_MediaProfile& from = m->MediaProfile;
        p->fixed = from.fixed;
        snprintf(p->Name, sizeof(p->Name), "%s", from.Name);
        snprintf(p->token, sizeof(p->token), "%s", from.token);
        snprintf(p->StreamUri, sizeof(p->StreamUri), "%s", from.StreamUri);
        if (from.Configurations.VideoSourceFlag) {
            _VideoSourceConfigurationList* v = onvif_add_VideoSourceConfiguration(&p->VideoSourceConfiguration);
            if (v != nullptr)
                v->VideoSourceConfiguration = from.Configurations.VideoSource;
        }
        if (from.Configurations.AudioSourceFlag) {
            _AudioSourceConfigurationList* a = onvif_add_AudioSourceConfiguration(&p->AudioSourceConfiguration);
            if (a != nullptr)
                a->AudioSourceConfiguration = from.Configurations.AudioSource;
        }
    }
}

DeviceReadResult run_device_read(ONVIF_DEVICE* device, const DeviceReadPlan& plan)
{
    DeviceReadResult out;
    // The clock first: it goes without a token and times every later one.
    if (!GetSystemDateAndTime(device) && judge(device) == Step::ConnectFailed)
        return fail(device, Step::ConnectFailed, out);
    struct Read {
        int (*call)(ONVIF_DEVICE*);
        uint32_t list;
    };
    const Read steps[] = {{GetDeviceInformation, ReadDeviceInformation}, {GetCapabilities, 0}, {GetServices, 0},
        {GetVideoSources, ReadVideoSources}, {GetAudioSources, ReadAudioSources}};
    const Read ptz_steps[] = {{GetNodes, ReadPTZNodes}, {GetConfigurations, ReadPTZConfigurations}};
    auto run = [&](const Read& step) {
        if (step.call(device))
            out.lists |= step.list;
        return judge(device);
    };
    for (const Read& step : steps)
        if (Step verdict = run(step); verdict != Step::Go)
            return fail(device, verdict, out);
    if (device->Capabilities.PTZ.support)
        for (const Read& step : ptz_steps)
            if (Step verdict = run(step); verdict != Step::Go)
                return fail(device, verdict, out);

    int ok = 0;
    bool use_media2 = plan.media == MediaChoice::Media2 ||
                      (plan.media == MediaChoice::Auto && device->Capabilities.Media2.support &&
                          (!plan.wantMedia2 || plan.wantMedia2(device)));
    if (use_media2) {
        ok = media2_read(device, plan, &out);
        out.media_used = ok ? 2 : 0;
    }
    if (!ok && plan.media != MediaChoice::Media2) {
        ok = media1_read(device, plan, &out);
        out.media_used = ok ? 1 : 0;
    }
    if (judge(device) == Step::ConnectFailed)
        return fail(device, Step::ConnectFailed, out);
    // A camera that refused part of the read still counts when it gave its
    // profiles with stream addresses.
    if (!ok || (device->authFailed && !device_has_stream_address(device)))
        return fail(device, device->authFailed ? Step::Refused : Step::Go, out);
    out.refused = device->authFailed != 0;
    const char* token = snapshot_token(device, plan);
    if (plan.snapshot && token != nullptr && !device->authFailed)
        take_snapshot(device, token, plan.snapshotImage, &out);
    if (plan.extras)
        read_extras(device, &out);
    out.ok = true;
    return out;
}

DeviceReadResult run_device_read(ONVIF_DEVICE* device, MediaChoice media)
{
    DeviceReadPlan plan;
    plan.media = media;
    return run_device_read(device, plan);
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
