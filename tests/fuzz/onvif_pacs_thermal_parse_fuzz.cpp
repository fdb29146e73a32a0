// Fuzz target: the access control, door control, thermal, credential, access
// rules and schedule reply parsers over a parsed tree; every list they build is
// released again.
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "onvif/services/accesscontrol/tac_parse.h"
#include "onvif/services/accessrules/tar_parse.h"
#include "onvif/services/credential/tcr_parse.h"
#include "onvif/services/doorcontrol/tdc_parse.h"
#include "onvif/services/schedule/tsc_parse.h"
#include "onvif/services/thermal/tth_parse.h"
#include "tests/fuzz/xml_pool_trim.h"
#include "tests/fuzz/xml_tree_input.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Runs one XML tree through the reply parsers of several ONVIF services, in four groups that the
// entry point calls in turn. Each parser fills a zeroed result, and where the result carries a
// list, the matching free call follows at once, so one parser's memory is gone before the next
// starts. No parsed value is compared with anything: a failure shows only as a crash, a hang or a
// memory tool's report.
void access_control(XMLN* root)
{
    // The zeroed start matters to the free call as much as to the parser: on a tree without access
    // points the list head must be null, not stack garbage, when it is released.
    tac_GetAccessPointList_RES points = {};
    parse_tac_GetAccessPointList(root, &points);
    onvif_free_AccessPoints(&points.AccessPoint);
    tac_GetAccessPointInfo_RES infos = {};
    parse_tac_GetAccessPointInfo(root, &infos);
    onvif_free_AccessPoints(&infos.AccessPoint);
    tac_GetAreaInfoList_RES areas = {};
    parse_tac_GetAreaInfoList(root, &areas);
    onvif_free_Areas(&areas.Area);
    tac_GetAccessPointState_RES state = {};
    parse_tac_GetAccessPointState(root, &state);
    tac_GetServiceCapabilities_RES caps = {};
    parse_tac_GetServiceCapabilities(root, &caps);
}

void door_control(XMLN* root)
{
    tdc_GetDoorList_RES doors = {};
    parse_tdc_GetDoorList(root, &doors);
    onvif_free_Doors(&doors.Door);
    tdc_GetDoorInfoList_RES infos = {};
    parse_tdc_GetDoorInfoList(root, &infos);
    onvif_free_DoorInfos(&infos.DoorInfo);
    tdc_GetDoorState_RES state = {};
    parse_tdc_GetDoorState(root, &state);
}

void thermal(XMLN* root)
{
    tth_GetConfigurations_RES cfgs = {};
    parse_tth_GetConfigurations(root, &cfgs);
    onvif_free_ThermalConfigurations(&cfgs.Configurations);
    // One result carries two separate lists, so it takes two free calls; dropping either would
    // leak on inputs that fill that list.
    tth_GetConfigurationOptions_RES options = {};
    parse_tth_GetConfigurationOptions(root, &options);
    onvif_free_ColorPalettes(&options.ColorPalette);
    onvif_free_NUCTables(&options.NUCTable);
    tth_GetRadiometryConfiguration_RES radiometry = {};
    parse_tth_GetRadiometryConfiguration(root, &radiometry);
    tth_GetRadiometryConfigurationOptions_RES ranges = {};
    parse_tth_GetRadiometryConfigurationOptions(root, &ranges);
}

void arrays(XMLN* root)
{
    // Static objects stay off the stack but outlive the call, so each goes through cleared() right
    // before its parse. Without that, leftovers of an earlier input could change the result, and a
    // crash would not repeat from its input alone.
    static tcr_GetCredentialList_RES credentials;
    parse_tcr_GetCredentialList(root, vxfuzz::cleared(&credentials));
    static tcr_GetCredentialInfo_RES credential_infos;
    parse_tcr_GetCredentialInfo(root, vxfuzz::cleared(&credential_infos));
    static tcr_GetCredentialIdentifiers_RES identifiers;
    parse_tcr_GetCredentialIdentifiers(root, vxfuzz::cleared(&identifiers));
    tcr_GetCredentialState_RES state = {};
    parse_tcr_GetCredentialState(root, &state);
    static tcr_GetServiceCapabilities_RES credential_caps;
    parse_tcr_GetServiceCapabilities(root, vxfuzz::cleared(&credential_caps));
    static tar_GetAccessProfileList_RES profiles;
    parse_tar_GetAccessProfileList(root, vxfuzz::cleared(&profiles));
    static tsc_GetScheduleList_RES schedules;
    parse_tsc_GetScheduleList(root, vxfuzz::cleared(&schedules));
    static tsc_GetSpecialDayGroups_RES groups;
    parse_tsc_GetSpecialDayGroups(root, vxfuzz::cleared(&groups));
    tsc_GetScheduleState_RES schedule_state = {};
    parse_tsc_GetScheduleState(root, &schedule_state);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vxfuzz::TrimXmlPoolOnReturn trim;
    // All four groups read the same root, so a parser that changed the tree would also change what
    // the later groups see.
    vxfuzz::with_tree(data, size, [](XMLN* root) {
        access_control(root);
        door_control(root);
        thermal(root);
        arrays(root);
    });
    return 0;
}
