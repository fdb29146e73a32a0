// The list hand-over shared by the device-state reads: a list read into a fresh
// head replaces the device's list only when the read succeeded.
#pragma once

// ok: result of the read that filled fresh. On success the device's list (held)
// is freed and fresh takes its place; on failure held is untouched and whatever
// a failed parse left in fresh is freed. Returns ok as 1 or 0; fresh is null
// afterwards either way.
template <class Node> int onvif_read_replace_list(int ok, Node*& fresh, Node*& held, void (*free_list)(Node**))
{
    if (!ok) {
        free_list(&fresh);
        return 0;
    }
    free_list(&held);
    held = fresh;
    fresh = nullptr;
    return 1;
}

// A device-state read that only hands the reply's list over to the device, as
// one row: ONVIF_LIST_READ(GetVideoSources, trt, GetVideoSources, VideoSources,
// VideoSources) defines int GetVideoSources(ONVIF_DEVICE* device), which reads
// with onvif_trt_GetVideoSources and replaces device->VideoSources with
// res.VideoSources (lists freed with onvif_free_VideoSources). 0 for a null
// device or a failed read.
#define ONVIF_LIST_READ(Name, svc, Op, reply_list, device_list)                                    \
    int Name(ONVIF_DEVICE* device)                                                                 \
    {                                                                                              \
        if (device == nullptr)                                                                     \
            return 0;                                                                              \
        svc##_##Op##_RES res;                                                                      \
        memset(&res, 0, sizeof(res));                                                              \
        return onvif_read_replace_list(onvif_##svc##_##Op(device, nullptr, &res), res.reply_list,  \
            device->device_list, onvif_free_##device_list);                                        \
    }
