// Request bodies of the door control service operations and the door element
// writers.
#include "onvif/services/doorcontrol/tdc_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

namespace {

// Writes the XML request bodies of the door control operations. Element writers append to a shared
// ONVIF_OUT and nest: build_Door_xml calls build_DoorInfo_xml and wraps build_Timings_xml in
// tdc:Timings. Operations that need just a door token go through command, which hands the
// operation name and token to onvif_body_text and returns its result. Macro rows produce the other
// builders, for paged reads, token lists, AccessDoor and whole doors. The token-only builders use
// req without a check, so it must not be null.
int command(char* buf, int size, const char* op, const char* token)
{
    return onvif_body_text(buf, size, "tdc", op, "Token", token);
}

} // namespace

int build_DoorInfo_xml(ONVIF_OUT* out, const onvif_DoorInfo* info)
{
    onvif_out_elem(out, "tdc:Name", info->Name);
    if (info->DescriptionFlag)
        onvif_out_elem(out, "tdc:Description", info->Description);
    const onvif_DoorCapabilities& c = info->Capabilities;
    // Values and names are paired by position, so a new capability must go to the same place in
    // both arrays.
    const uint8_t values[] = {c.Access, c.AccessTimingOverride, c.Lock, c.Unlock, c.Block, c.DoubleLock, c.LockDown,
        c.LockOpen, c.DoorMonitor, c.LockMonitor, c.DoubleLockMonitor, c.Alarm, c.Tamper, c.Fault};
    static const char* const names[] = {"Access", "AccessTimingOverride", "Lock", "Unlock", "Block", "DoubleLock",
        "LockDown", "LockOpen", "DoorMonitor", "LockMonitor", "DoubleLockMonitor", "Alarm", "Tamper", "Fault"};
    // The values are single bytes, so sizeof(values) is also their count. The assertion compares
    // only the lengths and would not notice two names in the wrong order.
    static_assert(sizeof(values) == sizeof(names) / sizeof(names[0]));
    onvif_out_printf(out, "<tdc:Capabilities");
    // Every capability is written as an attribute of the one element, false ones included, and the
    // leading space in the format separates them.
    for (size_t i = 0; i < sizeof(values); i++)
        onvif_out_printf(out, " %s=\"%s\"", names[i], onvif_bool_text(values[i]));
    onvif_out_printf(out, " />");
    return onvif_out_ok(out);
}

int build_Timings_xml(ONVIF_OUT* out, const onvif_Timings* t)
{
    // These two have no flag and are always sent, so a zero goes out as PT0S. The times below are
    // left out unless flagged.
    onvif_out_printf(out, "<tdc:ReleaseTime>PT%uS</tdc:ReleaseTime><tdc:OpenTime>PT%uS</tdc:OpenTime>",
        t->ReleaseTime, t->OpenTime);
    if (t->ExtendedReleaseTimeFlag)
        onvif_out_printf(out, "<tdc:ExtendedReleaseTime>PT%uS</tdc:ExtendedReleaseTime>", t->ExtendedReleaseTime);
    if (t->DelayTimeBeforeRelockFlag)
        onvif_out_printf(out, "<tdc:DelayTimeBeforeRelock>PT%uS</tdc:DelayTimeBeforeRelock>",
            t->DelayTimeBeforeRelock);
    if (t->ExtendedOpenTimeFlag)
        onvif_out_printf(out, "<tdc:ExtendedOpenTime>PT%uS</tdc:ExtendedOpenTime>", t->ExtendedOpenTime);
    if (t->PreAlarmTimeFlag)
        onvif_out_printf(out, "<tdc:PreAlarmTime>PT%uS</tdc:PreAlarmTime>", t->PreAlarmTime);
    return onvif_out_ok(out);
}

int build_Door_xml(ONVIF_OUT* out, const onvif_Door* door)
{
    // The results of the nested writers can be ignored because the output remembers an overflow,
    // and onvif_out_ok reports it at the end. The door token is not written here; the entity rows
    // below name DoorInfo.token for it.
    build_DoorInfo_xml(out, &door->DoorInfo);
    onvif_out_elem(out, "tdc:DoorType", door->DoorType);
    onvif_out_wrap(out, "tdc:Timings", build_Timings_xml, &door->Timings);
    return onvif_out_ok(out);
}

ONVIF_PAGE_BODY_ROW(tdc, GetDoorInfoList, ONVIF_PAGE_LIMIT_AS_GIVEN)
ONVIF_PAGE_BODY_ROW(tdc, GetDoorList, ONVIF_PAGE_LIMIT_AS_GIVEN)
ONVIF_TOKEN_SLOTS_BODY_ROW(tdc, GetDoorInfo)
ONVIF_TOKEN_SLOTS_BODY_ROW(tdc, GetDoors)

int build_tdc_GetDoorState_xml(char* buf, int size, ONVIF_DEVICE*, tdc_GetDoorState_REQ* req)
{
    return command(buf, size, "GetDoorState", req->Token);
}

namespace {

void w_access_door(ONVIF_OUT* o, const tdc_AccessDoor_REQ* r)
{
    onvif_out_elem(o, "tdc:Token", r->Token);
    // Flag and value are separate, so a flagged false is sent explicitly while an unflagged value
    // is left out. The same holds for a flagged time of zero below.
    if (r->UseExtendedTimeFlag)
        onvif_out_elem_bool(o, "tdc:UseExtendedTime", r->UseExtendedTime);
    if (r->AccessTimeFlag)
        onvif_out_elem_seconds(o, "tdc:AccessTime", r->AccessTime);
    if (r->OpenTooLongTimeFlag)
        onvif_out_elem_seconds(o, "tdc:OpenTooLongTime", r->OpenTooLongTime);
    if (r->PreAlarmTimeFlag)
        onvif_out_elem_seconds(o, "tdc:PreAlarmTime", r->PreAlarmTime);
}

} // namespace

// Makes build_tdc_AccessDoor_xml from w_access_door. AccessDoor has its own writer because it
// carries optional members besides the token, which command cannot send.
ONVIF_BODY_ROW(tdc, AccessDoor, w_access_door)

int build_tdc_LockDoor_xml(char* buf, int size, ONVIF_DEVICE*, tdc_LockDoor_REQ* req)
{
    // The operation name is all that tells this builder from the other lock, block and release
    // builders below, so a mixed-up string would send a different door command in a well-formed
    // request.
    return command(buf, size, "LockDoor", req->Token);
}

int build_tdc_UnlockDoor_xml(char* buf, int size, ONVIF_DEVICE*, tdc_UnlockDoor_REQ* req)
{
    return command(buf, size, "UnlockDoor", req->Token);
}

int build_tdc_DoubleLockDoor_xml(char* buf, int size, ONVIF_DEVICE*, tdc_DoubleLockDoor_REQ* req)
{
    return command(buf, size, "DoubleLockDoor", req->Token);
}

int build_tdc_BlockDoor_xml(char* buf, int size, ONVIF_DEVICE*, tdc_BlockDoor_REQ* req)
{
    return command(buf, size, "BlockDoor", req->Token);
}

int build_tdc_LockDownDoor_xml(char* buf, int size, ONVIF_DEVICE*, tdc_LockDownDoor_REQ* req)
{
    return command(buf, size, "LockDownDoor", req->Token);
}

int build_tdc_LockDownReleaseDoor_xml(char* buf, int size, ONVIF_DEVICE*, tdc_LockDownReleaseDoor_REQ* req)
{
    return command(buf, size, "LockDownReleaseDoor", req->Token);
}

int build_tdc_LockOpenDoor_xml(char* buf, int size, ONVIF_DEVICE*, tdc_LockOpenDoor_REQ* req)
{
    return command(buf, size, "LockOpenDoor", req->Token);
}

int build_tdc_LockOpenReleaseDoor_xml(char* buf, int size, ONVIF_DEVICE*, tdc_LockOpenReleaseDoor_REQ* req)
{
    return command(buf, size, "LockOpenReleaseDoor", req->Token);
}

// CreateDoor, SetDoor and ModifyDoor share build_Door_xml, so an element added to that writer goes
// out in all three requests.
ONVIF_ENTITY_BODY_ROW(tdc, CreateDoor, Door, DoorInfo.token, build_Door_xml)
ONVIF_ENTITY_BODY_ROW(tdc, SetDoor, Door, DoorInfo.token, build_Door_xml)
ONVIF_ENTITY_BODY_ROW(tdc, ModifyDoor, Door, DoorInfo.token, build_Door_xml)

int build_tdc_DeleteDoor_xml(char* buf, int size, ONVIF_DEVICE*, tdc_DeleteDoor_REQ* req)
{
    // Deleting needs just the token, so the Door record of the rows above is not used.
    return command(buf, size, "DeleteDoor", req->Token);
}
