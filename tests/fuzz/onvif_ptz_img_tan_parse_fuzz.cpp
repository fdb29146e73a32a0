// Fuzz target: the PTZ, imaging and analytics reply parsers over a parsed tree;
// every list and heap fragment they build is released again.
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "onvif/services/imaging/img_parse.h"
#include "onvif/services/ptz/ptz_parse.h"
#include "onvif/services/analytics/tan_parse.h"
#include "tests/fuzz/xml_pool_trim.h"
#include "tests/fuzz/xml_tree_input.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Passes one XML tree through the PTZ, imaging and analytics reply parsers, in that order. Each
// result starts out zeroed, is filled by its parser and, where it owns a list, is released before
// the next parser runs. Values are not checked, so faults surface as crashes or memory tool
// reports.
void ptz(XMLN* root)
{
    ptz_GetNodes_RES nodes = {};
    parse_ptz_GetNodes(root, &nodes);
    onvif_free_PTZNodes(&nodes.PTZNode);
    ptz_GetPresets_RES presets = {};
    parse_ptz_GetPresets(root, &presets);
    onvif_free_PTZPresets(&presets.PTZPresets);
    ptz_GetStatus_RES status = {};
    parse_ptz_GetStatus(root, &status);
    ptz_GetConfigurations_RES cfgs = {};
    parse_ptz_GetConfigurations(root, &cfgs);
    onvif_free_PTZConfigurations(&cfgs.PTZConfiguration);
    // Kept in static storage rather than on the stack, and therefore cleared on each call so that
    // no earlier input shows through.
    static ptz_GetConfigurationOptions_RES options;
    parse_ptz_GetConfigurationOptions(root, vxfuzz::cleared(&options));
    ptz_GetPresetTours_RES tours = {};
    parse_ptz_GetPresetTours(root, &tours);
    onvif_free_PresetTours(&tours.PresetTour);
    ptz_GetPresetTour_RES tour = {};
    parse_ptz_GetPresetTour(root, &tour);
    // Here the tour is part of the local result, so only its list of spots is released; the call
    // for GetPresetTours above releases a whole list of tours instead.
    onvif_free_PTZPresetTourSpots(&tour.PresetTour.TourSpot);
    static ptz_GetPresetTourOptions_RES tour_options;
    parse_ptz_GetPresetTourOptions(root, vxfuzz::cleared(&tour_options));
    ptz_SendAuxiliaryCommand_RES aux = {};
    parse_ptz_SendAuxiliaryCommand(root, &aux);
}

void img(XMLN* root)
{
    img_GetImagingSettings_RES settings = {};
    parse_img_GetImagingSettings(root, &settings);
    img_GetOptions_RES options = {};
    parse_img_GetOptions(root, &options);
    img_GetStatus_RES status = {};
    parse_img_GetStatus(root, &status);
    img_GetMoveOptions_RES move = {};
    parse_img_GetMoveOptions(root, &move);
    // Of the five imaging results, this is the one with a list to release.
    img_GetPresets_RES presets = {};
    parse_img_GetPresets(root, &presets);
    onvif_free_ImagingPresets(&presets.Preset);
}

void tan(XMLN* root)
{
    tan_GetSupportedRules_RES rules = {};
    parse_tan_GetSupportedRules(root, &rules);
    // The list head sits one level down, inside SupportedRules, and the same free function serves
    // the analytics module descriptions below, since both are lists of config descriptions.
    onvif_free_ConfigDescriptions(&rules.SupportedRules.RuleDescription);
    tan_GetSupportedAnalyticsModules_RES modules = {};
    parse_tan_GetSupportedAnalyticsModules(root, &modules);
    onvif_free_ConfigDescriptions(&modules.SupportedAnalyticsModules.AnalyticsModuleDescription);
    tan_GetRules_RES got = {};
    parse_tan_GetRules(root, &got);
    onvif_free_Configs(&got.Rule);
    tan_GetRuleOptions_RES rule_options = {};
    parse_tan_GetRuleOptions(root, &rule_options);
    onvif_free_ConfigOptions(&rule_options.RuleOptions);
    tan_GetSupportedMetadata_RES metadata = {};
    parse_tan_GetSupportedMetadata(root, &metadata);
    onvif_free_MetadataInfo(&metadata.AnalyticsModule);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared ahead of the tree work, so its destructor runs after with_tree has returned and the
    // parsers are done with the nodes.
    const vxfuzz::TrimXmlPoolOnReturn trim;
    // The groups share one root and run in a fixed order, so a given input takes the same path
    // each time.
    vxfuzz::with_tree(data, size, [](XMLN* root) {
        ptz(root);
        img(root);
        tan(root);
    });
    return 0;
}
