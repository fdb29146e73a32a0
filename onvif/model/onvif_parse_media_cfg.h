// Parsers of the media configuration family: sources, source and encoder
// configurations, multicast, imaging settings, PTZ configurations, analytics
// modules and rules with their items, metadata configurations and the media 1.0
// profile. Each fills what is present in a record the caller zeroed and returns
// 1; list members are appended as heap nodes the caller frees (onvif_list.h).
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_media_types.h"

// The element's first child element with its subtree written out as XML into a
// new zero-filled heap text the caller frees; null when there is none or memory
// is short.
char* onvif_serialise_first_child(XMLN* node);

int parse_IntRectangle(XMLN* node, onvif_IntRectangle* rect);
int parse_Rectangle(XMLN* node, onvif_Rectangle* rect);
int parse_Rotate(XMLN* node, onvif_Rotate* rotate);
int parse_VideoSourceConfigurationExtension(XMLN* node, onvif_VideoSourceConfigurationExtension* ext);
int parse_VideoSourceConfiguration(XMLN* node, onvif_VideoSourceConfiguration* cfg);
int parse_AudioSourceConfiguration(XMLN* node, onvif_AudioSourceConfiguration* cfg);
// Address/IPv4Address, Port, TTL and AutoStart.
int parse_MulticastConfiguration(XMLN* node, onvif_MulticastConfiguration* multicast);
int parse_VideoResolution(XMLN* node, onvif_VideoResolution* resolution);

int parse_BacklightCompensation(XMLN* node, onvif_BacklightCompensation* blc);
int parse_Exposure(XMLN* node, onvif_Exposure* exposure);
int parse_FocusConfiguration(XMLN* node, onvif_FocusConfiguration* focus);
int parse_WideDynamicRange(XMLN* node, onvif_WideDynamicRange* wdr);
int parse_WhiteBalance(XMLN* node, onvif_WhiteBalance* wb);
int parse_ImagingSettings(XMLN* node, onvif_ImagingSettings* settings);

// The token attribute of sources is read by the calling reply parser.
int parse_VideoSource(XMLN* node, onvif_VideoSource* source);
int parse_AudioSource(XMLN* node, onvif_AudioSource* source);

int parse_SimpleItem(XMLN* node, onvif_SimpleItem* item);
// Name attribute and, when the element has children, its first child serialised
// into a heap text (Any, owned by the item).
int parse_ElementItem(XMLN* node, onvif_ElementItem* item);
int parse_ItemList(XMLN* node, onvif_ItemList* items);
int parse_Config(XMLN* node, onvif_Config* config);

int parse_VideoRateControl(XMLN* node, onvif_VideoRateControl* rc);
int parse_H264Configuration(XMLN* node, onvif_H264Configuration* h264);
int parse_Mpeg4Configuration(XMLN* node, onvif_Mpeg4Configuration* mpeg4);
// The codec part follows the Encoding just read (MPEG4 or H264 only). The
// camera's encoding text is kept in EncodingText, also for encodings that
// Encoding cannot hold.
int parse_VideoEncoderConfiguration(XMLN* node, onvif_VideoEncoderConfiguration* cfg);
int parse_AudioEncoderConfiguration(XMLN* node, onvif_AudioEncoderConfiguration* cfg);

int parse_PanTiltLimits(XMLN* node, onvif_PanTiltLimits* limits);
int parse_ZoomLimits(XMLN* node, onvif_ZoomLimits* limits);
int parse_PTZConfiguration(XMLN* node, onvif_PTZConfiguration* cfg);

// Append the AnalyticsModule (respectively Rule) run as onvif_Config nodes.
int parse_AnalyticsEngineConfiguration(XMLN* node, _ConfigList** modules);
int parse_RuleEngineConfiguration(XMLN* node, _ConfigList** rules);
int parse_VideoAnalyticsConfiguration(XMLN* node, onvif_VideoAnalyticsConfiguration* cfg);
int parse_MetadataConfiguration(XMLN* node, onvif_MetadataConfiguration* cfg);

// Name and the first of each of the seven configuration children; token and
// fixed are read by the calling reply parser.
int parse_Profile(XMLN* node, ONVIF_PROFILE* profile);
