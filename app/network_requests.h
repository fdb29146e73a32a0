// What the network settings dialog sends for what the operator typed: one
// decision per tab, made against what the camera reported when the tab was read.
// Pure functions, no widget: each returns the request to send, or nothing when
// the camera already holds the typed state.
#pragma once

#include "onvif/model/onvif_device_types.h"
#include "onvif/services/device/tds_req.h"
#include "onvif/services/device/tds_res.h"

#include <QString>

#include <optional>

namespace NetworkRequests {

// Tab 0 as typed: the address and mask texts, the selected entries (-1: none),
// the DHCP and Enable check boxes.
struct InterfaceForm {
    QString ipv4;
    QString mask4;
    QString ipv6;
    QString mask6;
    int ipv4Index = -1;
    int ipv6Index = -1;
    bool dhcp = false;
    bool enabled = true;
};

// The first refused input of tab 0, in the order the dialog checks them.
enum class InterfaceInput { Ok, NothingTyped, IPv4Address, IPv4Mask, IPv6Address, IPv6Mask };
InterfaceInput checkInterface(const InterfaceForm& form);

// The SetNetworkInterfaces request for the interface as read, or nothing when it
// would not change it. Either family's typed entry counts; a typed address of a
// family with no entry becomes a new manual entry.
std::optional<onvif_NetworkInterface> interfaceRequest(const onvif_NetworkInterface& read, const InterfaceForm& form);

// Whether the interface holds host among its addresses (IPv4 or IPv6, manual or
// link-local).
bool holdsHost(const onvif_NetworkInterface& interface, const QString& host);
// Whether request changes, for the interface as read, an address, the DHCP state
// or an Enable flag: what can take the camera away from its address.
bool changesReach(const onvif_NetworkInterface& read, const onvif_NetworkInterface& request);
// The static address request gives the camera in place of host: the entry that
// held host, as sent; empty with DHCP or when host stays.
QString movedAddress(const onvif_NetworkInterface& read, const onvif_NetworkInterface& request, const QString& host);

// Gateways: false for a typed text that is no address of its family.
enum class GatewayInput { Ok, IPv4, IPv6 };
GatewayInput checkGateway(const QString& ipv4, const QString& ipv6);
std::optional<onvif_NetworkGateway> gatewayRequest(const onvif_NetworkGateway& read, const QString& ipv4,
    const QString& ipv6);

// Host name: a Name to set, or the switch to the DHCP name.
struct HostnameRequest {
    bool fromDHCP = false;
    QString name;
};
std::optional<HostnameRequest> hostnameRequest(const tds_GetHostname_RES& read, bool fromDHCP, const QString& name);

// DNS: the first server must be an address, the second may be empty.
enum class DnsInput { Ok, Server1, Server2 };
DnsInput checkDns(bool fromDHCP, const QString& server1, const QString& server2);
std::optional<tds_SetDNS_REQ> dnsRequest(const tds_GetDNS_RES& read, bool fromDHCP, const QString& domain1,
    const QString& domain2, const QString& server1, const QString& server2);

std::optional<tds_SetNTP_REQ> ntpRequest(const tds_GetNTP_RES& read, bool fromDHCP, const QString& server1,
    const QString& server2);

// The decimal text of an edit, 0 when it is no number or does not fit an int.
int decimalOrZero(const QString& text);

std::optional<tds_SetDynamicDNS_REQ> dynamicDnsRequest(const tds_GetDynamicDNS_RES& read, int type,
    const QString& name, const QString& ttl);

// Protocols: per HTTP, HTTPS, RTSP the combo index (0 enabled) and the port text.
struct ProtocolForm {
    int index[3] = {0, 0, 0};
    QString port[3];
};
std::optional<onvif_NetworkProtocol> protocolsRequest(const onvif_NetworkProtocol& read, const ProtocolForm& form);

std::optional<onvif_NetworkZeroConfiguration> zeroConfigurationRequest(const onvif_NetworkZeroConfiguration& read,
    bool enabled);
std::optional<onvif_DiscoveryMode> discoveryModeRequest(int read, int mode);

} // namespace NetworkRequests
