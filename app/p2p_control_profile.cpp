// Remote stream address to media profile (see p2p_control_profile.h).
#include "app/p2p_control_profile.h"

#include "app/app_settings.h"
#include "app/p2p_registry_hook.h"
#include "app/text_field.h"

#include <QUrl>

namespace {

// "rtsp://p2p://<uuid>/path" becomes "rtsp://<uuid>/path", so the uuid is the host.
QUrl remoteUrl(const QString& address)
{
    QString text = normalizeLiveStreamUrl(address);
    if (text.startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive))
        text.remove(7, 6);
    return QUrl(text, QUrl::StrictMode);
}

} // namespace

QString p2pOnvifDeviceUuid(const ONVIF_DEVICE_EX* device)
{
    if (device == nullptr)
        return QString();
    const QString host = textField(device->onvif_device.binfo.XAddr.host);
    if (host.startsWith(QLatin1String("p2p://")) && host.size() > 6)
        return host.mid(6);
    QString endpoint = textField(device->onvif_device.binfo.EndpointReference);
    if (endpoint.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        endpoint.remove(0, 9);
    return endpoint;
}

ONVIF_PROFILE* matchP2POnvifProfileUri(const ONVIF_DEVICE_EX* device, const QString& address)
{
    if (device == nullptr || !device->is_p2p)
        return nullptr;
    const QUrl wanted = remoteUrl(address);
    const QString path = wanted.path(QUrl::FullyEncoded);
    // The host must be present but is not compared with the device's, so the caller has to pass
    // the right device.
    if (!wanted.isValid() || wanted.host(QUrl::FullyDecoded).isEmpty() || path.isEmpty())
        return nullptr;
    const QString query = wanted.query(QUrl::FullyEncoded);
    ONVIF_PROFILE* pathMatch = nullptr;
    ONVIF_PROFILE* fullMatch = nullptr;
    int pathMatches = 0;
    int fullMatches = 0;
    for (ONVIF_PROFILE* p = device->onvif_device.profiles; p != nullptr; p = p->next) {
        if (p->token[0] == '\0')
            continue;
        const QUrl url = remoteUrl(textField(p->StreamUri));
        if (!url.isValid() || url.host().isEmpty() || url.path(QUrl::FullyEncoded) != path)
            continue;
        pathMatch = p;
        ++pathMatches;
        if (url.query(QUrl::FullyEncoded) == query) {
            fullMatch = p;
            ++fullMatches;
        }
    }
    // A single path and query match wins; otherwise the path must be unique. With profiles
    // "/live?s=1" and "/live?s=2", asking for "/live?s=2" gives the second, while "/live" counts
    // two path matches and no full one and gives null. If only "/live?s=1" existed, "/live" would
    // find it.
    if (fullMatches == 1)
        return fullMatch;
    return pathMatches == 1 ? pathMatch : nullptr;
}

ONVIF_PROFILE* p2pOnvifProfileForUri(const ONVIF_DEVICE_EX* device, const QString& address)
{
    if (device == nullptr || !device->is_p2p)
        return nullptr;
    const std::string uuid = p2pOnvifDeviceUuid(device).toStdString();
    const std::shared_ptr<P2PPeerLink> peer = p2p_get_peer_for_uuid(uuid);
    if (!peer)
        return matchP2POnvifProfileUri(device, address);
    const std::string wanted = address.toStdString();
    std::string token;
    for (const P2PPeerLink::AdvertisedProfile& advertised : peer->advertisedProfiles(uuid)) {
        // The whole address is compared as exact text, without the normalising done by remoteUrl.
        // The same token advertised twice for it is no conflict.
        if (advertised.token.empty() || advertised.uri != wanted)
            continue;
        if (!token.empty() && token != advertised.token)
            return nullptr; // two profiles claim the address
        token = advertised.token;
    }
    // Only a missing token leads to the path comparison. Once the agent has named a token, the
    // result rests on it alone, even when that means null below.
    if (token.empty())
        return matchP2POnvifProfileUri(device, address);
    ONVIF_PROFILE* found = nullptr;
    for (ONVIF_PROFILE* p = device->onvif_device.profiles; p != nullptr; p = p->next) {
        if (token != p->token)
            continue;
        // A token shared by two profiles cannot tell which one to command, so neither is returned.
        if (found != nullptr)
            return nullptr;
        found = p;
    }
    return found;
}
