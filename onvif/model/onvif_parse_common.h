// Common reply parsers: value records (lists, ranges, vectors, versions), SOAP
// faults, discovery device types, and the capability parsers of GetCapabilities
// (child elements) and GetServices (attributes) replies.
//
// Children and attributes are found prefix-blind and ignoring case; an element
// carries a value only when it has text. A value that is absent leaves its field
// as it was; texts are cut to the field width less one.
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_media_types.h"
#include "onvif/model/onvif_parse_value.h"
#include "onvif/model/onvif_types.h"

// Text of the first child element named name, or null when absent or textless.
const char* onvif_child_text(XMLN* node, const char* name);
// Copies src (null gives "") into dst of size bytes, cut and NUL-terminated.
void onvif_copy_text(char* dst, int size, const char* src);

// onvif_DeviceType of the first token of a space-separated Types list that names
// a known type; 0 when none does.
int parse_DeviceType(const char* text);
// The same for the whole text as one token.
int parse_DeviceType1(const char* text);
// Fills an onvif_XAddr from an address list; the result of onvif_parse_xaddr.
int parse_XAddr(const char* text, onvif_XAddr* xaddr);
// Fault/Code/Value, Fault/Code/Subcode/Value and Fault/Reason/Text of a SOAP
// Body; 0 when it has no Fault child.
int parse_Fault(XMLN* body, onvif_Fault* fault);

// Value records; all return 1.
int parse_IntList(XMLN* node, onvif_IntList* list);
int parse_FloatList(XMLN* node, onvif_FloatList* list);
int parse_IntRange(XMLN* node, onvif_IntRange* range);
int parse_FloatRange(XMLN* node, onvif_FloatRange* range);
int parse_Vector(XMLN* node, onvif_Vector* v);
int parse_Vector1D(XMLN* node, onvif_Vector1D* v);
int parse_PTZSpeed(XMLN* node, onvif_PTZSpeed* speed);
int parse_PTZVector(XMLN* node, onvif_PTZVector* vector);
int parse_Version(XMLN* node, onvif_Version* version);
// Status and Position children set or clear their bits; absent ones leave them.
int parse_PTZFilter(XMLN* node, onvif_PTZFilter* filter);
// Filter/TopicExpression of an events element: its text and Dialect attribute.
int parse_EventSubscription(XMLN* node, onvif_EventSubscription* events);

// GetCapabilities: each parser with an address returns 0, touching nothing, when
// the XAddr child is missing or empty; else it fills the address and values and
// returns 1.
int parse_DeviceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_NetworkCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_IOCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_SystemCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_SecurityCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_SecurityExtensionCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_EventsCapabilities(XMLN* node, onvif_EventCapabilities* caps);
int parse_StreamingCapabilities(XMLN* node, onvif_MediaCapabilities* caps);
int parse_MediaCapabilities(XMLN* node, onvif_MediaCapabilities* caps);
int parse_AnalyticsCapabilities(XMLN* node, onvif_AnalyticsCapabilities* caps);
int parse_DeviceIOCapabilities(XMLN* node, onvif_DeviceIOCapabilities* caps);
int parse_RecordingCapabilities(XMLN* node, onvif_RecordingCapabilities* caps);
int parse_SearchCapabilities(XMLN* node, onvif_SearchCapabilities* caps);
int parse_ImageCapabilities(XMLN* node, onvif_ImagingCapabilities* caps);
int parse_PTZCapabilities(XMLN* node, onvif_PTZCapabilities* caps);
int parse_ReplayCapabilities(XMLN* node, onvif_ReplayCapabilities* caps);

// GetServices: parse_<X>Service reads one Service element: 0 when its XAddr is
// missing or empty; else the address, Capabilities/Capabilities (through
// parse_<X>ServiceCapabilities, which also reads a GetServiceCapabilities reply's
// Capabilities element) and Version; 1.
int parse_DeviceService(XMLN* service, onvif_Capabilities* caps);
int parse_DeviceServiceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_NetworkServiceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_SecurityServiceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_SystemServiceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps);
int parse_MediaService(XMLN* service, onvif_MediaCapabilities* caps);
int parse_MediaServiceCapabilities(XMLN* node, onvif_MediaCapabilities* caps);
int parse_MediaStreamingCapabilities(XMLN* node, onvif_MediaCapabilities* caps);
int parse_Media2Service(XMLN* service, onvif_Media2Capabilities* caps);
int parse_Media2ServiceCapabilities(XMLN* node, onvif_Media2Capabilities* caps);
int parse_Media2ProfileCapabilities(XMLN* node, onvif_ProfileCapabilities* caps);
int parse_Media2StreamingCapabilities(XMLN* node, onvif_StreamingCapabilities* caps);
int parse_Media2MediaSigningCapabilities(XMLN* node, onvif_MediaSigningCapabilities* caps);
int parse_EventsService(XMLN* service, onvif_EventCapabilities* caps);
int parse_EventServiceCapabilities(XMLN* node, onvif_EventCapabilities* caps);
int parse_PTZService(XMLN* service, onvif_PTZCapabilities* caps);
int parse_PTZServiceCapabilities(XMLN* node, onvif_PTZCapabilities* caps);
int parse_ImagingService(XMLN* service, onvif_ImagingCapabilities* caps);
int parse_ImagingServiceCapabilities(XMLN* node, onvif_ImagingCapabilities* caps);
int parse_AnalyticsService(XMLN* service, onvif_AnalyticsCapabilities* caps);
int parse_AnalyticsServiceCapabilities(XMLN* node, onvif_AnalyticsCapabilities* caps);
