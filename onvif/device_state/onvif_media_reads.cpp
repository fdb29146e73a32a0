// Device-state reads of the media (ver10) service.
#include "onvif/device_state/onvif_media_reads.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_parse_common.h"
#include "onvif/device_state/onvif_read_list.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"

#include <cstring>

// Fills the device record's ver10 media lists and the stream address of each profile. GetProfiles
// has to run before GetStreamUris, which walks device->profiles and writes into its nodes. A
// successful list read replaces the nodes, so pointers into the old list must not be kept across
// it; GetProfiles finds curProfile again by its token for that reason.
int GetProfiles(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    trt_GetProfiles_RES res;
    memset(&res, 0, sizeof(res));
    // sizeof does not evaluate its operand, so this is valid even while curProfile is null. The
    // token is saved now because the node holding it is freed by the replacement.
    char current[sizeof(device->curProfile->token)] = "";
    if (device->curProfile != nullptr)
        onvif_copy_text(current, sizeof(current), device->curProfile->token);
    // On failure the old list is still in place, and curProfile, not yet touched, still points
    // into it.
    if (!onvif_read_replace_list(onvif_trt_GetProfiles(device, nullptr, &res), res.Profiles, device->profiles,
            onvif_free_profiles))
        return 0;
    // The old nodes are gone: a pointer into them must not outlive the read.
    device->curProfile = current[0] != '\0' ? onvif_find_profile(device->profiles, current) : nullptr;
    return 1;
}

int GetStreamUris(ONVIF_DEVICE* device, onvif_TransportProtocol protocol)
{
    if (device == nullptr)
        return 0;
    for (ONVIF_PROFILE* p = device->profiles; p != nullptr; p = p->next) {
        trt_GetStreamUri_REQ req;
        // Cleared for each profile, so nothing from the previous request remains.
        memset(&req, 0, sizeof(req));
        onvif_copy_text(req.ProfileToken, sizeof(req.ProfileToken), p->token);
        req.StreamSetup.Stream = StreamType_RTP_Unicast;
        req.StreamSetup.Protocol = protocol;
        trt_GetStreamUri_RES res;
        memset(&res, 0, sizeof(res));
        // A failed request does not end the loop; the remaining profiles are still asked.
        if (onvif_trt_GetStreamUri(device, &req, &res))
            onvif_copy_text(p->StreamUri, sizeof(p->StreamUri), res.MediaUri.Uri);
    }
    return 1;
}

// The fourth argument is the reply's list and the fifth the device's list it replaces; the
// configuration replies all call theirs Configurations.
ONVIF_LIST_READ(GetVideoSources, trt, GetVideoSources, VideoSources, VideoSources)
ONVIF_LIST_READ(GetAudioSources, trt, GetAudioSources, AudioSources, AudioSources)
ONVIF_LIST_READ(GetVideoSourceConfigurations, trt, GetVideoSourceConfigurations,
    Configurations, VideoSourceConfigurations)
ONVIF_LIST_READ(GetAudioSourceConfigurations, trt, GetAudioSourceConfigurations,
    Configurations, AudioSourceConfigurations)
ONVIF_LIST_READ(GetVideoEncoderConfigurations, trt, GetVideoEncoderConfigurations,
    Configurations, VideoEncoderConfigurations)
ONVIF_LIST_READ(GetAudioEncoderConfigurations, trt, GetAudioEncoderConfigurations,
    Configurations, AudioEncoderConfigurations)
