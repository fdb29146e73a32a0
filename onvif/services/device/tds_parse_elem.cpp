// Element parsers of the device service's types.
#include "onvif/services/device/tds_parse_elem.h"

#include "base/net_addr.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace {

// Turns elements of device service replies into plain records, with the parsers of larger types
// handing child elements down to those of smaller ones: a network interface reaches its addresses
// and Dot11 entries this way. The VX_ macros convert single values, and flag fields record which
// optional parts came. Repeated elements go into fixed arrays, where entries beyond the capacity
// are not stored. Several counters and many fields are written only when their element is present,
// so the caller has to zero the record first.
#define VX_CHILD_ENUM_FLAG(node, name, field, Type, flag)                                          \
    VX_READ_TEXT(onvif_child_text, node, name, (field) = onvif_StringTo##Type(t_); (flag) = 1)
// atof gives 0 for text that is not a number and the flag is set all the same, so the flag means
// that the attribute had text, not that it was numeric.
#define VX_ATTR_FLOAT_FLAG(node, name, field, flag)                                                \
    VX_READ_TEXT(xml_attr_get, node, name, (field) = atof(t_); (flag) = 1)
// Value and flag are kept apart so that an explicit false (0 with flag 1) differs from a missing
// attribute (0 with flag 0).
#define VX_ATTR_BOOL_FLAG(node, name, field, flag)                                                 \
    VX_READ_TEXT(xml_attr_get, node, name, (field) = uint8_t(parse_Bool(t_)); (flag) = 1)
// A boolean child as a bit: set for true, cleared for false, kept when absent.
#define VX_CHILD_BIT(node, name, bit) VX_READ_TEXT(onvif_child_text, node, name, (bit) = parse_Bool(t_) ? 1 : 0)

// Manual then FromDHCP entries into one counted array of 4.
template <class Addr, class Parse> void address_walks(XMLN* config, uint32_t* count, Addr* out, Parse parse)
{
    *count = 0;
    // Manual comes first, so static addresses get slots before leased ones. With 3 Manual and 2
    // FromDHCP entries the count ends at 4 and the second leased address is dropped. The array
    // does not record which tag an entry came from.
    for (const char* tag : {"Manual", "FromDHCP"}) {
        VX_FOR_RUN(node, config, tag)
        {
            // The break ends only the current tag's run; if Manual has already filled the array,
            // the FromDHCP run stops here at its first entry.
            if (*count >= 4)
                break;
            // The slot is counted whatever parse returns, so an entry without an Address still
            // takes one of the 4.
            parse(node, &out[(*count)++]);
        }
    }
}

} // namespace

// Returns 1 even when neither child came, so which form of the secret was sent can be learned only
// from KeyFlag and PassphraseFlag.
int parse_Dot11PSKSet(XMLN* node, onvif_Dot11PSKSet* psk)
{
    VX_CHILD_TEXT_FLAG(node, "Key", psk->Key, psk->KeyFlag);
    VX_CHILD_TEXT_FLAG(node, "Passphrase", psk->Passphrase, psk->PassphraseFlag);
    return 1;
}

int parse_Dot11SecurityConfiguration(XMLN* node, onvif_Dot11SecurityConfiguration* sec)
{
    VX_CHILD_ENUM(node, "Mode", sec->Mode, Dot11SecurityMode);
    // AlgorithmFlag says that the element had text; it does not tell whether the conversion knew
    // the name.
    VX_CHILD_ENUM_FLAG(node, "Algorithm", sec->Algorithm, Dot11Cipher, sec->AlgorithmFlag);
    if (onvif_child_into(node, "PSK", parse_Dot11PSKSet, &sec->PSK))
        sec->PSKFlag = 1;
    VX_CHILD_TEXT_FLAG(node, "Dot1X", sec->Dot1X, sec->Dot1XFlag);
    return 1;
}

int parse_Dot11Configuration(XMLN* node, onvif_Dot11Configuration* dot11)
{
    VX_CHILD_TEXT(node, "SSID", dot11->SSID);
    VX_CHILD_ENUM(node, "Mode", dot11->Mode, Dot11StationMode);
    VX_CHILD_TEXT(node, "Alias", dot11->Alias);
    VX_CHILD_INT(node, "Priority", dot11->Priority);
    // The result is dropped because Security gets no flag here: an entry without the element keeps
    // the zeroed settings and still counts as read.
    onvif_child_into(node, "Security", parse_Dot11SecurityConfiguration, &dot11->Security);
    return 1;
}

int parse_NetworkInterfaceInfo(XMLN* node, onvif_NetworkInterfaceInfo* info)
{
    VX_CHILD_TEXT_FLAG(node, "Name", info->Name, info->NameFlag);
    VX_CHILD_TEXT(node, "HwAddress", info->HwAddress);
    VX_CHILD_INT_FLAG(node, "MTU", info->MTU, info->MTUFlag);
    return 1;
}

int parse_IPv4Address(XMLN* node, onvif_PrefixedIPv4Address* address)
{
    VX_CHILD_TEXT(node, "Address", address->Address);
    VX_CHILD_INT(node, "PrefixLength", address->PrefixLength);
    return 1;
}

int parse_IPv4NetworkInterface(XMLN* node, onvif_IPv4NetworkInterface* ipv4)
{
    VX_CHILD_BOOL(node, "Enabled", ipv4->Enabled);
    XMLN* config = xml_node_soap_get(node, "Config");
    // Config is optional. Without it the function still succeeds with Enabled read, and
    // ManualCount, which address_walks would have reset, keeps the caller's zero.
    if (config == nullptr)
        return 1;
    address_walks(config, &ipv4->ManualCount, ipv4->Manual, parse_IPv4Address);
    if (onvif_child_into(config, "LinkLocal", parse_IPv4Address, &ipv4->LinkLocal))
        ipv4->LinkLocalFlag = 1;
    // Read from config, not node: DHCP is a child of Config, while Enabled sits beside it.
    VX_CHILD_BOOL(config, "DHCP", ipv4->DHCP);
    return 1;
}

int parse_IPv6Address(XMLN* node, onvif_PrefixedIPv6Address* address)
{
    VX_CHILD_TEXT(node, "Address", address->Address);
    VX_CHILD_INT(node, "PrefixLength", address->PrefixLength);
    return 1;
}

int parse_IPv6NetworkInterface(XMLN* node, onvif_IPv6NetworkInterface* ipv6)
{
    VX_CHILD_BOOL(node, "Enabled", ipv6->Enabled);
    XMLN* config = xml_node_soap_get(node, "Config");
    if (config == nullptr)
        return 1;
    VX_CHILD_BOOL(config, "AcceptRouterAdvert", ipv6->AcceptRouterAdvert);
    // DHCP is a mode name converted to an enum here, whereas the IPv4 block reads a boolean.
    VX_CHILD_ENUM(config, "DHCP", ipv6->DHCP, IPv6DHCPConfiguration);
    address_walks(config, &ipv6->ManualCount, ipv6->Manual, parse_IPv6Address);
    // IPv6 link-local addresses form a counted array of their own, unlike the single flagged IPv4
    // one, so they do not use up the 4 Manual slots.
    ipv6->LinkLocalCount = 0;
    VX_FOR_RUN(link, config, "LinkLocal")
    {
        if (ipv6->LinkLocalCount >= 4)
            break;
        parse_IPv6Address(link, &ipv6->LinkLocal[ipv6->LinkLocalCount++]);
    }
    return 1;
}

int parse_NetworkInterfaceExtension(XMLN* node, onvif_NetworkInterfaceExtension* ext)
{
    VX_CHILD_INT(node, "InterfaceType", ext->InterfaceType);
    ext->Dot11Count = 0;
    VX_FOR_RUN(dot11, node, "Dot11")
    {
        // Tested before the index is used, so a fifth Dot11 entry ends the loop and Dot11Count
        // stays at 4.
        if (ext->Dot11Count >= 4)
            break;
        parse_Dot11Configuration(dot11, &ext->Dot11[ext->Dot11Count++]);
    }
    return 1;
}

// The result is 1 whatever was found; the flags tell what came. An element with just Enabled and
// IPv4 sets IPv4Flag and leaves InfoFlag, IPv6Flag and ExtensionFlag at the caller's zero.
int parse_NetworkInterface(XMLN* node, onvif_NetworkInterface* netif)
{
    VX_CHILD_BOOL(node, "Enabled", netif->Enabled);
    if (onvif_child_into(node, "Info", parse_NetworkInterfaceInfo, &netif->Info))
        netif->InfoFlag = 1;
    if (onvif_child_into(node, "IPv4", parse_IPv4NetworkInterface, &netif->IPv4))
        netif->IPv4Flag = 1;
    if (onvif_child_into(node, "IPv6", parse_IPv6NetworkInterface, &netif->IPv6))
        netif->IPv6Flag = 1;
    if (onvif_child_into(node, "Extension", parse_NetworkInterfaceExtension, &netif->Extension))
        netif->ExtensionFlag = 1;
    return 1;
}

int parse_User(XMLN* node, onvif_User* user)
{
    VX_CHILD_TEXT(node, "Username", user->Username);
    VX_CHILD_TEXT_FLAG(node, "Password", user->Password, user->PasswordFlag);
    VX_CHILD_ENUM(node, "UserLevel", user->UserLevel, UserLevel);
    return 1;
}

int parse_RemoteUser(XMLN* node, onvif_RemoteUser* user)
{
    VX_CHILD_TEXT(node, "Username", user->Username);
    VX_CHILD_TEXT_FLAG(node, "Password", user->Password, user->PasswordFlag);
    VX_CHILD_BOOL(node, "UseDerivedPassword", user->UseDerivedPassword);
    return 1;
}

// Time is checked before Date. If only Date is missing, the hour, minute and second are already
// stored when 0 is returned, so dt may be half filled and should be used only after a 1.
int parse_Datetime(XMLN* node, onvif_DateTime* dt)
{
    XMLN* time = xml_node_soap_get(node, "Time");
    if (time == nullptr)
        return 0;
    VX_CHILD_INT(time, "Hour", dt->Time.Hour);
    VX_CHILD_INT(time, "Minute", dt->Time.Minute);
    VX_CHILD_INT(time, "Second", dt->Time.Second);
    XMLN* date = xml_node_soap_get(node, "Date");
    if (date == nullptr)
        return 0;
    VX_CHILD_INT(date, "Year", dt->Date.Year);
    VX_CHILD_INT(date, "Month", dt->Date.Month);
    VX_CHILD_INT(date, "Day", dt->Date.Day);
    return 1;
}

int parse_Dot11AvailableNetworks(XMLN* node, onvif_Dot11AvailableNetworks* net)
{
    VX_CHILD_TEXT(node, "SSID", net->SSID);
    VX_CHILD_TEXT_FLAG(node, "BSSID", net->BSSID, net->BSSIDFlag);
    // The element name is matched exactly as spelled here, so a change of spelling changes what is
    // read from the reply.
    VX_FOR_RUN(s, node, "AuthAndMangementSuite")
    {
        // The counter is not reset first, unlike in address_walks, so a record that is not zeroed
        // would be appended to. An entry without text ends the run, and suites after it are not
        // read.
        if (s->data == nullptr || net->sizeAuthAndMangementSuite >= 4)
            break;
        net->AuthAndMangementSuite[net->sizeAuthAndMangementSuite++] =
            onvif_StringToDot11AuthAndMangementSuite(s->data);
    }
    // Pair and group ciphers have separate counters: five PairCipher entries keep the first 4 and
    // leave all 4 GroupCipher slots free.
    VX_FOR_RUN(c, node, "PairCipher")
    {
        if (c->data == nullptr || net->sizePairCipher >= 4)
            break;
        net->PairCipher[net->sizePairCipher++] = onvif_StringToDot11Cipher(c->data);
    }
    VX_FOR_RUN(c, node, "GroupCipher")
    {
        if (c->data == nullptr || net->sizeGroupCipher >= 4)
            break;
        net->GroupCipher[net->sizeGroupCipher++] = onvif_StringToDot11Cipher(c->data);
    }
    VX_CHILD_ENUM_FLAG(node, "SignalStrength", net->SignalStrength, Dot11SignalStrength, net->SignalStrengthFlag);
    return 1;
}

// Nothing here records absence, so a capability missing from the reply looks the same as one sent
// as false.
int parse_Dot11Capabilities(XMLN* node, onvif_Dot11Capabilities* caps)
{
    VX_CHILD_BIT(node, "TKIP", caps->TKIP);
    VX_CHILD_BIT(node, "ScanAvailableNetworks", caps->ScanAvailableNetworks);
    VX_CHILD_BIT(node, "MultipleConfiguration", caps->MultipleConfiguration);
    VX_CHILD_BIT(node, "AdHocStationMode", caps->AdHocStationMode);
    VX_CHILD_BIT(node, "WEP", caps->WEP);
    return 1;
}

int parse_Dot11Status(XMLN* node, onvif_Dot11Status* status)
{
    VX_CHILD_TEXT(node, "SSID", status->SSID);
    VX_CHILD_TEXT_FLAG(node, "BSSID", status->BSSID, status->BSSIDFlag);
    // A status carries one cipher of each kind, hence a flagged value where
    // parse_Dot11AvailableNetworks collects up to 4.
    VX_CHILD_ENUM_FLAG(node, "PairCipher", status->PairCipher, Dot11Cipher, status->PairCipherFlag);
    VX_CHILD_ENUM_FLAG(node, "GroupCipher", status->GroupCipher, Dot11Cipher, status->GroupCipherFlag);
    VX_CHILD_ENUM_FLAG(node, "SignalStrength", status->SignalStrength, Dot11SignalStrength,
        status->SignalStrengthFlag);
    VX_CHILD_TEXT(node, "ActiveConfigAlias", status->ActiveConfigAlias);
    return 1;
}

// The coordinates are attributes of the element, not children. The flags matter because 0 is a
// valid coordinate: a lon of 0 gives lon 0 with lonFlag 1, while a missing lon leaves both at 0.
int parse_GeoLocation(XMLN* node, onvif_GeoLocation* geo)
{
    VX_ATTR_FLOAT_FLAG(node, "lon", geo->lon, geo->lonFlag);
    VX_ATTR_FLOAT_FLAG(node, "lat", geo->lat, geo->latFlag);
    VX_ATTR_FLOAT_FLAG(node, "elevation", geo->elevation, geo->elevationFlag);
    return 1;
}

int parse_GeoOrientation(XMLN* node, onvif_GeoOrientation* geo)
{
    VX_ATTR_FLOAT_FLAG(node, "roll", geo->roll, geo->rollFlag);
    VX_ATTR_FLOAT_FLAG(node, "pitch", geo->pitch, geo->pitchFlag);
    VX_ATTR_FLOAT_FLAG(node, "yaw", geo->yaw, geo->yawFlag);
    return 1;
}

int parse_LocalLocation(XMLN* node, onvif_LocalLocation* loc)
{
    VX_ATTR_FLOAT_FLAG(node, "x", loc->x, loc->xFlag);
    VX_ATTR_FLOAT_FLAG(node, "y", loc->y, loc->yFlag);
    VX_ATTR_FLOAT_FLAG(node, "z", loc->z, loc->zFlag);
    return 1;
}

int parse_LocalOrientation(XMLN* node, onvif_LocalOrientation* loc)
{
    VX_ATTR_FLOAT_FLAG(node, "pan", loc->pan, loc->panFlag);
    VX_ATTR_FLOAT_FLAG(node, "tilt", loc->tilt, loc->tiltFlag);
    VX_ATTR_FLOAT_FLAG(node, "roll", loc->roll, loc->rollFlag);
    return 1;
}

// Draws on two sources: positions and orientations are child elements handed to the four parsers
// above, while Entity, Token, Fixed, GeoSource and AutoGeo are attributes of the element itself. A
// new field has to use the macro family that fits its kind.
int parse_LocationEntity(XMLN* node, onvif_LocationEntity* loc)
{
    if (onvif_child_into(node, "GeoLocation", parse_GeoLocation, &loc->GeoLocation))
        loc->GeoLocationFlag = 1;
    if (onvif_child_into(node, "GeoOrientation", parse_GeoOrientation, &loc->GeoOrientation))
        loc->GeoOrientationFlag = 1;
    if (onvif_child_into(node, "LocalLocation", parse_LocalLocation, &loc->LocalLocation))
        loc->LocalLocationFlag = 1;
    if (onvif_child_into(node, "LocalOrientation", parse_LocalOrientation, &loc->LocalOrientation))
        loc->LocalOrientationFlag = 1;
    VX_ATTR_TEXT_FLAG(node, "Entity", loc->Entity, loc->EntityFlag);
    VX_ATTR_TEXT_FLAG(node, "Token", loc->Token, loc->TokenFlag);
    VX_ATTR_BOOL_FLAG(node, "Fixed", loc->Fixed, loc->FixedFlag);
    VX_ATTR_TEXT_FLAG(node, "GeoSource", loc->GeoSource, loc->GeoSourceFlag);
    VX_ATTR_BOOL_FLAG(node, "AutoGeo", loc->AutoGeo, loc->AutoGeoFlag);
    return 1;
}

int parse_PrefixedIPAddress(XMLN* node, onvif_PrefixedIPAddress* address)
{
    VX_CHILD_TEXT(node, "Address", address->Address);
    VX_CHILD_INT(node, "PrefixLength", address->PrefixLength);
    return 1;
}

int parse_IPAddressFilter(XMLN* node, onvif_IPAddressFilter* filter)
{
    VX_CHILD_ENUM(node, "Type", filter->Type, IPAddressFilterType);
    // n only bounds the loops and is not stored, so a reader has to recognise unused slots by the
    // empty Address of the zeroed record.
    int n = 0;
    VX_FOR_RUN(entry, node, "IPv4Address")
    {
        if (n >= 20)
            break;
        parse_PrefixedIPAddress(entry, &filter->IPv4Address[n++]);
    }
    // Restarted because the IPv6 entries have their own array of 20, filled from slot 0.
    n = 0;
    VX_FOR_RUN(entry, node, "IPv6Address")
    {
        if (n >= 20)
            break;
        parse_PrefixedIPAddress(entry, &filter->IPv6Address[n++]);
    }
    return 1;
}

int parse_UserCredential(XMLN* node, onvif_UserCredential* user)
{
    // The child is UserName here but Username in parse_User and parse_RemoteUser; each spelling
    // belongs to its own element.
    VX_CHILD_TEXT(node, "UserName", user->UserName);
    VX_CHILD_TEXT_FLAG(node, "Password", user->Password, user->PasswordFlag);
    return 1;
}

int parse_StorageConfigurationData(XMLN* node, onvif_StorageConfigurationData* data)
{
    VX_CHILD_TEXT_FLAG(node, "LocalPath", data->LocalPath, data->LocalPathFlag);
    VX_CHILD_TEXT_FLAG(node, "StorageUri", data->StorageUri, data->StorageUriFlag);
    if (onvif_child_into(node, "User", parse_UserCredential, &data->User))
        data->UserFlag = 1;
    // type and Region are attributes and get no flag, so an absent one shows only as the empty
    // text of the zeroed record.
    VX_ATTR_TEXT(node, "type", data->type);
    VX_ATTR_TEXT(node, "Region", data->Region);
    VX_CHILD_TEXT_FLAG(node, "CertPathValidationPolicyID", data->CertPathValidationPolicyID,
        data->CertPathValidationPolicyIDFlag);
    return 1;
}

int parse_StorageConfiguration(XMLN* node, onvif_StorageConfiguration* cfg)
{
    VX_ATTR_TEXT(node, "token", cfg->token);
    // A configuration without Data still returns 1, with its token read and Data left zeroed.
    onvif_child_into(node, "Data", parse_StorageConfigurationData, &cfg->Data);
    return 1;
}

int parse_RelayOutputSettings(XMLN* node, onvif_RelayOutputSettings* settings)
{
    VX_CHILD_ENUM(node, "Mode", settings->Mode, RelayMode);
    // DelayTime is an XML Schema duration such as PT5S, not a plain number, so it goes through
    // parse_XSDDuration instead of an integer macro.
    const char* t = onvif_child_text(node, "DelayTime");
    if (t != nullptr)
        parse_XSDDuration(t, &settings->DelayTime);
    VX_CHILD_ENUM(node, "IdleState", settings->IdleState, RelayIdleState);
    return 1;
}

int parse_BinaryData(XMLN* node, onvif_BinaryData* data)
{
    const char* t = onvif_child_text(node, "Data");
    if (t != nullptr) {
        // The copy replaces the pointer without freeing an earlier one, so data must not already
        // own a text.
        data->Data = strdup(t);
        // Size is the length of the text as received, without the terminator and with nothing
        // decoded: a text of 8 characters gives 8.
        data->Size = data->Data != nullptr ? int32_t(strlen(data->Data)) : 0;
    }
    VX_ATTR_TEXT_FLAG(node, "contentType", data->contentType, data->contentTypeFlag);
    return 1;
}

int parse_NetworkZeroConfiguration(XMLN* node, onvif_NetworkZeroConfiguration* zc)
{
    VX_CHILD_TEXT(node, "InterfaceToken", zc->InterfaceToken);
    VX_CHILD_BOOL(node, "Enabled", zc->Enabled);
    zc->AddressCount = 0;
    VX_FOR_RUN(a, node, "Addresses")
    {
        // An entry without text ends the run; a fifth one stops before the index would leave the
        // array of 4.
        if (a->data == nullptr || zc->AddressCount >= 4)
            break;
        onvif_copy_text(zc->Addresses[zc->AddressCount++], 32, a->data);
    }
    return 1;
}

int parse_Scope(XMLN* node, onvif_Scope* scope)
{
    VX_CHILD_ENUM(node, "ScopeDef", scope->ScopeDef, ScopeDefinition);
    VX_CHILD_TEXT(node, "ScopeItem", scope->ScopeItem);
    return 1;
}

int parse_NetworkProtocol(XMLN* node, onvif_NetworkProtocol* protocols)
{
    // Name, state and ports are gathered in locals first, because the fields to fill are known
    // only once the name has been compared.
    char name[32] = "";
    VX_CHILD_TEXT(node, "Name", name);
    uint8_t enabled = 0;
    VX_CHILD_BOOL(node, "Enabled", enabled);
    int32_t ports[4] = {0, 0, 0, 0};
    int n = 0;
    VX_FOR_RUN(p, node, "Port")
    {
        if (p->data == nullptr)
            break;
        // Ports after the fourth are walked over but not stored. Unused places stay 0, so ports 80
        // and 8080 give 80, 8080, 0, 0.
        if (n < 4)
            ports[n++] = atoi(p->data);
    }
    uint8_t* flag;
    uint8_t* on;
    int32_t* dst;
    // Case is ignored, so http and HTTP select the same fields.
    if (strcasecmp(name, "HTTP") == 0) {
        flag = &protocols->HTTPFlag, on = &protocols->HTTPEnabled, dst = protocols->HTTPPort;
    } else if (strcasecmp(name, "HTTPS") == 0) {
        flag = &protocols->HTTPSFlag, on = &protocols->HTTPSEnabled, dst = protocols->HTTPSPort;
    } else if (strcasecmp(name, "RTSP") == 0) {
        flag = &protocols->RTSPFlag, on = &protocols->RTSPEnabled, dst = protocols->RTSPPort;
    } else {
        return 1;
    }
    *flag = 1;
    *on = enabled;
    // All four ports are copied, zeros included, so a second element for the same protocol
    // replaces the first: 80, 8080 followed by a lone 8000 leaves 8000, 0, 0, 0. Each destination
    // must hold four int32_t.
    memcpy(dst, ports, sizeof(ports));
    return 1;
}

int parse_NetworkGateway(XMLN* node, onvif_NetworkGateway* gateway)
{
    int n = 0;
    VX_FOR_RUN(a, node, "IPv4Address")
    {
        if (a->data == nullptr)
            break;
        // Checked before the slot limit, so a malformed third entry also makes the result 0,
        // though it would not have been stored. Gateways copied earlier stay in the record.
        if (!is_ipv4_address(a->data))
            return 0;
        if (n < 2)
            onvif_copy_text(gateway->IPv4Address[n++], 32, a->data);
    }
    n = 0;
    VX_FOR_RUN(a, node, "IPv6Address")
    {
        // A malformed IPv6 entry only ends the run: the ones before it are kept and the result is
        // still 1.
        if (a->data == nullptr || !is_ipv6_address(a->data))
            break;
        // The width is 64 here against 32 for IPv4, as IPv6 text can be up to 45 characters long.
        if (n < 2)
            onvif_copy_text(gateway->IPv6Address[n++], 64, a->data);
    }
    return 1;
}
