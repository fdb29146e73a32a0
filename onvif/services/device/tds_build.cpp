// Request bodies of the device service: capabilities, users, time, scopes and
// system operations.
#include "onvif/services/device/tds_build.h"

#include "onvif/core/onvif_out_xml.h"

namespace {

// Turns request records into the XML bodies of device operations, in a buffer the caller owns. The
// builders set up an ONVIF_OUT over that buffer, turn down a missing or oversized request before
// the first write, and then append elements in order. Single writes are not checked;
// onvif_out_result at the end gives the length or -1 for the whole body. Small writers for users
// and times serve both the operation builders and the plain element builders, while operations
// with a single child go straight to onvif_body_value or onvif_body_text.
void write_user(ONVIF_OUT* out, const onvif_User* user)
{
    onvif_out_printf(out, "<tds:User>");
    onvif_out_elem(out, "tt:Username", user->Username);
    // Without the flag the camera keeps the user's password.
    if (user->PasswordFlag)
        onvif_out_elem(out, "tt:Password", user->Password);
    onvif_out_printf(out, "<tt:UserLevel>%s</tt:UserLevel></tds:User>", onvif_UserLevelToString(user->UserLevel));
}

// Writes only the children, unlike write_user, which brings its own tds:User element. A caller
// that needs the tds:RemoteUser element has to open and close it around this call.
void write_remote_user(ONVIF_OUT* out, const onvif_RemoteUser* user)
{
    onvif_out_elem(out, "tt:Username", user->Username);
    if (user->PasswordFlag)
        onvif_out_elem(out, "tt:Password", user->Password);
    onvif_out_printf(out, "<tt:UseDerivedPassword>%s</tt:UseDerivedPassword>", onvif_bool_text(user->UseDerivedPassword));
}

// Time comes before Date. The numbers go out as they stand in the record, without padding or range
// checks, so 9:05:00 gives Hour 9, Minute 5 and Second 0.
void write_datetime(ONVIF_OUT* out, const onvif_DateTime* dt)
{
    onvif_out_printf(out,
        "<tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second></tt:Time>"
        "<tt:Date><tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date>",
        dt->Time.Hour, dt->Time.Minute, dt->Time.Second, dt->Date.Year, dt->Date.Month, dt->Date.Day);
}

// Body shared by CreateUsers and SetUser, which differ only in the element name passed as op. It
// sends exactly one user per request.
int users(char* buf, int size, const char* op, const onvif_User* user)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (user == nullptr)
        return onvif_out_refuse(&out, op, "no user given");
    onvif_out_printf(&out, "<tds:%s>", op);
    write_user(&out, user);
    onvif_out_printf(&out, "</tds:%s>", op);
    return onvif_out_result(&out);
}

// Shared by the three scope operations. The item argument is needed because SetScopes names its
// children tt:Scopes, while AddScopes and RemoveScopes use tt:ScopeItem.
int scopes(char* buf, int size, const char* op, const char* item, const tds_SetScopes_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, op, "no scopes given");
    // Checked before the loop, which would otherwise read past the Scopes array. A count equal to
    // TDS_MAX_SCOPES is still accepted.
    if (req->ScopeCount > TDS_MAX_SCOPES)
        return onvif_out_refuse(&out, op, "more scopes than the request holds");
    onvif_out_printf(&out, "<tds:%s>", op);
    // With a count of 0 the operation element goes out without children.
    for (int i = 0; i < req->ScopeCount; i++)
        onvif_out_elem(&out, item, req->Scopes[i]);
    onvif_out_printf(&out, "</tds:%s>", op);
    return onvif_out_result(&out);
}

} // namespace

// The result includes the surrounding tds:User element. A null user gives -1 directly, without the
// logged reason that the operation builders leave.
int build_User_xml(char* buf, int size, const onvif_User* user)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (user == nullptr)
        return -1;
    write_user(&out, user);
    return onvif_out_result(&out);
}

int build_RemoteUser_xml(char* buf, int size, const onvif_RemoteUser* user)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (user == nullptr)
        return -1;
    write_remote_user(&out, user);
    return onvif_out_result(&out);
}

int build_DateTime_xml(char* buf, int size, const onvif_DateTime* dt)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (dt == nullptr)
        return -1;
    write_datetime(&out, dt);
    return onvif_out_result(&out);
}

// The request is itself the category value, so a null pointer can stand for "no choice" and asks
// for All.
int build_tds_GetCapabilities_xml(char* buf, int size, ONVIF_DEVICE*, tds_GetCapabilities_REQ* req)
{
    return onvif_body_value(buf, size, "tds", "GetCapabilities", "Category",
        req ? onvif_CapabilityCategoryToString(*req) : "All");
}

// The pointer is tested before it is read, so a null request and a stored 0 both send false.
int build_tds_GetServices_xml(char* buf, int size, ONVIF_DEVICE*, tds_GetServices_REQ* req)
{
    return onvif_body_value(buf, size, "tds", "GetServices", "IncludeCapability", onvif_bool_text(req && *req));
}

ONVIF_HELPER_BODY_ROW(tds, CreateUsers, users)

int build_tds_DeleteUsers_xml(char* buf, int size, ONVIF_DEVICE*, tds_DeleteUsers_REQ* req)
{
    return onvif_body_text(buf, size, "tds", "DeleteUsers", "Username", req);
}

ONVIF_HELPER_BODY_ROW(tds, SetUser, users)

int build_tds_SetRemoteUser_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetRemoteUser_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetRemoteUser", "no request given");
    onvif_out_printf(&out, "<tds:SetRemoteUser>");
    // Without the flag the operation goes out with no RemoteUser child at all.
    if (req->RemoteUserFlag) {
        onvif_out_printf(&out, "<tds:RemoteUser>");
        write_remote_user(&out, &req->RemoteUser);
        onvif_out_printf(&out, "</tds:RemoteUser>");
    }
    onvif_out_printf(&out, "</tds:SetRemoteUser>");
    return onvif_out_result(&out);
}

int build_tds_SendAuxiliaryCommand_xml(char* buf, int size, ONVIF_DEVICE*, tds_SendAuxiliaryCommand_REQ* req)
{
    return onvif_body_text(buf, size, "tds", "SendAuxiliaryCommand", "AuxiliaryCommand", req);
}

int build_tds_SetSystemDateAndTime_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetSystemDateAndTime_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetSystemDateAndTime", "no request given");
    onvif_out_printf(&out,
        "<tds:SetSystemDateAndTime><tds:DateTimeType>%s</tds:DateTimeType>"
        "<tds:DaylightSavings>%s</tds:DaylightSavings>",
        onvif_SetDateTimeTypeToString(req->DateTimeType), onvif_bool_text(req->DaylightSavings));
    // The zone needs both the flag and a non-empty text, so that no empty TZ element is sent.
    if (req->TimeZoneFlag && req->TZ[0] != '\0') {
        onvif_out_printf(&out, "<tds:TimeZone>");
        onvif_out_elem(&out, "tt:TZ", req->TZ);
        onvif_out_printf(&out, "</tds:TimeZone>");
    }
    // The time in the record is sent only for the manual type; with another type UTCDateTime is
    // ignored, even if filled in.
    if (req->DateTimeType == SetDateTimeType_Manual) {
        onvif_out_printf(&out, "<tds:UTCDateTime>");
        write_datetime(&out, &req->UTCDateTime);
        onvif_out_printf(&out, "</tds:UTCDateTime>");
    }
    onvif_out_printf(&out, "</tds:SetSystemDateAndTime>");
    return onvif_out_result(&out);
}

// A null request picks the milder reset, Soft; any other kind has to be asked for explicitly.
int build_tds_SetSystemFactoryDefault_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetSystemFactoryDefault_REQ* req)
{
    return onvif_body_value(buf, size, "tds", "SetSystemFactoryDefault", "FactoryDefault",
        req ? onvif_FactoryDefaultTypeToString(*req) : "Soft");
}

int build_tds_GetSystemLog_xml(char* buf, int size, ONVIF_DEVICE*, tds_GetSystemLog_REQ* req)
{
    return onvif_body_value(buf, size, "tds", "GetSystemLog", "LogType", req ? onvif_SystemLogTypeToString(*req) : "System");
}

int build_tds_SetScopes_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetScopes_REQ* req)
{
    return scopes(buf, size, "SetScopes", "tt:Scopes", req);
}

int build_tds_AddScopes_xml(char* buf, int size, ONVIF_DEVICE*, tds_AddScopes_REQ* req)
{
    return scopes(buf, size, "AddScopes", "tt:ScopeItem", req);
}

int build_tds_RemoveScopes_xml(char* buf, int size, ONVIF_DEVICE*, tds_RemoveScopes_REQ* req)
{
    return scopes(buf, size, "RemoveScopes", "tt:ScopeItem", req);
}

int build_tds_SetHashingAlgorithm_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetHashingAlgorithm_REQ* req)
{
    return onvif_body_text(buf, size, "tds", "SetHashingAlgorithm", "Algorithm", req);
}
