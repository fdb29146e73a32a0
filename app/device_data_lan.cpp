// The device store's per-device memories: LAN addresses of both families, secure
// live routes and ONVIF host names.
#include "app/device_data.h"

#include "app/app_settings.h"
#include "app/text_field.h"
#include "base/net_addr.h"

#include <QUrl>

#include <cstring>

namespace {

bool sameXAddr(const onvif_XAddr& a, const onvif_XAddr& b)
{
    // Both texts are compared up to the size of their arrays, so a field without a terminator is
    // not read past its end.
    return a.https == b.https && a.port == b.port && strncmp(a.host, b.host, sizeof(a.host)) == 0 &&
        strncmp(a.path, b.path, sizeof(a.path)) == 0;
}

// Host compared without its scope.
QString hostKey(const QString& host)
{
    // The scope is cut for comparison only, so a link-local host with "%eth0" and the same host
    // without it give one key.
    QString key = normalizedCameraHost(host);
    const qsizetype percent = key.indexOf(QLatin1Char('%'));
    if (percent >= 0)
        key.truncate(percent);
    return key;
}

} // namespace

// Overlays the record's current service address on the remembered ones: the family in use now is
// up to date, the other comes from the map. A null or remote device gets empty addresses and
// family 0.
DeviceData::LanAddresses DeviceData::lanAddresses(const ONVIF_DEVICE_EX* device)
{
    LanAddresses addresses;
    if (device == nullptr || device->is_p2p != 0)
        return addresses;
    QMutexLocker lock(&lanMutex);
    addresses = lanAddressMap.value(device);
    const onvif_XAddr& current = device->onvif_device.binfo.XAddr;
    if (is_ipv4_address(current.host))
        addresses.ipv4 = current;
    else if (is_ipv6_address(current.host))
        addresses.ipv6 = current;
    return addresses;
}

bool DeviceData::rememberLanAddress(const ONVIF_DEVICE_EX* device, const onvif_XAddr& address)
{
    if (device == nullptr || device->is_p2p != 0 || address.port <= 0)
        return false;
    const bool ipv4 = is_ipv4_address(address.host) != 0;
    if (!ipv4 && !is_ipv6_address(address.host))
        return false;
    QMutexLocker lock(&lanMutex);
    // Creates the entry on first use, with both slots empty and liveFamily 0, which leaves stream
    // URLs unchanged.
    LanAddresses& entry = lanAddressMap[device];
    onvif_XAddr& slot = ipv4 ? entry.ipv4 : entry.ipv6;
    // An empty slot has port 0 and address.port is above 0 here, so the first address of a family
    // always counts as new. True therefore means that the memory changed.
    if (sameXAddr(slot, address))
        return false;
    slot = address;
    slot.host[sizeof(slot.host) - 1] = '\0';
    slot.path[sizeof(slot.path) - 1] = '\0';
    return true;
}

bool DeviceData::setLanLiveFamily(const ONVIF_DEVICE_EX* device, int family)
{
    if ((family != 0 && family != 4 && family != 6) || device == nullptr || device->is_p2p != 0)
        return false;
    // A family can be chosen only once an address of it is known; 0 needs none, as it turns the
    // rewriting off.
    if (family != 0) {
        // Read before lanMutex is taken below: lanAddresses locks it too, and a plain QMutex is
        // not recursive.
        const LanAddresses known = lanAddresses(device);
        const onvif_XAddr& wanted = family == 4 ? known.ipv4 : known.ipv6;
        if (wanted.host[0] == '\0')
            return false;
    }
    QMutexLocker lock(&lanMutex);
    lanAddressMap[device].liveFamily = family;
    return true;
}

void DeviceData::clearLanAddresses(const ONVIF_DEVICE_EX* device)
{
    QMutexLocker lock(&lanMutex);
    lanAddressMap.remove(device);
}

// Moves a stream URL to the chosen family. An empty result means that no usable URL of that family
// can be given, while family 0 returns the URL untouched.
QString DeviceData::lanLiveUrl(const QString& url, const LanAddresses& addresses)
{
    if (addresses.liveFamily == 0)
        return url;
    QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return QString();
    const bool wantIpv6 = addresses.liveFamily == 6;
    const onvif_XAddr& preferred = wantIpv6 ? addresses.ipv6 : addresses.ipv4;
    const onvif_XAddr& other = wantIpv6 ? addresses.ipv4 : addresses.ipv6;
    const QString urlHost = parsed.host(QUrl::FullyDecoded);
    if (urlHost.isEmpty() || preferred.host[0] == '\0')
        return QString();

    const QString urlKey = hostKey(urlHost);
    const bool otherMatches = other.host[0] != '\0' && hostKey(textField(other.host)) == urlKey;
    // The URL names this device by either family. With liveFamily 6 and the remembered IPv4 host
    // in the URL, only the host becomes the IPv6 one; port, path and query stay.
    if (urlKey == hostKey(textField(preferred.host)) || otherMatches) {
        parsed.setHost(textField(preferred.host), QUrl::DecodedMode);
        return parsed.isValid() ? parsed.toString(QUrl::FullyEncoded) : QString();
    }
    const QByteArray hostBytes = urlHost.toUtf8();
    // A host that matches neither address passes only as a literal of the wanted family. Host
    // names and literals of the other family give an empty result.
    const bool preferredFamily =
        wantIpv6 ? is_ipv6_address(hostBytes.constData()) != 0 : is_ipv4_address(hostBytes.constData()) != 0;
    return preferredFamily ? parsed.toString(QUrl::FullyEncoded) : QString();
}

QString DeviceData::displayLanAddress(const onvif_XAddr& address)
{
    if (address.host[0] == '\0')
        return QString();
    const QString host = textField(address.host);
    // Brackets keep the colons of an IPv6 host apart from the one before the port.
    if (is_ipv6_address(address.host))
        return QStringLiteral("[%1]:%2").arg(host).arg(address.port);
    return QStringLiteral("%1:%2").arg(host).arg(address.port);
}

void DeviceData::setLiveRoutes(const ONVIF_DEVICE_EX* device, const QHash<QString, QStringList>& byStreamUrl,
    const QHash<QString, QStringList>& byProfileToken)
{
    if (device == nullptr)
        return;
    QMutexLocker lock(&routesMutex);
    // Two empty tables withdraw the device's routes, so lookups no longer find an entry for it.
    if (byStreamUrl.isEmpty() && byProfileToken.isEmpty()) {
        liveRouteMap.remove(device);
        return;
    }
    LiveRoutes routes;
    // Host, port and reference are copied as they are now, so getLiveRoutes can match without
    // touching the record. Routes must be set again after one of them changes.
    routes.host = textField(device->onvif_device.binfo.XAddr.host);
    routes.port = device->onvif_device.binfo.XAddr.port;
    routes.endpointReference = textField(device->onvif_device.binfo.EndpointReference);
    routes.byStreamUrl = byStreamUrl;
    routes.byProfileToken = byProfileToken;
    liveRouteMap.insert(device, routes);
}

QStringList DeviceData::getLiveRoutes(const QString& host, int port, const QString& streamUrl,
    const QString& profileToken, const QString& endpointReference)
{
    QMutexLocker lock(&routesMutex);
    for (auto it = liveRouteMap.cbegin(); it != liveRouteMap.cend(); ++it) {
        const LiveRoutes& routes = it.value();
        if (routes.port != port || routes.host != host)
            continue;
        // Tells apart devices that share host and port; an empty reference accepts the first
        // match.
        if (!endpointReference.isEmpty() && routes.endpointReference != endpointReference)
            continue;
        // A given token decides alone: when it has no routes the result is empty, and streamUrl is
        // not tried.
        if (!profileToken.isEmpty())
            return routes.byProfileToken.value(profileToken);
        return routes.byStreamUrl.value(streamUrl);
    }
    return QStringList();
}

bool DeviceData::beginOnvifHostnameLookup(const ONVIF_DEVICE_EX* device)
{
    QMutexLocker lock(&hostnameMutex);
    if (device == nullptr || hostnameMap.contains(device))
        return false;
    // The placeholder entry claims the lookup under the mutex, so of several callers only the
    // first gets true until the entry is removed.
    hostnameMap.insert(device, QString(QLatin1String("")));
    return true;
}

void DeviceData::setOnvifHostname(const ONVIF_DEVICE_EX* device, const QString& name)
{
    QMutexLocker lock(&hostnameMutex);
    auto it = hostnameMap.find(device);
    // Only a claimed device takes a name. A result that arrives after the entry was removed is
    // dropped and does not bring it back.
    if (it != hostnameMap.end())
        it.value() = name;
}

QString DeviceData::onvifHostname(const ONVIF_DEVICE_EX* device)
{
    QMutexLocker lock(&hostnameMutex);
    return hostnameMap.value(device);
}
