// Helpers on the lists of the device record.
#include "onvif/model/onvif_device.h"

// Answers questions about the device's current profile and manages its queue of messages. The
// video source is found by following a token from the profile into the device's own list; messages
// join at the tail and leave from the head, so the oldest go first.
_VideoSourceList* onvif_get_cur_VideoSource(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return nullptr;
    ONVIF_PROFILE* profile = device->curProfile ? device->curProfile : device->profiles;
    if (profile == nullptr || profile->VideoSourceConfiguration == nullptr)
        return nullptr;
    return onvif_find_VideoSource(device->VideoSources,
        profile->VideoSourceConfiguration->VideoSourceConfiguration.SourceToken);
}

void onvif_device_add_NotificationMessages(ONVIF_DEVICE* device, _NotificationMessageList* first)
{
    if (device == nullptr || first == nullptr)
        return;
    // Holds the address of the pointer to patch, so an empty list needs no special case.
    _NotificationMessageList** link = &device->NotificationMessages;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = first;
}

int onvif_device_free_NotificationMessages(ONVIF_DEVICE* device, int n)
{
    if (device == nullptr)
        return 0;
    int freed = 0;
    while (freed < n && device->NotificationMessages != nullptr) {
        _NotificationMessageList* node = device->NotificationMessages;
        // The head moves on first because the next call releases the node.
        device->NotificationMessages = node->next;
        onvif_free_NotificationMessage(node);
        freed++;
    }
    return freed;
}
