// Fuzz target: the ONVIF value parsers (date-times, durations, address lists,
// URIs, token lists) and the configuration and capability parsers over a parsed tree.
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_parse_media_cfg.h"
#include "onvif/model/onvif_util.h"
#include "tests/fuzz/xml_pool_trim.h"
#include "tests/fuzz/xml_tree_input.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the small text parsers with the raw input as a string, then the configuration and
// capability parsers with a tree built from the same bytes. Besides memory errors it checks a few
// results directly: the host and path of a parsed address must be terminated, and an integer list
// must keep its count in range. Breaking one of these rules aborts the run.
void values(const std::string& text)
{
    const char* s = text.c_str();
    time_t t;
    parse_XSDDatetime(s, &t);
    int32_t seconds;
    parse_XSDDuration(s, &seconds);
    onvif_XAddr xaddr = {};
    onvif_parse_xaddr_rec(s, &xaddr);
    // strnlen returns the full array size when it finds no NUL, so reaching sizeof means the field
    // is unterminated.
    if (strnlen(xaddr.host, sizeof(xaddr.host)) >= sizeof(xaddr.host)
        || strnlen(xaddr.path, sizeof(xaddr.path)) >= sizeof(xaddr.path))
        abort();
    char uri[300];
    onvif_parse_uri(s, uri, sizeof(uri));
    onvif_FloatRange range;
    parse_FloatRangeList(s, &range);
    uint32_t flags = 0;
    parse_EncodingList(s, &flags);
    parse_DeviceType(s);
}

void tree(XMLN* root)
{
    onvif_Capabilities caps = {};
    parse_DeviceCapabilities(root, &caps.Device);
    parse_MediaCapabilities(root, &caps.Media);
    parse_DeviceService(root, &caps);
    parse_Media2Service(root, &caps.Media2);
    parse_EventsService(root, &caps.Events);
    onvif_Fault fault = {};
    parse_Fault(root, &fault);

    // The profile itself is a local; onvif_free_profile gets its address to release what parsing
    // attached to it.
    ONVIF_PROFILE profile = {};
    parse_Profile(root, &profile);
    onvif_free_profile(&profile);
    onvif_MetadataConfiguration meta = {};
    parse_MetadataConfiguration(root, &meta);
    onvif_free_Configs(&meta.AnalyticsEngineConfiguration);
    onvif_VideoAnalyticsConfiguration va = {};
    parse_VideoAnalyticsConfiguration(root, &va);
    onvif_free_Configs(&va.AnalyticsEngineConfiguration);
    onvif_free_Configs(&va.RuleEngineConfiguration);
    onvif_ImagingSettings img = {};
    parse_ImagingSettings(root, &img);
    onvif_PTZConfiguration ptz = {};
    parse_PTZConfiguration(root, &ptz);
    onvif_Config cfg = {};
    parse_Config(root, &cfg);
    onvif_free_ItemList(&cfg.Parameters);
    // Not zeroed, unlike its neighbours: the check below relies on parse_IntList setting sizeItems
    // even when the tree holds no items.
    onvif_IntList il;
    parse_IntList(root, &il);
    if (il.sizeItems > 10)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::TrimXmlPoolOnReturn trim;
    std::string text(reinterpret_cast<const char*>(data), size);
    values(text.c_str()); // up to the first NUL, as the callers pass texts

    // The tree gets all size bytes, including those after a NUL that the text parsers never see.
    vxfuzz::with_tree(data, size, tree);
    return 0;
}
