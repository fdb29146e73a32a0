// Reply parsers of the door control service.
#include "onvif/services/doorcontrol/tdc_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_page.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"

namespace {

// Reads door control replies from XML nodes into the reply records. The parsers follow the nesting
// of the reply: a door holds its info and timings, and the info holds the capabilities. The macro
// rows at the end connect them to the operations, with fill_info and fill_door adapting a record
// parser to a list item. Absent optional members are left alone and flags are only ever set, so
// records must start zeroed.
void fill_info(XMLN* node, _DoorInfoList* item)
{
    parse_DoorInfo(node, &item->DoorInfo);
}

void fill_door(XMLN* node, _DoorList* item)
{
    parse_Door(node, &item->Door);
}

// A duration child into seconds; 1 when it has text.
int duration(XMLN* node, const char* name, uint32_t* seconds)
{
    const char* t = onvif_child_text(node, name);
    // A missing child leaves the caller's value untouched, and the result 0 keeps its flag from
    // being set.
    if (t == nullptr)
        return 0;
    // The result of the conversion is not looked at, so the zero here is the fallback if it stores
    // nothing. As an example, PT1M30S stands for 90 seconds.
    int32_t s = 0;
    parse_XSDDuration(t, &s);
    *seconds = uint32_t(s);
    return 1;
}

} // namespace

int parse_DoorCapabilities(XMLN* node, onvif_DoorCapabilities* caps)
{
    static const char* const names[] = {"Access", "AccessTimingOverride", "Lock", "Unlock", "Block", "DoubleLock",
        "LockDown", "LockOpen", "DoorMonitor", "LockMonitor", "DoubleLockMonitor", "Alarm", "Tamper", "Fault"};
    // Each pointer belongs to the name at the same position. The order matches the arrays in
    // build_DoorInfo_xml, and the assertion below checks only that the lengths agree.
    uint8_t* fields[] = {&caps->Access, &caps->AccessTimingOverride, &caps->Lock, &caps->Unlock, &caps->Block,
        &caps->DoubleLock, &caps->LockDown, &caps->LockOpen, &caps->DoorMonitor, &caps->LockMonitor,
        &caps->DoubleLockMonitor, &caps->Alarm, &caps->Tamper, &caps->Fault};
    static_assert(sizeof(names) / sizeof(names[0]) == sizeof(fields) / sizeof(fields[0]));
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); i++) {
        const char* t = xml_attr_get(node, names[i]);
        // An attribute the device leaves out keeps its old value, which is 0 in a zeroed record,
        // so the capability reads as not supported.
        if (t != nullptr)
            *fields[i] = uint8_t(parse_Bool(t));
    }
    return 1;
}

int parse_DoorInfo(XMLN* node, onvif_DoorInfo* info)
{
    VX_ATTR_TEXT(node, "token", info->token);
    VX_CHILD_TEXT(node, "Name", info->Name);
    VX_CHILD_TEXT_FLAG(node, "Description", info->Description, info->DescriptionFlag);
    onvif_child_into(node, "Capabilities", parse_DoorCapabilities, &info->Capabilities);
    return 1;
}

int parse_Timings(XMLN* node, onvif_Timings* timings)
{
    // The results are ignored because these two times have no flag. A missing one stays 0 in a
    // zeroed record and cannot be told from PT0S.
    duration(node, "ReleaseTime", &timings->ReleaseTime);
    duration(node, "OpenTime", &timings->OpenTime);
    if (duration(node, "ExtendedReleaseTime", &timings->ExtendedReleaseTime))
        timings->ExtendedReleaseTimeFlag = 1;
    if (duration(node, "DelayTimeBeforeRelock", &timings->DelayTimeBeforeRelock))
        timings->DelayTimeBeforeRelockFlag = 1;
    if (duration(node, "ExtendedOpenTime", &timings->ExtendedOpenTime))
        timings->ExtendedOpenTimeFlag = 1;
    if (duration(node, "PreAlarmTime", &timings->PreAlarmTime))
        timings->PreAlarmTimeFlag = 1;
    return 1;
}

int parse_Door(XMLN* node, onvif_Door* door)
{
    // The info members sit directly in the door element, not in a child of their own, so the same
    // node is passed on. build_Door_xml writes them the same way.
    parse_DoorInfo(node, &door->DoorInfo);
    VX_CHILD_TEXT(node, "DoorType", door->DoorType);
    onvif_child_into(node, "Timings", parse_Timings, &door->Timings);
    return 1;
}

int parse_DoorState(XMLN* node, onvif_DoorState* state)
{
    const char* t;
    // This state and the three after it are flagged only when their child has text, so the caller
    // must test the flag before using the value.
    if ((t = onvif_child_text(node, "DoorPhysicalState")) != nullptr) {
        state->DoorPhysicalState = onvif_StringToDoorPhysicalState(t);
        state->DoorPhysicalStateFlag = 1;
    }
    if ((t = onvif_child_text(node, "LockPhysicalState")) != nullptr) {
        state->LockPhysicalState = onvif_StringToLockPhysicalState(t);
        state->LockPhysicalStateFlag = 1;
    }
    if ((t = onvif_child_text(node, "DoubleLockPhysicalState")) != nullptr) {
        // The double lock uses the same set of states as the lock, hence the same conversion.
        state->DoubleLockPhysicalState = onvif_StringToLockPhysicalState(t);
        state->DoubleLockPhysicalStateFlag = 1;
    }
    if ((t = onvif_child_text(node, "Alarm")) != nullptr) {
        state->Alarm = onvif_StringToDoorAlarmState(t);
        state->AlarmFlag = 1;
    }
    XMLN* tamper = xml_node_soap_get(node, "Tamper");
    // Here the presence of the element sets TamperFlag, even when Reason and State are both
    // missing. Fault below works the same way.
    if (tamper != nullptr) {
        VX_CHILD_TEXT_FLAG(tamper, "Reason", state->Tamper.Reason, state->Tamper.ReasonFlag);
        VX_CHILD_ENUM(tamper, "State", state->Tamper.State, DoorTamperState);
        state->TamperFlag = 1;
    }
    XMLN* fault = xml_node_soap_get(node, "Fault");
    if (fault != nullptr) {
        VX_CHILD_TEXT_FLAG(fault, "Reason", state->Fault.Reason, state->Fault.ReasonFlag);
        VX_CHILD_ENUM(fault, "State", state->Fault.State, DoorFaultState);
        state->FaultFlag = 1;
    }
    // No flag is set for DoorMode, so after a reply without it the record shows the zero value of
    // the enum.
    VX_CHILD_ENUM(node, "DoorMode", state->DoorMode, DoorMode);
    return 1;
}

// GetDoorInfoList and GetDoorInfo share fill_info, and GetDoors and GetDoorList share fill_door,
// so a change to either parser reaches both the paged and the token-list reads. CreateDoor needs
// no record parser, as it takes the text of Token.
ONVIF_CHILD_PARSER(tdc, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_DoorControlServiceCapabilities))
ONVIF_PAGE_LIST_PARSER(tdc, GetDoorInfoList, "DoorInfo", DoorInfo, onvif_add_DoorInfo, fill_info)
ONVIF_LIST_PARSER(tdc, GetDoorInfo, "DoorInfo", DoorInfo, onvif_add_DoorInfo, fill_info)
ONVIF_CHILD_PARSER(tdc, GetDoorState, "DoorState", ONVIF_INTO_RECORD(parse_DoorState))
ONVIF_LIST_PARSER(tdc, GetDoors, "Door", Door, onvif_add_Door, fill_door)
ONVIF_PAGE_LIST_PARSER(tdc, GetDoorList, "Door", Door, onvif_add_Door, fill_door)
ONVIF_CHILD_PARSER(tdc, CreateDoor, "Token", ONVIF_INTO_TEXT(Token))
