// Device-state reads of the PTZ and imaging services.
#include "onvif/device_state/onvif_ptz_img_reads.h"

#include "onvif/services/imaging/img_req.h"
#include "onvif/services/imaging/img_res.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_parse_common.h"
#include "onvif/device_state/onvif_read_list.h"
#include "onvif/services/ptz/ptz_res.h"

#include <cstring>

// Reads PTZ nodes, PTZ configurations and imaging settings into the device record. Each read first
// checks the support flag in Capabilities, so the capabilities must have been read before. The PTZ
// reads replace whole lists, while imaging settings are written into the existing VideoSources
// nodes, which GetVideoSources has to supply first.
int GetNodes(ONVIF_DEVICE* device)
{
    if (device == nullptr || !device->Capabilities.PTZ.support)
        return 0;
    ptz_GetNodes_RES res;
    memset(&res, 0, sizeof(res));
    return onvif_read_replace_list(onvif_ptz_GetNodes(device, nullptr, &res), res.PTZNode, device->PTZNodes,
        onvif_free_PTZNodes);
}

int GetConfigurations(ONVIF_DEVICE* device)
{
    // Without PTZ support this returns 0 before any request is sent.
    if (device == nullptr || !device->Capabilities.PTZ.support)
        return 0;
    ptz_GetConfigurations_RES res;
    memset(&res, 0, sizeof(res));
    return onvif_read_replace_list(onvif_ptz_GetConfigurations(device, nullptr, &res), res.PTZConfiguration,
        device->PTZConfigurations, onvif_free_PTZConfigurations);
}

int GetImagingSettings(ONVIF_DEVICE* device)
{
    if (device == nullptr || !device->Capabilities.Imaging.support)
        return 0;
    // With no video sources nothing is asked and the result is still 1.
    for (_VideoSourceList* s = device->VideoSources; s != nullptr; s = s->next) {
        img_GetImagingSettings_REQ req;
        memset(&req, 0, sizeof(req));
        onvif_copy_text(req.VideoSourceToken, sizeof(req.VideoSourceToken), s->VideoSource.token);
        img_GetImagingSettings_RES res;
        memset(&res, 0, sizeof(res));
        // A source whose request fails keeps its earlier settings, so a result of 1 does not prove
        // that each source was refreshed.
        if (onvif_img_GetImagingSettings(device, &req, &res))
            s->VideoSource.Imaging = res.ImagingSettings;
    }
    return 1;
}
