// Request bodies of the device service: relay outputs, geo location, IP address
// filter, access policy and storage configurations.
#include "onvif/services/device/tds_build_store.h"

#include "onvif/model/onvif_util.h"
#include "onvif/core/onvif_out_xml.h"

#include <initializer_list>

namespace {

// xmlmime namespace of the content type attribute; the envelope does not declare it.
constexpr const char* kXmimeNs = "http://www.w3.org/2005/05/xmlmime";

// Writes one attribute with its leading space, so it can follow a tag name or another attribute.
// The number is formatted into a local buffer first and goes out unescaped, since a formatted
// number holds no character that XML reserves.
void float_attr(ONVIF_OUT* out, const char* name, float value)
{
    // Scratch space for one number; it is used up by the print below, so nothing keeps a pointer
    // to it.
    char num[64];
    onvif_format_float_num(value, 6, num, sizeof(num));
    onvif_out_printf(out, " %s=\"%s\"", name, num);
}

// An optional float attribute: written when set.
struct FloatAttr {
    const char* name;
    bool set;
    float value;
};

// "<tag" the attributes that are set "></tag>".
void attrs_element(ONVIF_OUT* out, const char* tag, std::initializer_list<FloatAttr> attrs)
{
    // The start tag stays open here because the attributes have to land before the closing
    // bracket. If none is set, the element still goes out, empty.
    onvif_out_printf(out, "<%s", tag);
    // An unset value is left out rather than sent as 0, because 0 is a valid coordinate or angle
    // and the device could not tell the two apart. With only lat set to 0, the element carries
    // lat="0" style text and no lon.
    for (const FloatAttr& a : attrs)
        if (a.set)
            float_attr(out, a.name, a.value);
    onvif_out_printf(out, "></%s>", tag);
}

// Writes up to four child elements, each only when its own flag is set, in the fixed order
// position, orientation, local position, local orientation. The attributes of the location itself
// are not written here: locations puts them on the enclosing tag, so the standalone element writer
// gives the children alone.
void write_location_body(ONVIF_OUT* out, const onvif_LocationEntity* loc)
{
    // The outer flag decides whether the element appears, the inner ones which attributes it has.
    // The flags are compared with 0 because brace initialisation does not accept an implicit
    // narrowing from int to bool.
    if (loc->GeoLocationFlag) {
        const onvif_GeoLocation& g = loc->GeoLocation;
        // lon and lat go out with single precision.
        attrs_element(out, "tt:GeoLocation",
                      {{"lon", g.lonFlag != 0, float(g.lon)}, {"lat", g.latFlag != 0, float(g.lat)},
                       {"elevation", g.elevationFlag != 0, g.elevation}});
    }
    if (loc->GeoOrientationFlag) {
        const onvif_GeoOrientation& o = loc->GeoOrientation;
        attrs_element(out, "tt:GeoOrientation",
                      {{"roll", o.rollFlag != 0, o.roll}, {"pitch", o.pitchFlag != 0, o.pitch},
                       {"yaw", o.yawFlag != 0, o.yaw}});
    }
    if (loc->LocalLocationFlag) {
        const onvif_LocalLocation& l = loc->LocalLocation;
        attrs_element(out, "tt:LocalLocation",
                      {{"x", l.xFlag != 0, l.x}, {"y", l.yFlag != 0, l.y}, {"z", l.zFlag != 0, l.z}});
    }
    // Local orientation has pan, tilt and roll, unlike the roll, pitch and yaw of the geo
    // orientation above; the two lists are not interchangeable.
    if (loc->LocalOrientationFlag) {
        const onvif_LocalOrientation& l = loc->LocalOrientation;
        attrs_element(out, "tt:LocalOrientation",
                      {{"pan", l.panFlag != 0, l.pan}, {"tilt", l.tiltFlag != 0, l.tilt},
                       {"roll", l.rollFlag != 0, l.roll}});
    }
}

// Shared body of SetGeoLocation and DeleteGeoLocation; op supplies the operation name for both the
// opening and the closing tag. A null head skips the loop and is not refused.
int locations(char* buf, int size, const char* op, const _LocationEntityList* head)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<tds:%s>", op);
    for (const _LocationEntityList* node = head; node != nullptr; node = node->next) {
        const onvif_LocationEntity& loc = node->LocationEntity;
        // The tag is left open until every optional attribute is written; moving a child or the
        // closing bracket further up would give malformed XML.
        onvif_out_printf(&out, "<tds:Location");
        if (loc.EntityFlag)
            onvif_out_attr(&out, "Entity", loc.Entity);
        if (loc.TokenFlag)
            onvif_out_attr(&out, "Token", loc.Token);
        // Booleans take a fixed word and are printed directly, while Entity, Token and GeoSource
        // are caller texts and go through the attribute writer.
        if (loc.FixedFlag)
            onvif_out_printf(&out, " Fixed=\"%s\"", onvif_bool_text(loc.Fixed));
        if (loc.GeoSourceFlag)
            onvif_out_attr(&out, "GeoSource", loc.GeoSource);
        if (loc.AutoGeoFlag)
            onvif_out_printf(&out, " AutoGeo=\"%s\"", onvif_bool_text(loc.AutoGeo));
        onvif_out_printf(&out, ">");
        write_location_body(&out, &loc);
        onvif_out_printf(&out, "</tds:Location>");
    }
    onvif_out_printf(&out, "</tds:%s>", op);
    // The writes above are not checked one by one: ONVIF_OUT keeps the overflow state, and this
    // call turns it into the length or -1.
    return onvif_out_result(&out);
}

void write_filter(ONVIF_OUT* out, const onvif_IPAddressFilter* filter)
{
    // Type comes first, then the IPv4 entries, then the IPv6 ones.
    onvif_out_printf(out, "<tt:Type>%s</tt:Type>", onvif_IPAddressFilterTypeToString(filter->Type));
    const struct {
        const char* tag;
        const onvif_PrefixedIPAddress* entries;
    } families[] = {{"tt:IPv4Address", filter->IPv4Address}, {"tt:IPv6Address", filter->IPv6Address}};
    for (const auto& family : families) {
        // The bound has to match the size of both address arrays in onvif_IPAddressFilter; change
        // them together.
        for (int i = 0; i < 20; i++) {
            const onvif_PrefixedIPAddress& e = family.entries[i];
            // An empty address marks a free slot. The loop goes on instead of stopping, so gaps
            // are allowed: with slots 0 and 2 filled, both are sent and slot 1 leaves no trace.
            if (e.Address[0] == '\0')
                continue;
            onvif_out_printf(out, "<%s>", family.tag);
            onvif_out_elem(out, "tt:Address", e.Address);
            onvif_out_printf(out, "<tt:PrefixLength>%d</tt:PrefixLength></%s>", e.PrefixLength, family.tag);
        }
    }
}

// Shared body of the Set, Add and Remove filter operations, which differ only in op.
int filters(char* buf, int size, const char* op, const onvif_IPAddressFilter* filter)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    // The buffer is set up before this check because the refusal marks the same ONVIF_OUT as
    // failed. Unlike a null location list, a null filter has no meaning as an empty request.
    if (filter == nullptr)
        return onvif_out_refuse(&out, op, "no filter given");
    onvif_out_printf(&out, "<tds:%s><tds:IPAddressFilter>", op);
    write_filter(&out, filter);
    onvif_out_printf(&out, "</tds:IPAddressFilter></tds:%s>", op);
    return onvif_out_result(&out);
}

void write_credential(ONVIF_OUT* out, const onvif_UserCredential* user)
{
    onvif_out_elem(out, "tds:UserName", user->UserName);
    // The flag, not the text, decides: a set flag with an empty password sends an empty element, a
    // clear flag sends none.
    if (user->PasswordFlag)
        onvif_out_elem(out, "tds:Password", user->Password);
}

// Writes only the children. The type of the record is an attribute, so the caller has to print it
// on its own start tag before calling this; both write_storage_cfg and w_create_storage do so.
void write_storage_data(ONVIF_OUT* out, const onvif_StorageConfigurationData* data)
{
    if (data->LocalPathFlag)
        onvif_out_elem(out, "tds:LocalPath", data->LocalPath);
    if (data->StorageUriFlag)
        onvif_out_elem(out, "tds:StorageUri", data->StorageUri);
    if (data->UserFlag) {
        // The wrapper supplies the User element around what write_credential writes.
        onvif_out_wrap(out, "tds:User", write_credential, &data->User);
    }
    if (data->CertPathValidationPolicyIDFlag)
        onvif_out_elem(out, "tds:CertPathValidationPolicyID", data->CertPathValidationPolicyID);
}

// Writes the Data element with its type. The token of the configuration is not written here;
// w_set_storage puts it on the enclosing element.
void write_storage_cfg(ONVIF_OUT* out, const onvif_StorageConfiguration* cfg)
{
    onvif_out_printf(out, "<tds:Data");
    onvif_out_attr(out, "type", cfg->Data.type);
    onvif_out_printf(out, ">");
    write_storage_data(out, &cfg->Data);
    onvif_out_printf(out, "</tds:Data>");
}

// Runs one writer over a whole buffer, for the public element builders. A null record gives -1
// without a log line, unlike the operation builders, which name the operation and the reason.
template <class T, class W> int element(char* buf, int size, const T* rec, W write)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (rec == nullptr)
        return -1;
    write(&out, rec);
    return onvif_out_result(&out);
}

} // namespace

// Each row ties a record type to its writer through element; together they provide the build
// functions for single elements that the header declares.
ONVIF_WRITER_ROW(LocationEntity, element, write_location_body)
ONVIF_WRITER_ROW(IPAddressFilter, element, write_filter)
ONVIF_WRITER_ROW(UserCredential, element, write_credential)
ONVIF_WRITER_ROW(StorageConfigurationData, element, write_storage_data)
ONVIF_WRITER_ROW(StorageConfiguration, element, write_storage_cfg)

int build_tds_SetRelayOutputSettings_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetRelayOutputSettings_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetRelayOutputSettings", "no relay output given");
    onvif_out_printf(&out, "<tds:SetRelayOutputSettings>");
    onvif_out_elem(&out, "tds:RelayOutputToken", req->token);
    // The delay is sent as a duration in whole seconds, with no carry into minutes: a DelayTime of
    // 90 gives PT90S. The mode and idle state are enumeration names, so they need no escaping.
    onvif_out_printf(&out,
        "<tds:Properties><tt:Mode>%s</tt:Mode><tt:DelayTime>PT%dS</tt:DelayTime>"
        "<tt:IdleState>%s</tt:IdleState></tds:Properties></tds:SetRelayOutputSettings>",
        onvif_RelayModeToString(req->Properties.Mode), req->Properties.DelayTime,
        onvif_RelayIdleStateToString(req->Properties.IdleState));
    return onvif_out_result(&out);
}

int build_tds_SetRelayOutputState_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetRelayOutputState_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    if (req == nullptr)
        return onvif_out_refuse(&out, "SetRelayOutputState", "no request given");
    // The token is caller text and goes through the element writer; the state is an enumeration
    // name and is printed directly.
    onvif_out_printf(&out, "<tds:SetRelayOutputState>");
    onvif_out_elem(&out, "tds:RelayOutputToken", req->RelayOutputToken);
    onvif_out_printf(&out, "<tds:LogicalState>%s</tds:LogicalState></tds:SetRelayOutputState>",
        onvif_RelayLogicalStateToString(req->LogicalState));
    return onvif_out_result(&out);
}

// These rows need no writer of their own: locations and filters already write the operation
// element around the children.
ONVIF_HELPER_BODY_ROW(tds, SetGeoLocation, locations)
ONVIF_HELPER_BODY_ROW(tds, DeleteGeoLocation, locations)
ONVIF_HELPER_BODY_ROW(tds, SetIPAddressFilter, filters)
ONVIF_HELPER_BODY_ROW(tds, AddIPAddressFilter, filters)
ONVIF_HELPER_BODY_ROW(tds, RemoveIPAddressFilter, filters)

int build_tds_SetAccessPolicy_xml(char* buf, int size, ONVIF_DEVICE*, tds_SetAccessPolicy_REQ* req)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    // The request pointer is tested first, so Data is read only when there is a request. An empty
    // Data text is not refused; only a null one is.
    if (req == nullptr || req->Data == nullptr)
        return onvif_out_refuse(&out, "SetAccessPolicy", "no policy file given");
    // Left open so that the content type can still be added as an attribute.
    onvif_out_printf(&out, "<tds:SetAccessPolicy><tds:PolicyFile");
    if (req->contentTypeFlag) {
        onvif_out_printf(&out, " xmlns:xmime=\"%s\"", kXmimeNs);
        onvif_out_attr(&out, "xmime:contentType", req->contentType);
    }
    onvif_out_printf(&out, ">");
    // No encoding takes place in this builder; Data has to arrive in the text form that is to be
    // sent.
    onvif_out_elem(&out, "tt:Data", req->Data);
    onvif_out_printf(&out, "</tds:PolicyFile></tds:SetAccessPolicy>");
    return onvif_out_result(&out);
}

namespace {

// Here the storage data sits directly inside StorageConfiguration, with type on that element. The
// request is passed on as the data record itself.
void w_create_storage(ONVIF_OUT* o, const tds_CreateStorageConfiguration_REQ* r)
{
    onvif_out_printf(o, "<tds:StorageConfiguration");
    onvif_out_attr(o, "type", r->type);
    onvif_out_printf(o, ">");
    write_storage_data(o, r);
    onvif_out_printf(o, "</tds:StorageConfiguration>");
}

// Nested one level deeper than the create request: token goes on StorageConfiguration, while type
// and the children go into the Data element that write_storage_cfg adds.
void w_set_storage(ONVIF_OUT* o, const tds_SetStorageConfiguration_REQ* r)
{
    onvif_out_printf(o, "<tds:StorageConfiguration");
    onvif_out_attr(o, "token", r->token);
    onvif_out_printf(o, ">");
    write_storage_cfg(o, r);
    onvif_out_printf(o, "</tds:StorageConfiguration>");
}

} // namespace

// The writer gives only the children, so this row has to supply the operation element around them.
ONVIF_BODY_ROW(tds, CreateStorageConfiguration, w_create_storage)

int build_tds_GetStorageConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, tds_GetStorageConfiguration_REQ* req)
{
    return onvif_body_text(buf, size, "tds", "GetStorageConfiguration", "Token", req);
}

ONVIF_BODY_ROW(tds, SetStorageConfiguration, w_set_storage)

int build_tds_DeleteStorageConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, tds_DeleteStorageConfiguration_REQ* req)
{
    return onvif_body_text(buf, size, "tds", "DeleteStorageConfiguration", "Token", req);
}
