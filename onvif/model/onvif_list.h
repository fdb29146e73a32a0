// Singly linked lists of ONVIF records: node types and their append, find-by-key
// and free functions.
//
// A node of onvif_<Type> is _<Type>List: the next pointer, then the record in a
// member named <Type>. The owner holds a head pointer (null when empty) and owns
// every node and what the nodes own. onvif_add_<Type> appends a zero-filled node
// at the tail and returns it (null, list unchanged, when memory is short);
// onvif_find_<Type> returns the first node whose key (token unless noted) equals
// the key byte for byte, or null (also for a null key); onvif_free_<Types>
// releases every node with what it owns and stores null in the head.
#pragma once

#include "onvif/model/onvif_access_types.h"
#include "onvif/model/onvif_analytics_types.h"
#include "onvif/model/onvif_device_types.h"
#include "onvif/model/onvif_event_types.h"
#include "onvif/model/onvif_io_types.h"
#include "onvif/model/onvif_media2_types.h"
#include "onvif/model/onvif_media_types.h"
#include "onvif/model/onvif_osd_types.h"
#include "onvif/model/onvif_ptz_types.h"
#include "onvif/model/onvif_recording_types.h"

#define VX_LIST_NODE(T)                                                                            \
    typedef struct _##T##List {                                                                    \
        struct _##T##List* next;                                                                   \
        onvif_##T T;                                                                               \
    } _##T##List;

VX_LIST_NODE(VideoSource)
VX_LIST_NODE(AudioSource)
VX_LIST_NODE(VideoSourceConfiguration)
VX_LIST_NODE(AudioSourceConfiguration)
VX_LIST_NODE(VideoEncoderConfiguration)
VX_LIST_NODE(AudioEncoderConfiguration)
VX_LIST_NODE(PTZConfiguration)
VX_LIST_NODE(PTZNode)
VX_LIST_NODE(MetadataConfiguration)
VX_LIST_NODE(Config)
VX_LIST_NODE(SimpleItem)
VX_LIST_NODE(ElementItem)
VX_LIST_NODE(NotificationMessage)
VX_LIST_NODE(MediaProfile)
VX_LIST_NODE(VideoEncoder2Configuration)
VX_LIST_NODE(AudioEncoder2Configuration)
VX_LIST_NODE(AudioOutputConfiguration)
VX_LIST_NODE(AudioDecoderConfiguration)
VX_LIST_NODE(SimpleItemDescription)
VX_LIST_NODE(ConfigDescription_Message)
VX_LIST_NODE(ConfigDescription)
VX_LIST_NODE(ConfigOptions)
VX_LIST_NODE(AnalyticsModuleConfigOptions)
VX_LIST_NODE(MetadataInfo)
VX_LIST_NODE(User)
VX_LIST_NODE(LocationEntity)
VX_LIST_NODE(Dot11AvailableNetworks)
VX_LIST_NODE(VideoSourceMode)
VX_LIST_NODE(OSDConfiguration)
VX_LIST_NODE(VideoEncoder2ConfigurationOptions)
VX_LIST_NODE(AudioEncoder2ConfigurationOptions)
VX_LIST_NODE(ImagingPreset)
VX_LIST_NODE(Mask)
VX_LIST_NODE(PTZPreset)
VX_LIST_NODE(PTZPresetTourSpot)
VX_LIST_NODE(PresetTour)
VX_LIST_NODE(Track)
VX_LIST_NODE(FindEventResult)
VX_LIST_NODE(FindMetadataResult)
VX_LIST_NODE(FindPTZPositionResult)
VX_LIST_NODE(AudioOutput)
VX_LIST_NODE(RelayOutputOptions)
VX_LIST_NODE(RelayOutput)
VX_LIST_NODE(DigitalInput)
VX_LIST_NODE(ColorPalette)
VX_LIST_NODE(NUCTable)
VX_LIST_NODE(NetworkInterface)
VX_LIST_NODE(StorageConfiguration)
VX_LIST_NODE(Recording)
VX_LIST_NODE(RecordingJob)
VX_LIST_NODE(TrackAttributes)
VX_LIST_NODE(RecordingInformation)
VX_LIST_NODE(AccessPoint)
VX_LIST_NODE(Area)
VX_LIST_NODE(DoorInfo)
VX_LIST_NODE(Door)
VX_LIST_NODE(Receiver)
VX_LIST_NODE(SerialPort)

// A thermal configuration is listed with the token of its video source.
typedef struct _ThermalConfigurationList {
    struct _ThermalConfigurationList* next;
    char token[100];
    onvif_ThermalConfiguration ThermalConfiguration;
} _ThermalConfigurationList;

// A video analytics configuration node also carries module and rule lists and
// the supported rule descriptions; the parsers fill only the configuration, the
// rest is released with the node.
typedef struct _VideoAnalyticsConfigurationList {
    struct _VideoAnalyticsConfigurationList* next;
    _ConfigList* AnalyticsModules;
    _ConfigList* Rules;
    onvif_SupportedRules SupportedRules;
    onvif_VideoAnalyticsConfiguration VideoAnalyticsConfiguration;
} _VideoAnalyticsConfigurationList;

// A media 1.0 profile is its own node. Each configuration list holds at most one
// node when filled by the parsers; the profile owns them.
typedef struct _ONVIF_PROFILE {
    struct _ONVIF_PROFILE* next;
    _VideoSourceConfigurationList* VideoSourceConfiguration;
    _VideoEncoderConfigurationList* VideoEncoderConfiguration;
    _AudioSourceConfigurationList* AudioSourceConfiguration;
    _AudioEncoderConfigurationList* AudioEncoderConfiguration;
    _PTZConfigurationList* PTZConfiguration;
    _VideoAnalyticsConfigurationList* VideoAnalyticsConfiguration;
    _MetadataConfigurationList* MetadataConfiguration;
    char Name[100];
    char token[100];
    char StreamUri[300];
    uint8_t fixed; // the profile cannot be deleted
} ONVIF_PROFILE;

// Plain lists: nodes own nothing.
#define VX_LIST_DECL(T, FREE)                                                                      \
    _##T##List* onvif_add_##T(_##T##List** head);                                                  \
    void FREE(_##T##List** head);
#define VX_FIND_DECL(T) _##T##List* onvif_find_##T(_##T##List* first, const char* key);

VX_LIST_DECL(VideoSource, onvif_free_VideoSources)
VX_FIND_DECL(VideoSource)
VX_LIST_DECL(AudioSource, onvif_free_AudioSources)
VX_FIND_DECL(AudioSource)
VX_LIST_DECL(VideoSourceConfiguration, onvif_free_VideoSourceConfigurations)
VX_FIND_DECL(VideoSourceConfiguration)
VX_LIST_DECL(AudioSourceConfiguration, onvif_free_AudioSourceConfigurations)
VX_FIND_DECL(AudioSourceConfiguration)
VX_LIST_DECL(VideoEncoderConfiguration, onvif_free_VideoEncoderConfigurations)
VX_FIND_DECL(VideoEncoderConfiguration)
VX_LIST_DECL(AudioEncoderConfiguration, onvif_free_AudioEncoderConfigurations)
VX_FIND_DECL(AudioEncoderConfiguration)
VX_LIST_DECL(PTZConfiguration, onvif_free_PTZConfigurations)
VX_FIND_DECL(PTZConfiguration)
VX_LIST_DECL(PTZNode, onvif_free_PTZNodes)
VX_FIND_DECL(PTZNode)
VX_LIST_DECL(VideoEncoder2Configuration, onvif_free_VideoEncoder2Configurations)
VX_FIND_DECL(VideoEncoder2Configuration)
VX_LIST_DECL(AudioEncoder2Configuration, onvif_free_AudioEncoder2Configurations)
VX_FIND_DECL(AudioEncoder2Configuration)
VX_LIST_DECL(AudioOutputConfiguration, onvif_free_AudioOutputConfigurations)
VX_LIST_DECL(AudioDecoderConfiguration, onvif_free_AudioDecoderConfigurations)
VX_LIST_DECL(SimpleItemDescription, onvif_free_SimpleItemDescriptions)
VX_LIST_DECL(AnalyticsModuleConfigOptions, onvif_free_AnalyticsModuleConfigOptions)
VX_LIST_DECL(User, onvif_free_Users)
VX_LIST_DECL(LocationEntity, onvif_free_LocationEntitis)
VX_LIST_DECL(Dot11AvailableNetworks, onvif_free_Dot11AvailableNetworks)
VX_LIST_DECL(VideoSourceMode, onvif_free_VideoSourceModes)
VX_LIST_DECL(OSDConfiguration, onvif_free_OSDConfigurations)
VX_FIND_DECL(OSDConfiguration)
VX_LIST_DECL(ImagingPreset, onvif_free_ImagingPresets)
VX_FIND_DECL(ImagingPreset)
VX_LIST_DECL(Mask, onvif_free_Masks)
VX_FIND_DECL(Mask)
VX_LIST_DECL(PTZPreset, onvif_free_PTZPresets)
VX_LIST_DECL(PTZPresetTourSpot, onvif_free_PTZPresetTourSpots)
VX_LIST_DECL(FindMetadataResult, onvif_free_FindMetadataResults)
VX_LIST_DECL(FindPTZPositionResult, onvif_free_FindPTZPositionResults)
VX_LIST_DECL(AudioOutput, onvif_free_AudioOutputs)
VX_LIST_DECL(RelayOutputOptions, onvif_free_RelayOutputOptions)
VX_LIST_DECL(RelayOutput, onvif_free_RelayOutputs)
VX_FIND_DECL(RelayOutput)
VX_LIST_DECL(DigitalInput, onvif_free_DigitalInputs)
VX_FIND_DECL(DigitalInput)
VX_LIST_DECL(ColorPalette, onvif_free_ColorPalettes)
VX_LIST_DECL(NUCTable, onvif_free_NUCTables)
VX_LIST_DECL(NetworkInterface, onvif_free_NetworkInterfaces)
VX_FIND_DECL(NetworkInterface)
VX_LIST_DECL(StorageConfiguration, onvif_free_StorageConfigurations)
VX_LIST_DECL(ThermalConfiguration, onvif_free_ThermalConfigurations)
VX_LIST_DECL(TrackAttributes, onvif_free_TrackAttributes)
VX_LIST_DECL(RecordingInformation, onvif_free_RecordingInformations)
VX_LIST_DECL(SerialPort, onvif_free_SerialPorts)
VX_FIND_DECL(SerialPort)

// Recordings (keyed by RecordingToken) own their track lists; jobs are keyed by JobToken.
VX_LIST_DECL(Recording, onvif_free_Recordings)
VX_FIND_DECL(Recording)
VX_LIST_DECL(RecordingJob, onvif_free_RecordingJobs)
VX_FIND_DECL(RecordingJob)

// Access points, areas, doors and receivers. DoorInfo is found ignoring letter case.
VX_LIST_DECL(AccessPoint, onvif_free_AccessPoints)
VX_FIND_DECL(AccessPoint)
VX_LIST_DECL(Area, onvif_free_Areas)
VX_FIND_DECL(Area)
VX_LIST_DECL(DoorInfo, onvif_free_DoorInfos)
VX_FIND_DECL(DoorInfo)
VX_LIST_DECL(Door, onvif_free_Doors)
VX_FIND_DECL(Door)
VX_LIST_DECL(Receiver, onvif_free_Receivers)
VX_FIND_DECL(Receiver)

// Encoder options, keyed by their Encoding text.
VX_LIST_DECL(VideoEncoder2ConfigurationOptions, onvif_free_VideoEncoder2ConfigurationOptions)
VX_FIND_DECL(VideoEncoder2ConfigurationOptions)
VX_LIST_DECL(AudioEncoder2ConfigurationOptions, onvif_free_AudioEncoder2ConfigurationOptions)
VX_FIND_DECL(AudioEncoder2ConfigurationOptions)

// Tracks, keyed by TrackToken.
VX_LIST_DECL(Track, onvif_free_Tracks)
VX_FIND_DECL(Track)

// Preset tours; each owns its TourSpot list.
VX_LIST_DECL(PresetTour, onvif_free_PresetTours)

// Event search results; each message owns its Source, Key and Data item lists.
VX_LIST_DECL(FindEventResult, onvif_free_FindEventResults)

// Media 1.0 profiles. onvif_free_profile releases the configuration lists of one
// profile (the node itself is kept; null is ignored); onvif_free_profiles frees
// every profile node.
ONVIF_PROFILE* onvif_add_profile(ONVIF_PROFILE** head);
ONVIF_PROFILE* onvif_find_profile(ONVIF_PROFILE* first, const char* token);
void onvif_free_profile(ONVIF_PROFILE* profile);
void onvif_free_profiles(ONVIF_PROFILE** head);

// Media 2.0 profiles; the analytics and metadata configurations of the
// configuration set own their module and rule lists, released with the profile.
_MediaProfileList* onvif_add_MediaProfile(_MediaProfileList** head);
_MediaProfileList* onvif_find_MediaProfile(_MediaProfileList* first, const char* token);
void onvif_free_MediaProfiles(_MediaProfileList** head);

// Video analytics configurations. The singular form releases what one node owns
// (the node itself is kept).
_VideoAnalyticsConfigurationList* onvif_add_VideoAnalyticsConfiguration(
    _VideoAnalyticsConfigurationList** head);
void onvif_free_VideoAnalyticsConfiguration(_VideoAnalyticsConfigurationList* node);
void onvif_free_VideoAnalyticsConfigurations(_VideoAnalyticsConfigurationList** head);

// Metadata configurations; each owns its analytics module list.
_MetadataConfigurationList* onvif_add_MetadataConfiguration(_MetadataConfigurationList** head);
_MetadataConfigurationList* onvif_find_MetadataConfiguration(
    _MetadataConfigurationList* first, const char* token);
void onvif_free_MetadataConfigurations(_MetadataConfigurationList** head);

// Analytics modules and rules, keyed by Name; each owns its Parameters.
_ConfigList* onvif_add_Config(_ConfigList** head);
_ConfigList* onvif_find_Config(_ConfigList* first, const char* name);
// Releases the Parameters of one node (the node itself is kept).
void onvif_free_Config(_ConfigList* node);
void onvif_free_Configs(_ConfigList** head);
// Unlinks node (found by identity) from the list, releases it and frees it; a
// node not in the list changes nothing.
void onvif_remove_Config(_ConfigList** head, _ConfigList* node);
// The node whose next is node; null for the first node or one not in the list.
_ConfigList* onvif_get_prev_Config(_ConfigList* first, _ConfigList* node);

// Item lists; an element item owns its Any text.
_SimpleItemList* onvif_add_SimpleItem(_SimpleItemList** head);
void onvif_free_SimpleItems(_SimpleItemList** head);
_ElementItemList* onvif_add_ElementItem(_ElementItemList** head);
void onvif_free_ElementItems(_ElementItemList** head);
// Releases both lists of an item list and clears the heads.
void onvif_free_ItemList(onvif_ItemList* items);
// Writes "Name:Value\r\n" per item into one static 1024-byte text (cut at 1023
// characters, nothing after a cut item) and returns it; shared by all callers.
const char* onvif_format_SimpleItem(_SimpleItemList* first);

// Notification messages; each owns its Source, Key and Data item lists. With a
// null head, onvif_add_NotificationMessage returns a new unlinked node.
_NotificationMessageList* onvif_add_NotificationMessage(_NotificationMessageList** head);
// Releases the item lists of one message and frees the node; null is ignored.
void onvif_free_NotificationMessage(_NotificationMessageList* node);
void onvif_free_NotificationMessages(_NotificationMessageList** head);
int onvif_get_NotificationMessages_nums(_NotificationMessageList* first);

// Rule and module descriptions; each owns its item descriptions and messages.
_ConfigDescription_MessageList* onvif_add_ConfigDescription_Message(
    _ConfigDescription_MessageList** head);
// Releases the six description lists of one message (the node itself is kept).
void onvif_free_ConfigDescription_Message(_ConfigDescription_MessageList* node);
void onvif_free_ConfigDescription_Messages(_ConfigDescription_MessageList** head);
_ConfigDescriptionList* onvif_add_ConfigDescription(_ConfigDescriptionList** head);
void onvif_free_ConfigDescriptions(_ConfigDescriptionList** head);

// Rule options and metadata samples; each owns its heap text.
_ConfigOptionsList* onvif_add_ConfigOptions(_ConfigOptionsList** head);
void onvif_free_ConfigOptions(_ConfigOptionsList** head);
_MetadataInfoList* onvif_add_MetadataInfo(_MetadataInfoList** head);
void onvif_free_MetadataInfo(_MetadataInfoList** head);

// Serial data buffers. onvif_malloc_SerialData sets the data type (1 when text is
// nonzero) and allocates a zero-filled buffer of size bytes into the record;
// returns it, or null (also for a null record). onvif_free_SerialData frees it
// and clears the pointer; null is ignored.
char* onvif_malloc_SerialData(onvif_SerialData* data, int text, int size);
void onvif_free_SerialData(onvif_SerialData* data);

#undef VX_LIST_DECL
#undef VX_FIND_DECL
