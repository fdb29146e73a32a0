// Reply parsers of the PTZ service.
#include "onvif/services/ptz/ptz_parse.h"

#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_media_cfg.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/onvif_parse_value.h"
#include "onvif/model/onvif_parse_walk.h"

#include <cstring>

namespace {

// A duration child into seconds; 1 when it had text.
int child_duration(XMLN* node, const char* name, int32_t* seconds)
{
    // The text is the lexical form of an XML Schema duration, so "PT1M30S" stands for 90 seconds.
    const char* t = onvif_child_text(node, name);
    // A missing child leaves *seconds as it was, so in a zeroed record an absent duration reads as
    // 0 and only the return value tells it from a real zero.
    if (t == nullptr)
        return 0;
    // The result of the conversion is not looked at: the 1 below reports that text was present,
    // not that it was a well-formed duration.
    parse_XSDDuration(t, seconds);
    return 1;
}

} // namespace

// Both axes are optional here. A range that is absent keeps what the record held, and the result
// is 1 either way, so callers learn only that the space element itself was there.
int parse_Space2DDescription(XMLN* node, onvif_Space2DDescription* space)
{
    onvif_child_into(node, "XRange", parse_FloatRange, &space->XRange);
    onvif_child_into(node, "YRange", parse_FloatRange, &space->YRange);
    return 1;
}

// One-axis counterpart of the 2D parser, used for zoom and for the speed spaces. The single range
// is always XRange, even when the value is a zoom.
int parse_Space1DDescription(XMLN* node, onvif_Space1DDescription* space)
{
    onvif_child_into(node, "XRange", parse_FloatRange, &space->XRange);
    return 1;
}

// Looks up the child named like the field and fills that field through the 1D or 2D parser. One
// argument gives the element name, the record member and its Flag member, so all three must be
// spelled alike. The flag follows the presence of the element, not of its ranges. It uses the
// names node and spaces from the function around it, and the do/while (0) makes it a single
// statement.
#define VX_SPACE(kind, dim)                                                                        \
    do {                                                                                           \
        XMLN* n_ = xml_node_soap_get(node, #kind);                                                 \
        if (n_) {                                                                                  \
            parse_Space##dim##Description(n_, &spaces->kind);                                      \
            spaces->kind##Flag = 1;                                                                \
        }                                                                                          \
    } while (0)

// Each space is looked up on its own, so the order of elements in the reply does not matter, and a
// space the device leaves out simply keeps its flag at 0. Serves both the node description and the
// configuration options.
int parse_PTZSpaces(XMLN* node, onvif_PTZSpaces* spaces)
{
    VX_SPACE(AbsolutePanTiltPositionSpace, 2D);
    VX_SPACE(AbsoluteZoomPositionSpace, 1D);
    VX_SPACE(RelativePanTiltTranslationSpace, 2D);
    VX_SPACE(RelativeZoomTranslationSpace, 1D);
    VX_SPACE(ContinuousPanTiltVelocitySpace, 2D);
    VX_SPACE(ContinuousZoomVelocitySpace, 1D);
    // Pan/tilt speed is one magnitude for both axes, hence 1D here while the pan/tilt position,
    // translation and velocity spaces are 2D.
    VX_SPACE(PanTiltSpeedSpace, 1D);
    VX_SPACE(ZoomSpeedSpace, 1D);
    return 1;
}

#undef VX_SPACE

// Turns the list of operation names into one bit field per operation. The fields are only ever
// OR-ed, so the record has to start zeroed for a 0 to mean "not offered".
int parse_PTZPresetTourSupported(XMLN* node, onvif_PTZPresetTourSupported* supported)
{
    // The position of a name in this array is its bit number in m, so the shifts below must change
    // together with the order. A reply listing Start and Pause gives m = 1 + 4 = 5, which sets
    // those two fields and leaves Stop and Extended alone.
    static const char* const ops[] = {"Start", "Stop", "Pause", "Extended"};
    uint32_t m = onvif_spelling_bits(node, "PTZPresetTourOperation", ops, 4, 0, 0);
    supported->PTZPresetTourOperation_Start |= m & 1;
    supported->PTZPresetTourOperation_Stop |= (m >> 1) & 1;
    supported->PTZPresetTourOperation_Pause |= (m >> 2) & 1;
    supported->PTZPresetTourOperation_Extended |= (m >> 3) & 1;
    VX_CHILD_INT(node, "MaximumNumberOfPresetTours", supported->MaximumNumberOfPresetTours);
    return 1;
}

// Reads the three attributes first, then the child elements. Nothing is mandatory: a node with no
// children still returns 1, and the caller has to consult the flags.
int parse_PTZNode(XMLN* node, onvif_PTZNode* ptz_node)
{
    VX_ATTR_BOOL(node, "FixedHomePosition", ptz_node->FixedHomePosition);
    VX_ATTR_TEXT(node, "token", ptz_node->token);
    VX_ATTR_BOOL(node, "GeoMove", ptz_node->GeoMove);

    const char* name = onvif_child_text(node, "Name");
    // NameFlag separates a node that sent a name from one that did not, since the copied text
    // alone could not show it.
    if (name) {
        onvif_copy_text(ptz_node->Name, int(sizeof(ptz_node->Name)), name);
        ptz_node->NameFlag = 1;
    }
    // No flag is kept for the group as a whole; each space inside carries its own.
    onvif_child_into(node, "SupportedPTZSpaces", parse_PTZSpaces, &ptz_node->SupportedPTZSpaces);
    VX_CHILD_INT(node, "MaximumNumberOfPresets", ptz_node->MaximumNumberOfPresets);
    VX_CHILD_BOOL(node, "HomeSupported", ptz_node->HomeSupported);

    // The count is reset before the walk, so parsing into a used record replaces the old commands
    // instead of adding to them.
    ptz_node->sizeAuxiliaryCommands = 0;
    VX_FOR_RUN(aux, node, "AuxiliaryCommands")
    {
        // The limit of 10 is tested before the write, which keeps the index within 0 to 9. An
        // empty entry ends the walk rather than being skipped: with the texts "A", "", "B" only
        // "A" is stored and the count is 1.
        if (ptz_node->sizeAuxiliaryCommands >= 10 || aux->data == nullptr || aux->data[0] == '\0')
            break;
        onvif_copy_text(ptz_node->AuxiliaryCommands[ptz_node->sizeAuxiliaryCommands],
            int(sizeof(ptz_node->AuxiliaryCommands[0])), aux->data);
        ptz_node->sizeAuxiliaryCommands++;
    }

    XMLN* ext = xml_node_soap_get(node, "Extension");
    if (ext) {
        // Set as soon as the Extension element exists; whether it held preset tour support is told
        // by the inner flag.
        ptz_node->ExtensionFlag = 1;
        if (onvif_child_into(ext, "SupportedPresetTour", parse_PTZPresetTourSupported, &ptz_node->Extension.SupportedPresetTour))
            ptz_node->Extension.SupportedPresetTourFlag = 1;
    }
    return 1;
}

// Also accepts a preset without a position: PTZPositionFlag then stays as it was and the result is
// still 1.
int parse_Preset(XMLN* node, onvif_PTZPreset* preset)
{
    VX_CHILD_TEXT(node, "Name", preset->Name);
    if (onvif_child_into(node, "PTZPosition", parse_PTZVector, &preset->PTZPosition))
        preset->PTZPositionFlag = 1;
    return 1;
}

// A tour stop can be named by a preset token, the home position or explicit coordinates. The
// parser does not choose among them: whichever are present are stored, each with its own flag, and
// the reader of the record decides.
int parse_PTZPresetTourPresetDetail(XMLN* node, onvif_PTZPresetTourPresetDetail* detail)
{
    const char* token = onvif_child_text(node, "PresetToken");
    if (token) {
        onvif_copy_text(detail->PresetToken, int(sizeof(detail->PresetToken)), token);
        detail->PresetTokenFlag = 1;
    }
    VX_CHILD_BOOL_FLAG(node, "Home", detail->Home, detail->HomeFlag);
    if (onvif_child_into(node, "PTZPosition", parse_PTZVector, &detail->PTZPosition))
        detail->PTZPositionFlag = 1;
    return 1;
}

// Speed and StayTime are optional and flagged. A stay time of "PT0S" gives StayTime 0 with the
// flag set, while a missing one leaves the flag alone. PresetDetail has no flag at this level
// because its own members carry theirs.
int parse_PTZPresetTourSpot(XMLN* node, onvif_PTZPresetTourSpot* spot)
{
    onvif_child_into(node, "PresetDetail", parse_PTZPresetTourPresetDetail, &spot->PresetDetail);
    if (onvif_child_into(node, "Speed", parse_PTZSpeed, &spot->Speed))
        spot->SpeedFlag = 1;
    if (child_duration(node, "StayTime", &spot->StayTime))
        spot->StayTimeFlag = 1;
    return 1;
}

// The current spot goes through the same parser as the spots of the tour definition, so its inner
// flags read the same way.
int parse_PTZPresetTourStatus(XMLN* node, onvif_PTZPresetTourStatus* status)
{
    VX_CHILD_ENUM(node, "State", status->State, PTZPresetTourState);
    if (onvif_child_into(node, "CurrentTourSpot", parse_PTZPresetTourSpot, &status->CurrentTourSpot))
        status->CurrentTourSpotFlag = 1;
    return 1;
}

// Four independent conditions, each with a flag, so that an explicit 0 or false can be told from a
// value the device did not send.
int parse_PTZPresetTourStartingCondition(XMLN* node, onvif_PTZPresetTourStartingCondition* cond)
{
    VX_CHILD_INT_FLAG(node, "RecurringTime", cond->RecurringTime, cond->RecurringTimeFlag);
    if (child_duration(node, "RecurringDuration", &cond->RecurringDuration))
        cond->RecurringDurationFlag = 1;
    const char* dir = onvif_child_text(node, "Direction");
    if (dir) {
        cond->Direction = onvif_StringToPTZPresetTourDirection(dir);
        cond->DirectionFlag = 1;
    }
    // Unlike its neighbours this one is an attribute of the element, so it is fetched with
    // xml_attr_get and not as a child text.
    const char* random = xml_attr_get(node, "RandomPresetOrder");
    if (random) {
        cond->RandomPresetOrder = uint8_t(parse_Bool(random));
        cond->RandomPresetOrderFlag = 1;
    }
    return 1;
}

// Serves both the reply with one tour and the one with a list of tours. The result is 1 however
// much of the tour was present.
int parse_PresetTour(XMLN* node, onvif_PresetTour* tour)
{
    VX_ATTR_TEXT(node, "token", tour->token);
    VX_CHILD_TEXT(node, "Name", tour->Name);
    onvif_child_into(node, "Status", parse_PTZPresetTourStatus, &tour->Status);
    VX_CHILD_BOOL(node, "AutoStart", tour->AutoStart);
    onvif_child_into(node, "StartingCondition", parse_PTZPresetTourStartingCondition, &tour->StartingCondition);
    VX_FOR_RUN(spot, node, "TourSpot")
    {
        // The list entry is obtained first and then filled in place. When none can be had, that
        // spot is left out and the walk goes on with the next.
        _PTZPresetTourSpotList* item = onvif_add_PTZPresetTourSpot(&tour->TourSpot);
        if (item)
            parse_PTZPresetTourSpot(spot, &item->PTZPresetTourSpot);
    }
    return 1;
}

// Either bound may be missing and then keeps its earlier value. "PT10S" and "PT5M" give Min 10 and
// Max 300. The bounds are not compared with each other.
int parse_DurationRange(XMLN* node, onvif_DurationRange* range)
{
    child_duration(node, "Min", &range->Min);
    child_duration(node, "Max", &range->Max);
    return 1;
}

// Pan/tilt and zoom report their movement separately, so a device with only one of them sets only
// that flag.
int parse_PTZMoveStatus(XMLN* node, onvif_PTZMoveStatus* status)
{
    const char* pt = onvif_child_text(node, "PanTilt");
    if (pt) {
        status->PanTilt = onvif_StringToMoveStatus(pt);
        status->PanTiltFlag = 1;
    }
    const char* zoom = onvif_child_text(node, "Zoom");
    if (zoom) {
        status->Zoom = onvif_StringToMoveStatus(zoom);
        status->ZoomFlag = 1;
    }
    return 1;
}

// EFlip and Reverse both list their choices in Mode children, so each is searched under its own
// element to keep the two lists apart.
int parse_PTControlDirectionOptions(XMLN* node, onvif_PTControlDirectionOptions* options)
{
    XMLN* eflip = xml_node_soap_get(node, "EFlip");
    if (eflip) {
        // Three names here but four for Reverse, where AUTO takes bit 2 and moves Extended to bit
        // 3. The shifts for one list therefore cannot be reused for the other.
        static const char* const modes[] = {"OFF", "ON", "Extended"};
        uint32_t m = onvif_spelling_bits(eflip, "Mode", modes, 3, 0, 0);
        options->EFlip_OFF |= m & 1;
        options->EFlip_ON |= (m >> 1) & 1;
        options->EFlip_Extended |= (m >> 2) & 1;
    }
    XMLN* reverse = xml_node_soap_get(node, "Reverse");
    if (reverse) {
        static const char* const modes[] = {"OFF", "ON", "AUTO", "Extended"};
        // Modes OFF and AUTO give m = 1 + 4 = 5, which sets Reverse_OFF and Reverse_AUTO.
        uint32_t m = onvif_spelling_bits(reverse, "Mode", modes, 4, 0, 0);
        options->Reverse_OFF |= m & 1;
        options->Reverse_ON |= (m >> 1) & 1;
        options->Reverse_AUTO |= (m >> 2) & 1;
        options->Reverse_Extended |= (m >> 3) & 1;
    }
    return 1;
}

// The two ranges carry flags, while the directions need none: a direction that is not listed just
// leaves its bit unset.
int parse_PTZPresetTourStartingConditionOptions(XMLN* node,
    onvif_PTZPresetTourStartingConditionOptions* options)
{
    if (onvif_child_into(node, "RecurringTime", parse_IntRange, &options->RecurringTime))
        options->RecurringTimeFlag = 1;
    if (onvif_child_into(node, "RecurringDuration", parse_DurationRange, &options->RecurringDuration))
        options->RecurringDurationFlag = 1;
    static const char* const dirs[] = {"Forward", "Backward", "Extended"};
    uint32_t m = onvif_spelling_bits(node, "Direction", dirs, 3, 1, 0);
    // Bit numbers follow the order of dirs: Forward and Extended together give m = 1 + 4 = 5.
    options->Direction_Forward |= m & 1;
    options->Direction_Backward |= (m >> 1) & 1;
    options->Direction_Extended |= (m >> 2) & 1;
    return 1;
}

// Lists what a tour stop may refer to: the preset tokens that can be used, the home position and
// the coordinate ranges.
int parse_PTZPresetTourPresetDetailOptions(XMLN* node, onvif_PTZPresetTourPresetDetailOptions* options)
{
    options->sizePresetToken = 0;
    VX_FOR_RUN(token, node, "PresetToken")
    {
        // 100 is the number of rows in the PresetToken array, so the two must change together. As
        // with the auxiliary commands of a node, an empty entry ends the list, and tokens after it
        // are not read.
        if (options->sizePresetToken >= 100 || token->data == nullptr || token->data[0] == '\0')
            break;
        onvif_copy_text(options->PresetToken[options->sizePresetToken],
            int(sizeof(options->PresetToken[0])), token->data);
        options->sizePresetToken++;
    }
    VX_CHILD_BOOL_FLAG(node, "Home", options->Home, options->HomeFlag);
    if (onvif_child_into(node, "PanTiltPositionSpace", parse_Space2DDescription, &options->PanTiltPositionSpace))
        options->PanTiltPositionSpaceFlag = 1;
    if (onvif_child_into(node, "ZoomPositionSpace", parse_Space1DDescription, &options->ZoomPositionSpace))
        options->ZoomPositionSpaceFlag = 1;
    return 1;
}

// Neither part has a flag here, so a missing StayTime leaves the range at 0 to 0 in a zeroed
// record.
int parse_PTZPresetTourSpotOptions(XMLN* node, onvif_PTZPresetTourSpotOptions* options)
{
    onvif_child_into(node, "PresetDetail", parse_PTZPresetTourPresetDetailOptions, &options->PresetDetail);
    onvif_child_into(node, "StayTime", parse_DurationRange, &options->StayTime);
    return 1;
}

// Top of the options tree: the starting condition and the tour spot are each handed to their own
// parser, and absent parts leave the record unchanged.
int parse_PTZPresetTourOptions(XMLN* node, onvif_PTZPresetTourOptions* options)
{
    VX_CHILD_BOOL(node, "AutoStart", options->AutoStart);
    onvif_child_into(node, "StartingCondition", parse_PTZPresetTourStartingConditionOptions, &options->StartingCondition);
    onvif_child_into(node, "TourSpot", parse_PTZPresetTourSpotOptions, &options->TourSpot);
    return 1;
}

// The reply record is the capabilities record itself, so it is passed straight to the parser. The
// result is the support bit, which is why the record must come in zeroed: a bit left from an
// earlier call would be returned as success.
int parse_ptz_GetServiceCapabilities(XMLN* p_node, ptz_GetServiceCapabilities_RES* p_res)
{
    if (onvif_child_into(p_node, "Capabilities", parse_PTZServiceCapabilities, p_res))
        p_res->support = 1;
    return p_res->support;
}

int parse_ptz_GetNodes(XMLN* p_node, ptz_GetNodes_RES* p_res)
{
    // All siblings from the first PTZNode are nodes, whatever their names.
    for (XMLN* n = xml_node_soap_get(p_node, "PTZNode"); n != nullptr; n = n->next) {
        // Without a list entry this node is dropped and the loop moves on, so the list can be
        // shorter than the reply while the result is still 1.
        _PTZNodeList* item = onvif_add_PTZNode(&p_res->PTZNode);
        if (item)
            parse_PTZNode(n, &item->PTZNode);
    }
    return 1;
}

// Defines parse_ptz_GetNode: the PTZNode child is read by the same parser that fills the entries
// of the node list.
ONVIF_CHILD_PARSER(ptz, GetNode, "PTZNode", ONVIF_INTO_FIELD(PTZNode, parse_PTZNode))

int parse_ptz_GetPresets(XMLN* p_node, ptz_GetPresets_RES* p_res)
{
    // Once the first Preset is found the walk follows next and does not check names again, so
    // every later sibling is taken as a preset too.
    for (XMLN* n = xml_node_soap_get(p_node, "Preset"); n != nullptr; n = n->next) {
        _PTZPresetList* item = onvif_add_PTZPreset(&p_res->PTZPresets);
        if (item == nullptr)
            continue;
        // The token is an attribute of the list element and parse_Preset does not touch it, so it
        // has to be read here for the preset to be addressable later.
        VX_ATTR_TEXT(n, "token", item->PTZPreset.token);
        parse_Preset(n, &item->PTZPreset);
    }
    return 1;
}

ONVIF_CHILD_PARSER(ptz, SetPreset, "PresetToken", ONVIF_INTO_TEXT(PresetToken))

int parse_ptz_GetStatus(XMLN* p_node, ptz_GetStatus_RES* p_res)
{
    XMLN* st = xml_node_soap_get(p_node, "PTZStatus");
    // Leaves before anything is written, so the record stays untouched when the result is 0.
    if (st == nullptr)
        return 0;
    onvif_PTZStatus* s = &p_res->PTZStatus;
    if (onvif_child_into(st, "Position", parse_PTZVector, &s->Position))
        s->PositionFlag = 1;
    if (onvif_child_into(st, "MoveStatus", parse_PTZMoveStatus, &s->MoveStatus))
        s->MoveStatusFlag = 1;
    const char* err = onvif_child_text(st, "Error");
    // An Error element without text counts as no error; the flag is set only for a message with at
    // least one character.
    if (err && err[0] != '\0') {
        onvif_copy_text(s->Error, int(sizeof(s->Error)), err);
        s->ErrorFlag = 1;
    }
    const char* utc = onvif_child_text(st, "UtcTime");
    // The time has no flag. In a zeroed record a missing UtcTime stays 0, the Unix epoch.
    if (utc)
        parse_XSDDatetime(utc, &s->UtcTime);
    return 1;
}

int parse_ptz_GetConfigurations(XMLN* p_node, ptz_GetConfigurations_RES* p_res)
{
    // Same walk as for nodes and presets: it starts at the first PTZConfiguration and takes every
    // sibling after it.
    for (XMLN* n = xml_node_soap_get(p_node, "PTZConfiguration"); n != nullptr; n = n->next) {
        _PTZConfigurationList* item = onvif_add_PTZConfiguration(&p_res->PTZConfiguration);
        if (item)
            parse_PTZConfiguration(n, &item->PTZConfiguration);
    }
    return 1;
}

ONVIF_CHILD_PARSER(ptz, GetConfiguration,
    "PTZConfiguration", ONVIF_INTO_FIELD(PTZConfiguration, parse_PTZConfiguration))

int parse_ptz_GetConfigurationOptions(XMLN* p_node, ptz_GetConfigurationOptions_RES* p_res)
{
    XMLN* opt = xml_node_soap_get(p_node, "PTZConfigurationOptions");
    if (opt == nullptr)
        return 0;
    // Only PTControlDirection is flagged at this level. The spaces have flags of their own, and a
    // missing timeout range keeps its earlier bounds.
    onvif_PTZConfigurationOptions* o = &p_res->PTZConfigurationOptions;
    onvif_child_into(opt, "Spaces", parse_PTZSpaces, &o->Spaces);
    onvif_child_into(opt, "PTZTimeout", parse_DurationRange, &o->PTZTimeout);
    if (onvif_child_into(opt, "PTControlDirection", parse_PTControlDirectionOptions, &o->PTControlDirection))
        o->PTControlDirectionFlag = 1;
    return 1;
}

// Defines parse_ptz_GetPresetTours, which runs over the PresetTour elements and fills list entries
// with parse_PresetTour, each owning a nested list of spots.
ONVIF_RUN_PARSER(ptz, GetPresetTours, "PresetTour", PresetTour, PresetTour, parse_PresetTour)

int parse_ptz_GetPresetTour(XMLN* p_node, ptz_GetPresetTour_RES* p_res)
{
    XMLN* n = xml_node_soap_get(p_node, "PresetTour");
    if (n == nullptr)
        return 0;
    // parse_PresetTour returns 1 in every case, so a 0 from this operation can only mean that the
    // element was missing.
    return parse_PresetTour(n, &p_res->PresetTour);
}

// Defines the remaining three reply parsers. The options go through a record parser, while the
// other two replies consist of a single text copied into its field.
ONVIF_CHILD_PARSER(ptz, GetPresetTourOptions, "Options", ONVIF_INTO_FIELD(Options, parse_PTZPresetTourOptions))
ONVIF_CHILD_PARSER(ptz, CreatePresetTour, "PresetTourToken", ONVIF_INTO_TEXT(PresetTourToken))
ONVIF_CHILD_PARSER(ptz, SendAuxiliaryCommand, "AuxiliaryResponse", ONVIF_INTO_TEXT(AuxiliaryResponse))
