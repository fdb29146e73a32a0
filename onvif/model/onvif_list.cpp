// Append, find and free for the ONVIF record lists.
#include "onvif/model/onvif_list.h"

#include "base/sys_log.h"
#include "onvif/model/onvif_list_tail.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Builds, searches and releases ONVIF record lists: singly linked nodes from calloc behind a head
// pointer that the caller holds. The templates list_add, list_find and list_free do the common
// work, and the typed functions wrap them for one record each, passing the key to compare or a
// release step for what a node owns. Release runs from the inside out: inner lists and texts
// first, then the node. No list is locked, so callers must keep threads apart. Shared state is
// this atomic step counter and the static buffer of onvif_format_SimpleItem.
std::atomic<long long> g_walk_steps{0};

// Zero filling gives a new node a null next, clear flags and empty inner lists, so it can be
// released at any stage of being filled. No constructor runs, so N must be plain data.
template <class N>
N* node_alloc()
{
    N* node = static_cast<N*>(calloc(1, sizeof(N)));
    if (node == nullptr)
        log_ios_print(LL_ERROR, "%s, memory alloc fail!!!\r\n", "onvif_add_node");
    return node;
}

// Appends a zero-filled node at the tail; every append walks the list.
template <class N>
N* list_add(N** head)
{
    // Checked before allocating, since a node without a list to hold it would be lost.
    if (head == nullptr)
        return nullptr;
    N* node = node_alloc<N>();
    if (node == nullptr)
        return nullptr;
    // Walks the addresses of the next pointers, so the first node is linked in the same way as a
    // later one.
    N** link = head;
    // An append passes every node already there: building a list of 4 costs 0 + 1 + 2 + 3 = 6
    // steps.
    long long steps = 0;
    while (*link != nullptr) {
        link = &(*link)->next;
        steps++;
    }
    *link = node;
    // Added once per append rather than per step, to touch the shared counter as little as
    // possible. Relaxed order is enough, because no other data depends on the total.
    if (steps != 0)
        g_walk_steps.fetch_add(steps, std::memory_order_relaxed);
    return node;
}

} // namespace

// Total for the whole process over all list types; walks made by finds and frees are not counted.
long long onvif_list_walk_steps()
{
    return g_walk_steps.load(std::memory_order_relaxed);
}

namespace {

// Default release step, for records that own nothing outside their node.
struct Nothing {
    template <class N>
    void operator()(N*) const
    {
    }
};

// Releases what each node owns, frees it, and clears the head.
template <class N, class Release = Nothing>
void list_free(N** head, Release release = Release())
{
    if (head == nullptr)
        return;
    N* node = *head;
    while (node != nullptr) {
        // Read before the node is freed, as its next pointer is gone afterwards.
        N* next = node->next;
        // The release step may only empty the node; freeing it as well would make the next line
        // free it twice.
        release(node);
        free(node);
        node = next;
    }
    *head = nullptr;
}

// Returns the first node whose key matches, so later duplicates are not reached. The node stays
// owned by its list. key_of must give a non-null text, because it goes straight into the
// comparison.
template <class N, class KeyOf>
N* list_find(N* first, const char* key, KeyOf key_of, bool ignore_case = false)
{
    if (key == nullptr)
        return nullptr;
    for (N* node = first; node != nullptr; node = node->next) {
        const char* k = key_of(node);
        if ((ignore_case ? strcasecmp(k, key) : strcmp(k, key)) == 0)
            return node;
    }
    return nullptr;
}

void release_Config(_ConfigList* node) { onvif_free_Config(node); }

void release_ItemListDescription(onvif_ItemListDescription* d)
{
    // Simple and element descriptions use the same node type, so one free function serves both
    // lists.
    onvif_free_SimpleItemDescriptions(&d->SimpleItemDescription);
    onvif_free_SimpleItemDescriptions(&d->ElementItemDescription);
}

} // namespace

// The name of the free function is passed in because the plurals are irregular, as in
// LocationEntitis. It runs without a release step, so a record that gains a heap pointer or an
// inner list needs a free function written out like those further down.
#define VX_LIST_PLAIN(T, FREE)                                                                     \
    _##T##List* onvif_add_##T(_##T##List** head) { return list_add(head); }                        \
    void FREE(_##T##List** head) { list_free(head); }
// Works only for records with a member called token at their top level; those keyed otherwise have
// their find written out below.
#define VX_LIST_FIND(T)                                                                            \
    _##T##List* onvif_find_##T(_##T##List* first, const char* key)                                 \
    {                                                                                              \
        return list_find(first, key, [](_##T##List* n) { return n->T.token; });                   \
    }

// These two lines produce onvif_add_VideoSource, onvif_free_VideoSources and
// onvif_find_VideoSource, the last being what onvif_get_cur_VideoSource calls.
VX_LIST_PLAIN(VideoSource, onvif_free_VideoSources)
VX_LIST_FIND(VideoSource)
VX_LIST_PLAIN(AudioSource, onvif_free_AudioSources)
VX_LIST_FIND(AudioSource)
VX_LIST_PLAIN(VideoSourceConfiguration, onvif_free_VideoSourceConfigurations)
VX_LIST_FIND(VideoSourceConfiguration)
VX_LIST_PLAIN(AudioSourceConfiguration, onvif_free_AudioSourceConfigurations)
VX_LIST_FIND(AudioSourceConfiguration)
VX_LIST_PLAIN(VideoEncoderConfiguration, onvif_free_VideoEncoderConfigurations)
VX_LIST_FIND(VideoEncoderConfiguration)
VX_LIST_PLAIN(AudioEncoderConfiguration, onvif_free_AudioEncoderConfigurations)
VX_LIST_FIND(AudioEncoderConfiguration)
VX_LIST_PLAIN(PTZConfiguration, onvif_free_PTZConfigurations)
VX_LIST_FIND(PTZConfiguration)
VX_LIST_PLAIN(PTZNode, onvif_free_PTZNodes)
VX_LIST_FIND(PTZNode)
VX_LIST_PLAIN(VideoEncoder2Configuration, onvif_free_VideoEncoder2Configurations)
VX_LIST_FIND(VideoEncoder2Configuration)
VX_LIST_PLAIN(AudioEncoder2Configuration, onvif_free_AudioEncoder2Configurations)
VX_LIST_FIND(AudioEncoder2Configuration)
VX_LIST_PLAIN(AudioOutputConfiguration, onvif_free_AudioOutputConfigurations)
VX_LIST_PLAIN(AudioDecoderConfiguration, onvif_free_AudioDecoderConfigurations)
VX_LIST_PLAIN(SimpleItemDescription, onvif_free_SimpleItemDescriptions)
VX_LIST_PLAIN(AnalyticsModuleConfigOptions, onvif_free_AnalyticsModuleConfigOptions)
VX_LIST_PLAIN(User, onvif_free_Users)
VX_LIST_PLAIN(LocationEntity, onvif_free_LocationEntitis)
VX_LIST_PLAIN(Dot11AvailableNetworks, onvif_free_Dot11AvailableNetworks)
VX_LIST_PLAIN(VideoSourceMode, onvif_free_VideoSourceModes)
VX_LIST_PLAIN(OSDConfiguration, onvif_free_OSDConfigurations)
VX_LIST_FIND(OSDConfiguration)
VX_LIST_PLAIN(ImagingPreset, onvif_free_ImagingPresets)
VX_LIST_FIND(ImagingPreset)
VX_LIST_PLAIN(Mask, onvif_free_Masks)
VX_LIST_FIND(Mask)
VX_LIST_PLAIN(PTZPreset, onvif_free_PTZPresets)
VX_LIST_PLAIN(PTZPresetTourSpot, onvif_free_PTZPresetTourSpots)
VX_LIST_PLAIN(FindMetadataResult, onvif_free_FindMetadataResults)
VX_LIST_PLAIN(FindPTZPositionResult, onvif_free_FindPTZPositionResults)
VX_LIST_PLAIN(AudioOutput, onvif_free_AudioOutputs)
VX_LIST_PLAIN(RelayOutputOptions, onvif_free_RelayOutputOptions)
VX_LIST_PLAIN(RelayOutput, onvif_free_RelayOutputs)
VX_LIST_FIND(RelayOutput)
VX_LIST_PLAIN(DigitalInput, onvif_free_DigitalInputs)
VX_LIST_FIND(DigitalInput)
VX_LIST_PLAIN(ColorPalette, onvif_free_ColorPalettes)
VX_LIST_PLAIN(NUCTable, onvif_free_NUCTables)
VX_LIST_PLAIN(NetworkInterface, onvif_free_NetworkInterfaces)
VX_LIST_FIND(NetworkInterface)
VX_LIST_PLAIN(StorageConfiguration, onvif_free_StorageConfigurations)
VX_LIST_PLAIN(ThermalConfiguration, onvif_free_ThermalConfigurations)
VX_LIST_PLAIN(TrackAttributes, onvif_free_TrackAttributes)
VX_LIST_PLAIN(RecordingInformation, onvif_free_RecordingInformations)
VX_LIST_PLAIN(SerialPort, onvif_free_SerialPorts)
VX_LIST_FIND(SerialPort)
VX_LIST_PLAIN(RecordingJob, onvif_free_RecordingJobs)
VX_LIST_PLAIN(AccessPoint, onvif_free_AccessPoints)
VX_LIST_PLAIN(Area, onvif_free_Areas)
VX_LIST_FIND(Area)
VX_LIST_PLAIN(DoorInfo, onvif_free_DoorInfos)
VX_LIST_PLAIN(Door, onvif_free_Doors)
VX_LIST_PLAIN(Receiver, onvif_free_Receivers)

_RecordingList* onvif_add_Recording(_RecordingList** head) { return list_add(head); }

void onvif_free_Recordings(_RecordingList** head)
{
    // The tracks form a list of their own inside each recording and must go before the node that
    // holds their head.
    list_free(head, [](_RecordingList* n) { onvif_free_Tracks(&n->Recording.Tracks); });
}

_RecordingList* onvif_find_Recording(_RecordingList* first, const char* key)
{
    return list_find(first, key, [](_RecordingList* n) { return n->Recording.RecordingToken; });
}

_RecordingJobList* onvif_find_RecordingJob(_RecordingJobList* first, const char* key)
{
    return list_find(first, key, [](_RecordingJobList* n) { return n->RecordingJob.JobToken; });
}

_AccessPointList* onvif_find_AccessPoint(_AccessPointList* first, const char* key)
{
    // The token sits one level down, in the embedded info record.
    return list_find(first, key, [](_AccessPointList* n) { return n->AccessPoint.AccessPointInfo.token; });
}

_DoorInfoList* onvif_find_DoorInfo(_DoorInfoList* first, const char* key)
{
    // The final true makes this comparison ignore ASCII case: the key "DOOR1" finds "door1" here,
    // but not in onvif_find_Door.
    return list_find(first, key, [](_DoorInfoList* n) { return n->DoorInfo.token; }, true);
}

_DoorList* onvif_find_Door(_DoorList* first, const char* key)
{
    return list_find(first, key, [](_DoorList* n) { return n->Door.DoorInfo.token; });
}

_ReceiverList* onvif_find_Receiver(_ReceiverList* first, const char* key)
{
    return list_find(first, key, [](_ReceiverList* n) { return n->Receiver.Token; });
}
VX_LIST_PLAIN(VideoEncoder2ConfigurationOptions, onvif_free_VideoEncoder2ConfigurationOptions)
VX_LIST_PLAIN(AudioEncoder2ConfigurationOptions, onvif_free_AudioEncoder2ConfigurationOptions)
VX_LIST_PLAIN(Track, onvif_free_Tracks)

_VideoEncoder2ConfigurationOptionsList* onvif_find_VideoEncoder2ConfigurationOptions(
    _VideoEncoder2ConfigurationOptionsList* first, const char* key)
{
    // These options have the encoding name as their key. When several entries share an encoding,
    // only the first is returned; the rest have to be reached through next.
    return list_find(first, key, [](_VideoEncoder2ConfigurationOptionsList* n) {
        return n->VideoEncoder2ConfigurationOptions.Encoding;
    });
}

_AudioEncoder2ConfigurationOptionsList* onvif_find_AudioEncoder2ConfigurationOptions(
    _AudioEncoder2ConfigurationOptionsList* first, const char* key)
{
    return list_find(first, key, [](_AudioEncoder2ConfigurationOptionsList* n) {
        return n->AudioEncoder2ConfigurationOptions.Encoding;
    });
}

_TrackList* onvif_find_Track(_TrackList* first, const char* key)
{
    return list_find(first, key, [](_TrackList* n) { return n->Track.TrackToken; });
}

_PresetTourList* onvif_add_PresetTour(_PresetTourList** head) { return list_add(head); }

void onvif_free_PresetTours(_PresetTourList** head)
{
    // Each tour owns its list of spots, which is released before the tour itself.
    list_free(head, [](_PresetTourList* n) { onvif_free_PTZPresetTourSpots(&n->PresetTour.TourSpot); });
}

_FindEventResultList* onvif_add_FindEventResult(_FindEventResultList** head) { return list_add(head); }

void onvif_free_FindEventResults(_FindEventResultList** head)
{
    list_free(head, [](_FindEventResultList* n) {
        // The message is embedded in the node, so only its three item lists need releasing.
        onvif_Message& m = n->FindEventResult.Event.Message;
        onvif_free_ItemList(&m.Source);
        onvif_free_ItemList(&m.Key);
        onvif_free_ItemList(&m.Data);
    });
}

// Media 1.0 profiles

ONVIF_PROFILE* onvif_add_profile(ONVIF_PROFILE** head) { return list_add(head); }

ONVIF_PROFILE* onvif_find_profile(ONVIF_PROFILE* first, const char* token)
{
    return list_find(first, token, [](ONVIF_PROFILE* p) { return p->token; });
}

// Empties the seven configuration lists but leaves the profile itself allocated;
// onvif_free_profiles uses it as the release step and frees the node after it. The list heads are
// null afterwards, so a second call does nothing.
void onvif_free_profile(ONVIF_PROFILE* profile)
{
    if (profile == nullptr)
        return;
    onvif_free_VideoSourceConfigurations(&profile->VideoSourceConfiguration);
    onvif_free_VideoEncoderConfigurations(&profile->VideoEncoderConfiguration);
    onvif_free_AudioSourceConfigurations(&profile->AudioSourceConfiguration);
    onvif_free_AudioEncoderConfigurations(&profile->AudioEncoderConfiguration);
    onvif_free_PTZConfigurations(&profile->PTZConfiguration);
    onvif_free_VideoAnalyticsConfigurations(&profile->VideoAnalyticsConfiguration);
    onvif_free_MetadataConfigurations(&profile->MetadataConfiguration);
}

// Only the list head is cleared. A curProfile that points into this list has to be reset by the
// caller.
void onvif_free_profiles(ONVIF_PROFILE** head) { list_free(head, onvif_free_profile); }

// Media 2.0 profiles

_MediaProfileList* onvif_add_MediaProfile(_MediaProfileList** head) { return list_add(head); }

_MediaProfileList* onvif_find_MediaProfile(_MediaProfileList* first, const char* token)
{
    return list_find(first, token, [](_MediaProfileList* n) { return n->MediaProfile.token; });
}

void onvif_free_MediaProfiles(_MediaProfileList** head)
{
    list_free(head, [](_MediaProfileList* n) {
        onvif_ConfigurationSet& set = n->MediaProfile.Configurations;
        // The flag decides whether the lists are released, so code that fills them must set
        // AnalyticsFlag as well, or they stay allocated.
        if (set.AnalyticsFlag) {
            onvif_free_Configs(&set.Analytics.AnalyticsEngineConfiguration);
            onvif_free_Configs(&set.Analytics.RuleEngineConfiguration);
        }
        // Follows the same rule with MetadataFlag.
        if (set.MetadataFlag)
            onvif_free_Configs(&set.Metadata.AnalyticsEngineConfiguration);
    });
}

// Video analytics and metadata configurations

_VideoAnalyticsConfigurationList* onvif_add_VideoAnalyticsConfiguration(
    _VideoAnalyticsConfigurationList** head)
{
    return list_add(head);
}

// Releases what the node owns and not the node, which is left to list_free. Modules and rules are
// held both directly in the node and inside its configuration record, and each of these lists is
// separate.
void onvif_free_VideoAnalyticsConfiguration(_VideoAnalyticsConfigurationList* node)
{
    if (node == nullptr)
        return;
    onvif_free_Configs(&node->AnalyticsModules);
    onvif_free_Configs(&node->Rules);
    onvif_free_ConfigDescriptions(&node->SupportedRules.RuleDescription);
    onvif_free_Configs(&node->VideoAnalyticsConfiguration.AnalyticsEngineConfiguration);
    onvif_free_Configs(&node->VideoAnalyticsConfiguration.RuleEngineConfiguration);
}

void onvif_free_VideoAnalyticsConfigurations(_VideoAnalyticsConfigurationList** head)
{
    list_free(head, onvif_free_VideoAnalyticsConfiguration);
}

_MetadataConfigurationList* onvif_add_MetadataConfiguration(_MetadataConfigurationList** head)
{
    return list_add(head);
}

_MetadataConfigurationList* onvif_find_MetadataConfiguration(
    _MetadataConfigurationList* first, const char* token)
{
    return list_find(
        first, token, [](_MetadataConfigurationList* n) { return n->MetadataConfiguration.token; });
}

void onvif_free_MetadataConfigurations(_MetadataConfigurationList** head)
{
    list_free(head, [](_MetadataConfigurationList* n) {
        // The engine configuration is the list this function releases before each metadata node
        // goes.
        onvif_free_Configs(&n->MetadataConfiguration.AnalyticsEngineConfiguration);
    });
}

// Analytics modules and rules

_ConfigList* onvif_add_Config(_ConfigList** head) { return list_add(head); }

_ConfigList* onvif_find_Config(_ConfigList* first, const char* name)
{
    return list_find(first, name, [](_ConfigList* n) { return n->Config.Name; });
}

// Empties the parameters only; list_free or onvif_remove_Config frees the node.
void onvif_free_Config(_ConfigList* node)
{
    if (node != nullptr)
        onvif_free_ItemList(&node->Config.Parameters);
}

void onvif_free_Configs(_ConfigList** head) { list_free(head, release_Config); }

// Takes one node out and frees it. The node is matched by address, not by name, and one that is
// not in this list is left untouched. After a removal the caller's pointer is no longer valid.
void onvif_remove_Config(_ConfigList** head, _ConfigList* node)
{
    if (head == nullptr || node == nullptr)
        return;
    // Following links instead of nodes lets the removal of the first node update the caller's
    // head.
    for (_ConfigList** link = head; *link != nullptr; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            onvif_free_Config(node);
            free(node);
            return;
        }
    }
}

_ConfigList* onvif_get_prev_Config(_ConfigList* first, _ConfigList* node)
{
    for (_ConfigList* p = first; p != nullptr; p = p->next) {
        // The test on node matters: the last node's next is null, so a null node would otherwise
        // return the tail. For the first node the result is null, just as for one not in the list.
        if (p->next == node && node != nullptr)
            return p;
    }
    return nullptr;
}

// Item lists

_SimpleItemList* onvif_add_SimpleItem(_SimpleItemList** head) { return list_add(head); }

void onvif_free_SimpleItems(_SimpleItemList** head) { list_free(head); }

_ElementItemList* onvif_add_ElementItem(_ElementItemList** head) { return list_add(head); }

void onvif_free_ElementItems(_ElementItemList** head)
{
    list_free(head, [](_ElementItemList* n) {
        // Any is a separate heap block; free accepts null, so an item without one needs no check.
        free(n->ElementItem.Any);
        n->ElementItem.Any = nullptr;
    });
}

// Releases both lists but not the onvif_ItemList, which is embedded in its owner.
void onvif_free_ItemList(onvif_ItemList* items)
{
    if (items == nullptr)
        return;
    onvif_free_SimpleItems(&items->SimpleItem);
    onvif_free_ElementItems(&items->ElementItem);
}

// Writes one "Name:Value" line per item into a static buffer. The next call overwrites the result,
// in whatever thread it comes, so copy the text if it must last, and never free it. An empty list
// gives an empty text.
const char* onvif_format_SimpleItem(_SimpleItemList* first)
{
    static char text[1024];
    memset(text, 0, sizeof(text));
    size_t used = 0;
    for (_SimpleItemList* p = first; p != nullptr; p = p->next) {
        // snprintf returns the length the full line needs, even when it was cut: Name "A" and
        // Value "1" give 5, counting the line end.
        int n = snprintf(text + used, sizeof(text) - used, "%s:%s\r\n", p->SimpleItem.Name,
            p->SimpleItem.Value);
        if (n < 0)
            break;
        // With 1020 bytes used, 4 are left: a line of 5 characters is cut to 3 plus the
        // terminator, and the loop stops.
        if (size_t(n) >= sizeof(text) - used) { // cut: nothing after it is written
            used = sizeof(text) - 1;
            break;
        }
        used += size_t(n);
    }
    return text;
}

// Notification messages

_NotificationMessageList* onvif_add_NotificationMessage(_NotificationMessageList** head)
{
    // With no list given, the node stands alone and belongs to the caller, who can link it later
    // with onvif_device_add_NotificationMessages.
    if (head == nullptr)
        return node_alloc<_NotificationMessageList>();
    return list_add(head);
}

// Frees the node along with its item lists, unlike onvif_free_Config or onvif_free_profile. Unlink
// it first, as onvif_device_free_NotificationMessages does.
void onvif_free_NotificationMessage(_NotificationMessageList* node)
{
    if (node == nullptr)
        return;
    onvif_free_ItemList(&node->NotificationMessage.Message.Source);
    onvif_free_ItemList(&node->NotificationMessage.Message.Key);
    onvif_free_ItemList(&node->NotificationMessage.Message.Data);
    free(node);
}

// Has its own loop because the call for each node already frees it; list_free would free it a
// second time.
void onvif_free_NotificationMessages(_NotificationMessageList** head)
{
    if (head == nullptr)
        return;
    _NotificationMessageList* node = *head;
    while (node != nullptr) {
        _NotificationMessageList* next = node->next;
        onvif_free_NotificationMessage(node);
        node = next;
    }
    *head = nullptr;
}

int onvif_get_NotificationMessages_nums(_NotificationMessageList* first)
{
    int count = 0;
    for (; first != nullptr; first = first->next)
        count++;
    return count;
}

// Rule and module descriptions

_ConfigDescription_MessageList* onvif_add_ConfigDescription_Message(
    _ConfigDescription_MessageList** head)
{
    return list_add(head);
}

// Empties the three description groups and leaves the node to list_free.
void onvif_free_ConfigDescription_Message(_ConfigDescription_MessageList* node)
{
    if (node == nullptr)
        return;
    release_ItemListDescription(&node->ConfigDescription_Message.Source);
    release_ItemListDescription(&node->ConfigDescription_Message.Key);
    release_ItemListDescription(&node->ConfigDescription_Message.Data);
}

void onvif_free_ConfigDescription_Messages(_ConfigDescription_MessageList** head)
{
    list_free(head, onvif_free_ConfigDescription_Message);
}

_ConfigDescriptionList* onvif_add_ConfigDescription(_ConfigDescriptionList** head)
{
    return list_add(head);
}

void onvif_free_ConfigDescriptions(_ConfigDescriptionList** head)
{
    // Ownership goes two levels deep: a description holds messages, and each message holds
    // description lists of its own, released by the nested call.
    list_free(head, [](_ConfigDescriptionList* n) {
        release_ItemListDescription(&n->ConfigDescription.Parameters);
        onvif_free_ConfigDescription_Messages(&n->ConfigDescription.Messages);
    });
}

// Rule options and metadata samples

_ConfigOptionsList* onvif_add_ConfigOptions(_ConfigOptionsList** head) { return list_add(head); }

void onvif_free_ConfigOptions(_ConfigOptionsList** head)
{
    // The pointer is not cleared, since the node holding it is freed straight after.
    list_free(head, [](_ConfigOptionsList* n) { free(n->ConfigOptions.Any); });
}

_MetadataInfoList* onvif_add_MetadataInfo(_MetadataInfoList** head) { return list_add(head); }

void onvif_free_MetadataInfo(_MetadataInfoList** head)
{
    list_free(head, [](_MetadataInfoList* n) { free(n->MetadataInfo.Any); });
}

// Serial data

char* onvif_malloc_SerialData(onvif_SerialData* data, int text, int size)
{
    // A negative size is refused before the record is touched, so its old contents stay.
    if (data == nullptr || size < 0)
        return nullptr;
    data->DataType = text ? 1 : 0;
    // Asks for at least one byte, as calloc may return null for zero and that would look like a
    // failure. The old pointer is overwritten, so release a held buffer first. No terminator is
    // added: the text "hello" needs a size of 6.
    data->Data = static_cast<char*>(calloc(1, size_t(size) > 0 ? size_t(size) : 1));
    return data->Data;
}

void onvif_free_SerialData(onvif_SerialData* data)
{
    if (data == nullptr)
        return;
    free(data->Data);
    // Clearing the pointer makes a repeated call harmless; DataType keeps its value.
    data->Data = nullptr;
}
