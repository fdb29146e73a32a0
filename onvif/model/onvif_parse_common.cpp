// Common reply parsers: value records, SOAP faults, device types and the
// capability parsers of GetCapabilities and GetServices replies.
#include "onvif/model/onvif_parse_common.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/onvif_util.h"

#include <cstdio>
#include <cstring>

namespace {

// The XAddr child's text when present and not empty.
const char* service_xaddr(XMLN* node)
{
    // The result points into the node's own text and is not a copy, so it is good only as long as
    // the XML tree lives. A missing child, a child without text and an empty text all become null,
    // so callers need a single test before they go on.
    const char* t = onvif_child_text(node, "XAddr");
    return (t != nullptr && t[0] != '\0') ? t : nullptr;
}

// Capabilities/Capabilities of a Service element, or null.
XMLN* service_caps(XMLN* service)
{
    // The name occurs twice on purpose: the outer element is the wrapper in the Service element,
    // and the inner one is the service's own Capabilities that holds the attributes. Stopping at
    // the wrapper would hand the attribute parsers an element without them.
    return xml_node_soap_get(xml_node_soap_get(service, "Capabilities"), "Capabilities");
}

// The common shape of a Service element: address, capabilities, version.
template <class Caps, class Parse>
int parse_service(XMLN* service, Caps* caps, Parse parse_caps)
{
    // The address is checked before anything is written, so a return of 0 leaves caps as the
    // caller had it. Caps can be any record with XAddr and Version members, and parse_caps any
    // callable that takes the node and that record.
    const char* xaddr = service_xaddr(service);
    if (xaddr == nullptr)
        return 0;
    // The result of parse_XAddr is dropped, so the final 1 means that address text was present,
    // not that it could be split into its parts.
    parse_XAddr(xaddr, &caps->XAddr);
    XMLN* c = service_caps(service);
    // A service without capabilities still counts as read: its address and version are kept, and
    // the capability fields stay as they were. The result of parse_caps does not affect the return
    // value either.
    if (c != nullptr)
        parse_caps(c, caps);
    // Version is a child of the Service element itself, so it is looked up there and not below
    // Capabilities, and does not depend on the branch above.
    onvif_child_into(service, "Version", parse_Version, &caps->Version);
    return 1;
}

} // namespace

const char* onvif_child_text(XMLN* node, const char* name)
{
    XMLN* child = xml_node_soap_get(node, name);
    // An element with empty text may still give a pointer to "", so a caller that needs content
    // must test the first character too, as service_xaddr does. The text belongs to the node and
    // must be copied if it is to outlive the tree.
    return child != nullptr ? child->data : nullptr;
}

void onvif_copy_text(char* dst, int size, const char* src)
{
    // size is signed, so the test has to come before the cast below: a negative value turned into
    // size_t would become a huge limit.
    if (dst == nullptr || size <= 0)
        return;
    // snprintf writes at most size - 1 characters and then the terminator: with size 4, "abcdef"
    // is stored as "abc". The cut counts bytes, so it can split a multi-byte UTF-8 character. src
    // must not overlap dst.
    snprintf(dst, size_t(size), "%s", src ? src : "");
}

int parse_DeviceType1(const char* text)
{
    // Several names may share one type, as the two ODT_NVT rows do. The loop below returns on the
    // first match, so a further name for a type needs just one more row here.
    static const struct {
        const char* name;
        int type;
    } kTypes[] = {
        {"dn:NetworkVideoTransmitter", ODT_NVT}, {"tds:Device", ODT_NVT},
        {"dn:NetworkVideoDisplay", ODT_NVD}, {"dn:NetworkVideoStorage", ODT_NVS},
        {"dn:NetworkVideoAnalytics", ODT_NVA},
    };
    if (text == nullptr)
        return ODT_UNKNOWN;
    for (const auto& t : kTypes) {
        if (soap_strcmp(text, t.name) == 0)
            return t.type;
    }
    return ODT_UNKNOWN;
}

int parse_DeviceType(const char* text)
{
    if (text == nullptr)
        return ODT_UNKNOWN;
    // Walks the list token by token and returns on the first known type. For "dn:Foo tds:Device"
    // the first token has length 6 and is unknown, p moves past the space, and the second token of
    // length 10 gives ODT_NVT. Order in the text therefore decides when several known types are
    // listed.
    const char* p = text;
    for (;;) {
        const char* end = strchr(p, ' ');
        // A null end marks the last token, which runs to the end of the string. Just the space
        // character separates tokens; a tab or line break would stay part of one.
        size_t len = end ? size_t(end - p) : strlen(p);
        // Length 0 comes from leading, doubled or trailing spaces. A token of 256 characters or
        // more is skipped whole and not cut, since a cut name could be taken for another; 255 is
        // the longest that leaves room for the terminator in token.
        if (len > 0 && len <= 255) {
            char token[256];
            memcpy(token, p, len);
            token[len] = '\0';
            int type = parse_DeviceType1(token);
            if (type != ODT_UNKNOWN)
                return type;
        }
        // This test must follow the lookup, or the last token would not be examined. After a
        // trailing space p points at the terminator, the length is 0, and the loop ends here.
        if (end == nullptr)
            return ODT_UNKNOWN;
        p = end + 1;
    }
}

int parse_XAddr(const char* text, onvif_XAddr* xaddr) { return onvif_parse_xaddr_rec(text, xaddr); }

int parse_Fault(XMLN* body, onvif_Fault* fault)
{
    XMLN* f = xml_node_soap_get(body, "Fault");
    // A null fault also gives 0, so the result tells "no fault" from "fault" only when a record
    // was passed in.
    if (f == nullptr || fault == nullptr)
        return 0;
    // These paths follow the SOAP 1.2 layout, where the subcode sits inside Code and the readable
    // text inside Reason. Parts that are absent leave their fields alone, so the 1 below says that
    // a Fault element exists, not that its texts were filled; clear the record first to tell the
    // difference.
    XMLN* code = xml_node_soap_get(f, "Code");
    VX_CHILD_TEXT(code, "Value", fault->Code);
    VX_CHILD_TEXT(xml_node_soap_get(code, "Subcode"), "Value", fault->Subcode);
    VX_CHILD_TEXT(xml_node_soap_get(f, "Reason"), "Text", fault->Reason);
    return 1;
}

int parse_IntList(XMLN* node, onvif_IntList* list)
{
    // The count is reset first so that a reused record is refilled and not appended to. Entries
    // past the new count keep their old values and must not be read.
    list->sizeItems = 0;
    VX_FOR_RUN(item, node, "Items")
    {
        // An item without text ends the list; it is not skipped, so items after it are lost. The
        // limit of 10 must not exceed the length of the Items array; an eleventh item is dropped
        // silently and the result is still 1.
        if (item->data == nullptr || list->sizeItems >= 10)
            break;
        // atoi reports no errors: text that does not start with a number is stored as 0 and still
        // takes a place in the list.
        list->Items[list->sizeItems++] = atoi(item->data);
    }
    return 1;
}

int parse_FloatList(XMLN* node, onvif_FloatList* list)
{
    // Same scheme as parse_IntList: restart the count, stop at the first item without text, keep
    // at most 10.
    list->sizeItems = 0;
    VX_FOR_RUN(item, node, "Items")
    {
        if (item->data == nullptr || list->sizeItems >= 10)
            break;
        // atof uses the decimal point of the current C locale. Under a locale with a decimal
        // comma, "0.5" would be read as 0, so the process locale matters to every atof in these
        // parsers.
        list->Items[list->sizeItems++] = float(atof(item->data));
    }
    return 1;
}

int parse_IntRange(XMLN* node, onvif_IntRange* range)
{
    // The two bounds are read independently. One of them may be missing and keep its earlier
    // value, and nothing here checks that Min is not above Max.
    VX_CHILD_INT(node, "Min", range->Min);
    VX_CHILD_INT(node, "Max", range->Max);
    return 1;
}

int parse_FloatRange(XMLN* node, onvif_FloatRange* range)
{
    VX_CHILD_FLOAT(node, "Min", range->Min);
    VX_CHILD_FLOAT(node, "Max", range->Max);
    return 1;
}

int parse_Vector(XMLN* node, onvif_Vector* v)
{
    const char* t;
    // Coordinates are attributes of the element, not children as in the ranges. Each is handled on
    // its own, so an element with just x changes x and leaves y as it was.
    if ((t = xml_attr_get(node, "x")) != nullptr)
        v->x = float(atof(t));
    if ((t = xml_attr_get(node, "y")) != nullptr)
        v->y = float(atof(t));
    return 1;
}

int parse_Vector1D(XMLN* node, onvif_Vector1D* v)
{
    const char* t = xml_attr_get(node, "x");
    if (t != nullptr)
        v->x = float(atof(t));
    return 1;
}

int parse_PTZSpeed(XMLN* node, onvif_PTZSpeed* speed)
{
    // The flags follow the presence of the element, even one without coordinates, and are set here
    // but not cleared. A record that is reused must be zeroed first, or a flag and position from
    // an earlier reply would survive a reply that lacks them.
    XMLN* pan_tilt = xml_node_soap_get(node, "PanTilt");
    if (pan_tilt != nullptr) {
        speed->PanTiltFlag = 1;
        parse_Vector(pan_tilt, &speed->PanTilt);
    }
    XMLN* zoom = xml_node_soap_get(node, "Zoom");
    if (zoom != nullptr) {
        speed->ZoomFlag = 1;
        parse_Vector1D(zoom, &speed->Zoom);
    }
    return 1;
}

// Passing vector on compiles because its type converts to onvif_PTZSpeed. If the position record
// ever gets a layout of its own, this needs its own body. The same rule on flags applies: start
// from a zeroed record.
int parse_PTZVector(XMLN* node, onvif_PTZVector* vector) { return parse_PTZSpeed(node, vector); }

int parse_Version(XMLN* node, onvif_Version* version)
{
    VX_CHILD_INT(node, "Major", version->Major);
    VX_CHILD_INT(node, "Minor", version->Minor);
    return 1;
}

int parse_PTZFilter(XMLN* node, onvif_PTZFilter* filter)
{
    VX_CHILD_BOOL(node, "Status", filter->Status);
    VX_CHILD_BOOL(node, "Position", filter->Position);
    return 1;
}

int parse_EventSubscription(XMLN* node, onvif_EventSubscription* events)
{
    XMLN* topic = xml_node_soap_get(xml_node_soap_get(node, "Filter"), "TopicExpression");
    // The dialect is read only together with the expression, since it says how that text is to be
    // understood. A TopicExpression without text leaves both fields alone, and the result is 1 in
    // either case.
    if (topic != nullptr && topic->data != nullptr) {
        onvif_copy_text(events->TopicExpression, sizeof(events->TopicExpression), topic->data);
        VX_ATTR_TEXT(topic, "Dialect", events->Dialect);
    }
    return 1;
}

// GetCapabilities

int parse_NetworkCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    VX_CHILD_BOOL(node, "IPFilter", caps->IPFilter);
    VX_CHILD_BOOL(node, "ZeroConfiguration", caps->ZeroConfiguration);
    VX_CHILD_BOOL(node, "IPVersion6", caps->IPVersion6);
    VX_CHILD_BOOL(node, "DynDNS", caps->DynDNS);
    // In this reply the value sits one level deeper, in Extension. The GetServices form has it as
    // an attribute of Network itself, yet both fill the same field.
    VX_CHILD_BOOL(xml_node_soap_get(node, "Extension"), "Dot11Configuration", caps->Dot11Configuration);
    return 1;
}

int parse_IOCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    VX_CHILD_INT(node, "InputConnectors", caps->InputConnectors);
    VX_CHILD_INT(node, "RelayOutputs", caps->RelayOutputs);
    // Without an Extension the function leaves before the command buffer is cleared, so
    // AuxiliaryCommands then keeps whatever the caller had in it.
    XMLN* ext = xml_node_soap_get(node, "Extension");
    if (ext == nullptr)
        return 1;
    VX_CHILD_BOOL(ext, "Auxiliary", caps->Auxiliary);
    // Each command followed by one space; a command that does not fit is dropped.
    caps->AuxiliaryCommands[0] = '\0';
    // Length of the text built so far, without its terminator. It is also the index at which the
    // next command is written.
    size_t used = 0;
    VX_FOR_RUN(cmd, ext, "AuxiliaryCommands")
    {
        if (cmd->data == nullptr)
            break;
        size_t len = strlen(cmd->data);
        // The sum counts the command and its space, and the limit keeps one byte for the
        // terminator. With a buffer of 16 and used at 10, a command of 4 gives 15 and fits, while
        // one of 5 gives 16 and is left out. The loop goes on, so a shorter command later may
        // still fit. sizeof needs the field to be an array, not a pointer.
        if (used + len + 1 > sizeof(caps->AuxiliaryCommands) - 1)
            continue;
        memcpy(caps->AuxiliaryCommands + used, cmd->data, len);
        caps->AuxiliaryCommands[used + len] = ' ';
        used += len + 1;
        // Terminating after each command keeps the buffer a valid string wherever the loop ends.
        // memcpy above copies no terminator.
        caps->AuxiliaryCommands[used] = '\0';
    }
    return 1;
}

int parse_SystemCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    VX_CHILD_BOOL(node, "DiscoveryResolve", caps->DiscoveryResolve);
    VX_CHILD_BOOL(node, "DiscoveryBye", caps->DiscoveryBye);
    VX_CHILD_BOOL(node, "RemoteDiscovery", caps->RemoteDiscovery);
    VX_CHILD_BOOL(node, "SystemBackup", caps->SystemBackup);
    VX_CHILD_BOOL(node, "SystemLogging", caps->SystemLogging);
    VX_CHILD_BOOL(node, "FirmwareUpgrade", caps->FirmwareUpgrade);
    // Restarted so that a second reply replaces the versions of the first.
    caps->sizeSupportedVersions = 0;
    VX_FOR_RUN(v, node, "SupportedVersions")
    {
        if (caps->sizeSupportedVersions >= 10)
            break;
        // The slot is not cleared before it is filled: a version element that lacks Major or Minor
        // leaves the old number in that slot, and the entry is counted all the same.
        parse_Version(v, &caps->SupportedVersions[caps->sizeSupportedVersions++]);
    }
    XMLN* ext = xml_node_soap_get(node, "Extension");
    VX_CHILD_BOOL(ext, "HttpFirmwareUpgrade", caps->HttpFirmwareUpgrade);
    VX_CHILD_BOOL(ext, "HttpSystemBackup", caps->HttpSystemBackup);
    VX_CHILD_BOOL(ext, "HttpSystemLogging", caps->HttpSystemLogging);
    VX_CHILD_BOOL(ext, "HttpSupportInformation", caps->HttpSupportInformation);
    return 1;
}

int parse_SecurityExtensionCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    // node is the Extension of Security, and ext below is a further Extension nested inside it.
    // Each value has to be looked up at its own level; the TLS 1.1 and 1.2 children are read one
    // level up, in parse_SecurityCapabilities.
    VX_CHILD_BOOL(node, "TLS1.0", caps->TLS1_0);
    XMLN* ext = xml_node_soap_get(node, "Extension");
    VX_CHILD_BOOL(ext, "Dot1X", caps->Dot1X);
    // The child element has the singular name, while the GetServices attribute is the plural
    // SupportedEAPMethods. Both go to the same field, so the two spellings should not be made
    // alike.
    VX_CHILD_INT(ext, "SupportedEAPMethod", caps->SupportedEAPMethods);
    VX_CHILD_BOOL(ext, "RemoteUserHandling", caps->RemoteUserHandling);
    return 1;
}

int parse_SecurityCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    VX_CHILD_BOOL(node, "TLS1.1", caps->TLS1_1);
    VX_CHILD_BOOL(node, "TLS1.2", caps->TLS1_2);
    VX_CHILD_BOOL(node, "OnboardKeyGeneration", caps->OnboardKeyGeneration);
    VX_CHILD_BOOL(node, "AccessPolicyConfig", caps->AccessPolicyConfig);
    VX_CHILD_BOOL(node, "X.509Token", caps->X_509Token);
    VX_CHILD_BOOL(node, "SAMLToken", caps->SAMLToken);
    VX_CHILD_BOOL(node, "KerberosToken", caps->KerberosToken);
    VX_CHILD_BOOL(node, "RELToken", caps->RELToken);
    // The same record is passed down, because the extension values are stored flat beside the
    // others and have no record of their own.
    onvif_child_into(node, "Extension", parse_SecurityExtensionCapabilities, caps);
    return 1;
}

int parse_DeviceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    // The address decides whether the element counts at all: without one the groups below are not
    // looked at, and caps stays untouched.
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    parse_XAddr(xaddr, &caps->XAddr);
    XMLN* child;
    // Each group is optional and fills its own fields of the one record, so their order does not
    // matter. Their results can be ignored because these four parsers return 1 on every path.
    if ((child = xml_node_soap_get(node, "Network")) != nullptr)
        parse_NetworkCapabilities(child, caps);
    if ((child = xml_node_soap_get(node, "IO")) != nullptr)
        parse_IOCapabilities(child, caps);
    if ((child = xml_node_soap_get(node, "System")) != nullptr)
        parse_SystemCapabilities(child, caps);
    if ((child = xml_node_soap_get(node, "Security")) != nullptr)
        parse_SecurityCapabilities(child, caps);
    return 1;
}

int parse_EventsCapabilities(XMLN* node, onvif_EventCapabilities* caps)
{
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    parse_XAddr(xaddr, &caps->XAddr);
    VX_CHILD_BOOL(node, "WSSubscriptionPolicySupport", caps->WSSubscriptionPolicySupport);
    VX_CHILD_BOOL(node, "WSPullPointSupport", caps->WSPullPointSupport);
    VX_CHILD_BOOL(node, "WSPausableSubscriptionManagerInterfaceSupport",
        caps->WSPausableSubscriptionManagerInterfaceSupport);
    return 1;
}

int parse_StreamingCapabilities(XMLN* node, onvif_MediaCapabilities* caps)
{
    VX_CHILD_BOOL(node, "RTPMulticast", caps->RTPMulticast);
    VX_CHILD_BOOL(node, "RTP_TCP", caps->RTP_TCP);
    VX_CHILD_BOOL(node, "RTP_RTSP_TCP", caps->RTP_RTSP_TCP);
    return 1;
}

int parse_MediaCapabilities(XMLN* node, onvif_MediaCapabilities* caps)
{
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    parse_XAddr(xaddr, &caps->XAddr);
    onvif_child_into(node, "StreamingCapabilities", parse_StreamingCapabilities, caps);
    // The profile limit lies two levels down, in Extension/ProfileCapabilities, and is a child
    // element there. In a GetServices reply, ProfileCapabilities stands directly below
    // Capabilities and carries the limit as an attribute.
    XMLN* profiles = xml_node_soap_get(xml_node_soap_get(node, "Extension"), "ProfileCapabilities");
    VX_CHILD_INT(profiles, "MaximumNumberOfProfiles", caps->MaximumNumberOfProfiles);
    return 1;
}

int parse_AnalyticsCapabilities(XMLN* node, onvif_AnalyticsCapabilities* caps)
{
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    parse_XAddr(xaddr, &caps->XAddr);
    VX_CHILD_BOOL(node, "RuleSupport", caps->RuleSupport);
    VX_CHILD_BOOL(node, "AnalyticsModuleSupport", caps->AnalyticsModuleSupport);
    return 1;
}

int parse_DeviceIOCapabilities(XMLN* node, onvif_DeviceIOCapabilities* caps)
{
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    parse_XAddr(xaddr, &caps->XAddr);
    // Each value here is paired with a flag of its own, so that a device reporting 0 connectors
    // can be told from one that does not report the number. Readers should test the flag before
    // they trust a zero.
    VX_CHILD_INT_FLAG(node, "VideoSources", caps->VideoSources, caps->VideoSourcesFlag);
    VX_CHILD_INT_FLAG(node, "VideoOutputs", caps->VideoOutputs, caps->VideoOutputsFlag);
    VX_CHILD_INT_FLAG(node, "AudioSources", caps->AudioSources, caps->AudioSourcesFlag);
    VX_CHILD_INT_FLAG(node, "AudioOutputs", caps->AudioOutputs, caps->AudioOutputsFlag);
    VX_CHILD_INT_FLAG(node, "RelayOutputs", caps->RelayOutputs, caps->RelayOutputsFlag);
    VX_CHILD_INT_FLAG(node, "SerialPorts", caps->SerialPorts, caps->SerialPortsFlag);
    VX_CHILD_INT_FLAG(node, "DigitalInputs", caps->DigitalInputs, caps->DigitalInputsFlag);
    VX_CHILD_BOOL_FLAG(node, "DigitalInputOptions", caps->DigitalInputOptions, caps->DigitalInputOptionsFlag);
    return 1;
}

int parse_RecordingCapabilities(XMLN* node, onvif_RecordingCapabilities* caps)
{
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    parse_XAddr(xaddr, &caps->XAddr);
    VX_CHILD_BOOL(node, "ReceiverSource", caps->ReceiverSource);
    VX_CHILD_BOOL(node, "MediaProfileSource", caps->MediaProfileSource);
    VX_CHILD_BOOL(node, "DynamicRecordings", caps->DynamicRecordings);
    VX_CHILD_BOOL(node, "DynamicTracks", caps->DynamicTracks);
    VX_CHILD_INT(node, "MaxStringLength", caps->MaxStringLength);
    return 1;
}

int parse_SearchCapabilities(XMLN* node, onvif_SearchCapabilities* caps)
{
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    parse_XAddr(xaddr, &caps->XAddr);
    VX_CHILD_BOOL(node, "MetadataSearch", caps->MetadataSearch);
    return 1;
}

int parse_ImageCapabilities(XMLN* node, onvif_ImagingCapabilities* caps)
{
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    // Just the address is taken from this reply. The remaining imaging fields are filled by
    // parse_ImagingServiceCapabilities from a GetServices reply, so after this call alone they
    // hold the caller's initial values.
    parse_XAddr(xaddr, &caps->XAddr);
    return 1;
}

int parse_PTZCapabilities(XMLN* node, onvif_PTZCapabilities* caps)
{
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    // The PTZ feature fields are likewise left alone here; parse_PTZServiceCapabilities sets them.
    parse_XAddr(xaddr, &caps->XAddr);
    return 1;
}

int parse_ReplayCapabilities(XMLN* node, onvif_ReplayCapabilities* caps)
{
    const char* xaddr = service_xaddr(node);
    if (xaddr == nullptr)
        return 0;
    parse_XAddr(xaddr, &caps->XAddr);
    return 1;
}

// GetServices

int parse_NetworkServiceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    // From here on values are attributes, where the GetCapabilities parsers read child elements,
    // but the target record is the same. Running both on one record overlays them: a value present
    // in the later reply wins, and one it lacks keeps the earlier setting.
    VX_ATTR_BOOL(node, "IPFilter", caps->IPFilter);
    VX_ATTR_BOOL(node, "ZeroConfiguration", caps->ZeroConfiguration);
    VX_ATTR_BOOL(node, "IPVersion6", caps->IPVersion6);
    VX_ATTR_BOOL(node, "DynDNS", caps->DynDNS);
    VX_ATTR_BOOL(node, "Dot11Configuration", caps->Dot11Configuration);
    VX_ATTR_BOOL(node, "HostnameFromDHCP", caps->HostnameFromDHCP);
    VX_ATTR_BOOL(node, "DHCPv6", caps->DHCPv6);
    VX_ATTR_INT(node, "Dot1XConfigurations", caps->Dot1XConfigurations);
    VX_ATTR_INT(node, "NTP", caps->NTP);
    return 1;
}

int parse_SecurityServiceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    // All three TLS versions are attributes of this one element, with no Extension levels to go
    // through as in the GetCapabilities form.
    VX_ATTR_BOOL(node, "TLS1.0", caps->TLS1_0);
    VX_ATTR_BOOL(node, "TLS1.1", caps->TLS1_1);
    VX_ATTR_BOOL(node, "TLS1.2", caps->TLS1_2);
    VX_ATTR_BOOL(node, "OnboardKeyGeneration", caps->OnboardKeyGeneration);
    VX_ATTR_BOOL(node, "AccessPolicyConfig", caps->AccessPolicyConfig);
    VX_ATTR_BOOL(node, "DefaultAccessPolicy", caps->DefaultAccessPolicy);
    VX_ATTR_BOOL(node, "Dot1X", caps->Dot1X);
    VX_ATTR_BOOL(node, "RemoteUserHandling", caps->RemoteUserHandling);
    VX_ATTR_BOOL(node, "X.509Token", caps->X_509Token);
    VX_ATTR_BOOL(node, "SAMLToken", caps->SAMLToken);
    VX_ATTR_BOOL(node, "KerberosToken", caps->KerberosToken);
    VX_ATTR_BOOL(node, "UsernameToken", caps->UsernameToken);
    VX_ATTR_BOOL(node, "HttpDigest", caps->HttpDigest);
    VX_ATTR_BOOL(node, "RELToken", caps->RELToken);
    VX_ATTR_BOOL(node, "JsonWebToken", caps->JsonWebToken);
    VX_ATTR_INT(node, "SupportedEAPMethods", caps->SupportedEAPMethods);
    VX_ATTR_INT(node, "MaxUsers", caps->MaxUsers);
    VX_ATTR_INT(node, "MaxUserNameLength", caps->MaxUserNameLength);
    VX_ATTR_INT(node, "MaxPasswordLength", caps->MaxPasswordLength);
    // Texts such as this one are stored as a single string and are not split into entries; a
    // reader that wants single names has to separate them.
    VX_ATTR_TEXT(node, "SecurityPolicies", caps->SecurityPolicies);
    VX_ATTR_TEXT(node, "HashingAlgorithms", caps->HashingAlgorithms);
    return 1;
}

int parse_SystemServiceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    VX_ATTR_BOOL(node, "DiscoveryResolve", caps->DiscoveryResolve);
    VX_ATTR_BOOL(node, "DiscoveryBye", caps->DiscoveryBye);
    VX_ATTR_BOOL(node, "RemoteDiscovery", caps->RemoteDiscovery);
    VX_ATTR_BOOL(node, "SystemBackup", caps->SystemBackup);
    VX_ATTR_BOOL(node, "SystemLogging", caps->SystemLogging);
    VX_ATTR_BOOL(node, "FirmwareUpgrade", caps->FirmwareUpgrade);
    VX_ATTR_BOOL(node, "HttpFirmwareUpgrade", caps->HttpFirmwareUpgrade);
    VX_ATTR_BOOL(node, "HttpSystemBackup", caps->HttpSystemBackup);
    VX_ATTR_BOOL(node, "HttpSystemLogging", caps->HttpSystemLogging);
    VX_ATTR_BOOL(node, "HttpSupportInformation", caps->HttpSupportInformation);
    VX_ATTR_BOOL(node, "StorageConfiguration", caps->StorageConfiguration);
    VX_ATTR_BOOL(node, "DiscoveryNotSupported", caps->DiscoveryNotSupported);
    VX_ATTR_BOOL(node, "NetworkConfigNotSupported", caps->NetworkConfigNotSupported);
    VX_ATTR_BOOL(node, "UserConfigNotSupported", caps->UserConfigNotSupported);
    VX_ATTR_INT(node, "MaxStorageConfigurations", caps->MaxStorageConfigurations);
    VX_ATTR_INT(node, "GeoLocationEntries", caps->GeoLocationEntries);
    VX_ATTR_TEXT(node, "AutoGeo", caps->AutoGeo);
    VX_ATTR_TEXT(node, "StorageTypesSupported", caps->StorageTypesSupported);
    VX_ATTR_TEXT(node, "Addons", caps->Addons);
    VX_ATTR_TEXT(node, "HardwareType", caps->HardwareType);
    return 1;
}

int parse_DeviceServiceCapabilities(XMLN* node, onvif_DevicesCapabilities* caps)
{
    XMLN* child;
    if ((child = xml_node_soap_get(node, "Network")) != nullptr)
        parse_NetworkServiceCapabilities(child, caps);
    if ((child = xml_node_soap_get(node, "Security")) != nullptr)
        parse_SecurityServiceCapabilities(child, caps);
    if ((child = xml_node_soap_get(node, "System")) != nullptr)
        parse_SystemServiceCapabilities(child, caps);
    // The attribute text is taken over as it stands, whereas parse_IOCapabilities builds the same
    // field with a space after each command. Code that reads AuxiliaryCommands has to cope with
    // both a present and an absent trailing space.
    VX_ATTR_TEXT(xml_node_soap_get(node, "Misc"), "AuxiliaryCommands", caps->AuxiliaryCommands);
    return 1;
}

int parse_DeviceService(XMLN* service, onvif_Capabilities* caps)
{
    // This wrapper takes the whole capability set and picks the Device record itself; the other
    // service wrappers are given their own record directly. Callers must not pass &caps->Device
    // here.
    return parse_service(service, &caps->Device, parse_DeviceServiceCapabilities);
}

int parse_MediaStreamingCapabilities(XMLN* node, onvif_MediaCapabilities* caps)
{
    VX_ATTR_BOOL(node, "RTPMulticast", caps->RTPMulticast);
    VX_ATTR_BOOL(node, "RTP_TCP", caps->RTP_TCP);
    VX_ATTR_BOOL(node, "RTP_RTSP_TCP", caps->RTP_RTSP_TCP);
    VX_ATTR_BOOL(node, "NonAggregateControl", caps->NonAggregateControl);
    VX_ATTR_BOOL(node, "NoRTSPStreaming", caps->NoRTSPStreaming);
    return 1;
}

int parse_MediaServiceCapabilities(XMLN* node, onvif_MediaCapabilities* caps)
{
    VX_ATTR_BOOL(node, "SnapshotUri", caps->SnapshotUri);
    VX_ATTR_BOOL(node, "Rotation", caps->Rotation);
    VX_ATTR_BOOL(node, "VideoSourceMode", caps->VideoSourceMode);
    VX_ATTR_BOOL(node, "OSD", caps->OSD);
    VX_ATTR_BOOL(node, "TemporaryOSDText", caps->TemporaryOSDText);
    VX_ATTR_BOOL(node, "EXICompression", caps->EXICompression);
    // The limit goes into the flat media record, next to the streaming values filled below. The
    // Media2 parser instead keeps profile and streaming values in nested records with types of
    // their own.
    VX_ATTR_INT(xml_node_soap_get(node, "ProfileCapabilities"), "MaximumNumberOfProfiles",
        caps->MaximumNumberOfProfiles);
    onvif_child_into(node, "StreamingCapabilities", parse_MediaStreamingCapabilities, caps);
    return 1;
}

int parse_MediaService(XMLN* service, onvif_MediaCapabilities* caps)
{
    return parse_service(service, caps, parse_MediaServiceCapabilities);
}

int parse_Media2ProfileCapabilities(XMLN* node, onvif_ProfileCapabilities* caps)
{
    // Both values carry a presence flag, so a missing limit or configuration list can be told from
    // a reported 0 or an empty text.
    VX_ATTR_INT_FLAG(node, "MaximumNumberOfProfiles", caps->MaximumNumberOfProfiles,
        caps->MaximumNumberOfProfilesFlag);
    VX_ATTR_TEXT_FLAG(node, "ConfigurationsSupported", caps->ConfigurationsSupported,
        caps->ConfigurationsSupportedFlag);
    return 1;
}

int parse_Media2StreamingCapabilities(XMLN* node, onvif_StreamingCapabilities* caps)
{
    VX_ATTR_BOOL(node, "RTSPStreaming", caps->RTSPStreaming);
    VX_ATTR_BOOL(node, "RTPMulticast", caps->RTPMulticast);
    VX_ATTR_BOOL(node, "RTP_RTSP_TCP", caps->RTP_RTSP_TCP);
    VX_ATTR_BOOL(node, "NonAggregateControl", caps->NonAggregateControl);
    VX_ATTR_TEXT(node, "RTSPWebSocketUri", caps->RTSPWebSocketUri);
    VX_ATTR_BOOL(node, "AutoStartMulticast", caps->AutoStartMulticast);
    VX_ATTR_BOOL(node, "SecureRTSPStreaming", caps->SecureRTSPStreaming);
    return 1;
}

int parse_Media2MediaSigningCapabilities(XMLN* node, onvif_MediaSigningCapabilities* caps)
{
    VX_ATTR_BOOL(node, "MediaSigningSupported", caps->MediaSigningSupported);
    return 1;
}

int parse_Media2ServiceCapabilities(XMLN* node, onvif_Media2Capabilities* caps)
{
    VX_ATTR_BOOL(node, "SnapshotUri", caps->SnapshotUri);
    VX_ATTR_BOOL(node, "Rotation", caps->Rotation);
    VX_ATTR_BOOL(node, "VideoSourceMode", caps->VideoSourceMode);
    VX_ATTR_BOOL(node, "OSD", caps->OSD);
    VX_ATTR_BOOL(node, "TemporaryOSDText", caps->TemporaryOSDText);
    VX_ATTR_BOOL(node, "Mask", caps->Mask);
    VX_ATTR_BOOL(node, "SourceMask", caps->SourceMask);
    XMLN* child;
    // Each group has a record of its own inside caps, and its parser sees just that part. A group
    // that is absent leaves its nested record, flags included, as it was.
    if ((child = xml_node_soap_get(node, "ProfileCapabilities")) != nullptr)
        parse_Media2ProfileCapabilities(child, &caps->ProfileCapabilities);
    if ((child = xml_node_soap_get(node, "StreamingCapabilities")) != nullptr)
        parse_Media2StreamingCapabilities(child, &caps->StreamingCapabilities);
    if ((child = xml_node_soap_get(node, "MediaSigningCapabilities")) != nullptr)
        parse_Media2MediaSigningCapabilities(child, &caps->MediaSigningCapabilities);
    return 1;
}

int parse_Media2Service(XMLN* service, onvif_Media2Capabilities* caps)
{
    return parse_service(service, caps, parse_Media2ServiceCapabilities);
}

int parse_EventServiceCapabilities(XMLN* node, onvif_EventCapabilities* caps)
{
    // The first three values are the ones parse_EventsCapabilities reads as child elements; those
    // after them are filled here alone.
    VX_ATTR_BOOL(node, "WSSubscriptionPolicySupport", caps->WSSubscriptionPolicySupport);
    VX_ATTR_BOOL(node, "WSPullPointSupport", caps->WSPullPointSupport);
    VX_ATTR_BOOL(node, "WSPausableSubscriptionManagerInterfaceSupport",
        caps->WSPausableSubscriptionManagerInterfaceSupport);
    VX_ATTR_BOOL(node, "PersistentNotificationStorage", caps->PersistentNotificationStorage);
    VX_ATTR_INT(node, "MaxNotificationProducers", caps->MaxNotificationProducers);
    VX_ATTR_INT(node, "MaxPullPoints", caps->MaxPullPoints);
    VX_ATTR_INT(node, "MaxEventBrokers", caps->MaxEventBrokers);
    VX_ATTR_TEXT(node, "EventBrokerProtocols", caps->EventBrokerProtocols);
    return 1;
}

int parse_EventsService(XMLN* service, onvif_EventCapabilities* caps)
{
    return parse_service(service, caps, parse_EventServiceCapabilities);
}

int parse_PTZServiceCapabilities(XMLN* node, onvif_PTZCapabilities* caps)
{
    VX_ATTR_BOOL(node, "EFlip", caps->EFlip);
    VX_ATTR_BOOL(node, "Reverse", caps->Reverse);
    VX_ATTR_BOOL(node, "GetCompatibleConfigurations", caps->GetCompatibleConfigurations);
    VX_ATTR_BOOL(node, "MoveStatus", caps->MoveStatus);
    VX_ATTR_BOOL(node, "StatusPosition", caps->StatusPosition);
    // Stored as text and not as a yes/no value like its neighbours, so test it for content and not
    // for truth.
    VX_ATTR_TEXT(node, "MoveAndTrack", caps->MoveAndTrack);
    return 1;
}

int parse_PTZService(XMLN* service, onvif_PTZCapabilities* caps)
{
    return parse_service(service, caps, parse_PTZServiceCapabilities);
}

int parse_ImagingServiceCapabilities(XMLN* node, onvif_ImagingCapabilities* caps)
{
    VX_ATTR_BOOL(node, "ImageStabilization", caps->ImageStabilization);
    VX_ATTR_BOOL(node, "Presets", caps->Presets);
    VX_ATTR_BOOL(node, "AdaptablePreset", caps->AdaptablePreset);
    return 1;
}

int parse_ImagingService(XMLN* service, onvif_ImagingCapabilities* caps)
{
    return parse_service(service, caps, parse_ImagingServiceCapabilities);
}

int parse_AnalyticsServiceCapabilities(XMLN* node, onvif_AnalyticsCapabilities* caps)
{
    // The first two fields are shared with parse_AnalyticsCapabilities, so whichever reply is
    // parsed last and holds them decides their value.
    VX_ATTR_BOOL(node, "RuleSupport", caps->RuleSupport);
    VX_ATTR_BOOL(node, "AnalyticsModuleSupport", caps->AnalyticsModuleSupport);
    VX_ATTR_BOOL(node, "CellBasedSceneDescriptionSupported", caps->CellBasedSceneDescriptionSupported);
    VX_ATTR_BOOL(node, "RuleOptionsSupported", caps->RuleOptionsSupported);
    VX_ATTR_BOOL(node, "AnalyticsModuleOptionsSupported", caps->AnalyticsModuleOptionsSupported);
    VX_ATTR_BOOL(node, "SupportedMetadata", caps->SupportedMetadata);
    VX_ATTR_TEXT(node, "ImageSendingType", caps->ImageSendingType);
    return 1;
}

int parse_AnalyticsService(XMLN* service, onvif_AnalyticsCapabilities* caps)
{
    // The record type is deduced from caps, and the capability parser must accept that same type,
    // so a mismatched pair fails to compile.
    return parse_service(service, caps, parse_AnalyticsServiceCapabilities);
}
