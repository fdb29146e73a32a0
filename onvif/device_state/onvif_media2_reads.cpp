// Device-state reads of the media 2.0 service.
#include "onvif/device_state/onvif_media2_reads.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_parse_common.h"
#include "onvif/device_state/onvif_read_list.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"

#include <cstring>

namespace {

// Every configuration type of the profiles. The schema's enumeration spells it
// "All"; a camera that checks the value against it ignores "ALL" and answers
// with empty profiles.
const char kAllConfigurations[] = "All";

} // namespace

// Asks for the profiles with one request, then gives the call's result, the new list, the device's
// list and the matching free function to onvif_read_replace_list, which swaps the lists only on
// success.
int tr2_GetProfiles(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    tr2_GetProfiles_REQ req;
    memset(&req, 0, sizeof(req));
    // Must equal the number of Type entries filled in below.
    req.TypeCount = 1;
    onvif_copy_text(req.Type[0], sizeof(req.Type[0]), kAllConfigurations);
    tr2_GetProfiles_RES res;
    memset(&res, 0, sizeof(res));
    return onvif_read_replace_list(onvif_tr2_GetProfiles(device, &req, &res), res.Profiles, device->MediaProfiles,
        onvif_free_MediaProfiles);
}

int tr2_GetStreamUris(ONVIF_DEVICE* device, const char* protocol)
{
    if (device == nullptr || protocol == nullptr)
        return 0;
    // Works on the profiles as last read, so tr2_GetProfiles has to come first; with an empty list
    // nothing is sent and the result is still 1.
    for (_MediaProfileList* p = device->MediaProfiles; p != nullptr; p = p->next) {
        tr2_GetStreamUri_REQ req;
        // Request and reply are cleared for each profile, so no token or address carries over from
        // the one before.
        memset(&req, 0, sizeof(req));
        onvif_copy_text(req.Protocol, sizeof(req.Protocol), protocol);
        onvif_copy_text(req.ProfileToken, sizeof(req.ProfileToken), p->MediaProfile.token);
        tr2_GetStreamUri_RES res;
        memset(&res, 0, sizeof(res));
        if (onvif_tr2_GetStreamUri(device, &req, &res))
            onvif_copy_text(p->MediaProfile.StreamUri, sizeof(p->MediaProfile.StreamUri), res.Uri);
    }
    return 1;
}

// The last argument names the device list that is replaced. The encoder reads fill the separate
// Encoder2 lists, while the source reads fill the lists the ver10 reads also use, so there the
// latest successful read wins.
ONVIF_LIST_READ(tr2_GetVideoSourceConfigurations, tr2, GetVideoSourceConfigurations,
    Configurations, VideoSourceConfigurations)
ONVIF_LIST_READ(tr2_GetAudioSourceConfigurations, tr2, GetAudioSourceConfigurations,
    Configurations, AudioSourceConfigurations)
ONVIF_LIST_READ(tr2_GetVideoEncoderConfigurations, tr2, GetVideoEncoderConfigurations,
    Configurations, VideoEncoder2Configurations)
ONVIF_LIST_READ(tr2_GetAudioEncoderConfigurations, tr2, GetAudioEncoderConfigurations,
    Configurations, AudioEncoder2Configurations)
