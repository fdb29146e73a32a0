// Stream address fitting and secure live route discovery of a device read.
#include "app/device_read_routes.h"

#include "base/net_addr.h"
#include "base/net_if.h"
#include "base/url_util.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"
#include "app/replay_address.h"

#include <QSet>
#include <QUrl>

#include <cstdio>
#include <cstring>

// Fits stream addresses to the host the device was reached at, and asks each profile for rtsps and
// https tunnel routes. streamUriCheck rewrites the addresses in place and should run first,
// because discoverSecureLiveRoutes keys one of its two maps by them. Answers pass through addRoute
// before they are kept, and a connection or login failure ends the asking for the remaining
// profiles. The test for a local host is passed in as a function; the one made here relies on
// is_local_ip_net.
IsLocalHost systemIsLocalHost()
{
    return [](const char* host) { return is_local_ip_net(host) != 0; };
}

namespace {

const char* serviceHost(const ONVIF_DEVICE_EX* device)
{
    return device->onvif_device.binfo.XAddr.host;
}

void storeUri(char* uri, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 299 bytes plus the terminator fill 300, while
    // 300 bytes are refused and the old address stays. Every field passed in must therefore hold
    // at least 300 bytes.
    if (bytes.isEmpty() || bytes.size() >= 300)
        return;
    memcpy(uri, bytes.constData(), bytes.size() + 1);
}

// The address rebuilt on the device host, user information, port and path kept;
// one too long for the field is refused by storeUri, never cut.
QString onDeviceHost(const char* address, const char* host)
{
    return ReplayAddress::onHost(address, host);
}

template <typename Visit> void forEachStreamUri(ONVIF_DEVICE_EX* device, Visit visit)
{
    // The visitor receives the field itself, not a copy, and may overwrite it.
    for (ONVIF_PROFILE* p = device->onvif_device.profiles; p; p = p->next)
        visit(p->StreamUri);
    for (_MediaProfileList* p = device->onvif_device.MediaProfiles; p; p = p->next)
        visit(p->MediaProfile.StreamUri);
}

// A secure answer, checked and rendered the one way routes are kept.
void addRoute(QStringList& routes, const QString& answer, const QString& scheme, const ONVIF_DEVICE_EX* device,
    const IsLocalHost& isLocal)
{
    const char* host = serviceHost(device);
    const bool ipv6 = is_ipv6_address(host) != 0;
    const QString text = ipv6 ? scopedIpv6StreamUrl(answer, host) : normalizeLiveStreamUrl(answer);
    QUrl url(text, QUrl::TolerantMode);
    // The scheme must match what was asked for, so a plain rtsp answer to an rtsps request is
    // dropped and not kept as a secure route.
    if (!url.isValid() || url.host().isEmpty() || url.scheme().compare(scheme, Qt::CaseInsensitive) != 0)
        return;
    // Only the host is replaced: an answer naming host "inner", port 322 and path /a, from a
    // device reached as "outer", becomes "outer" with the same port and path. IPv6 answers were
    // already given the host above.
    if (!ipv6 && !isLocal(host))
        url.setHost(QString::fromUtf8(host));
    // Credentials are stripped before the duplicate test, so answers differing only in them count
    // as one route and none reach the maps.
    url.setUserInfo(QString());
    const QString rendered = url.toString(QUrl::FullyEncoded);
    if (!routes.contains(rendered))
        routes.append(rendered);
}

enum class Probe { Answered, GoOn, Stop };

Probe judgeProbe(const ONVIF_DEVICE* device, bool ok)
{
    if (ok)
        return Probe::Answered;
    // A lost connection or failed login would meet the next request too, hence Stop. Other errors
    // may concern just this protocol or profile, hence GoOn.
    return device->errCode == ONVIF_ERR_CONNECT || device->authFailed ? Probe::Stop : Probe::GoOn;
}

Probe askMedia2(ONVIF_DEVICE* device, const char* token, const char* protocol, QString* answer)
{
    tr2_GetStreamUri_REQ req;
    memset(&req, 0, sizeof(req));
    snprintf(req.Protocol, sizeof(req.Protocol), "%s", protocol);
    snprintf(req.ProfileToken, sizeof(req.ProfileToken), "%s", token);
    tr2_GetStreamUri_RES res;
    memset(&res, 0, sizeof(res));
    // judgeProbe reads this flag afterwards; a 1 left from an earlier request would turn an
    // ordinary error into Stop.
    device->authFailed = 0;
    const bool ok = onvif_tr2_GetStreamUri(device, &req, &res) != 0;
    if (ok)
        *answer = QString::fromUtf8(res.Uri);
    return judgeProbe(device, ok);
}

Probe askMediaTunnel(ONVIF_DEVICE* device, const char* token, QString* answer)
{
    trt_GetStreamUri_REQ req;
    memset(&req, 0, sizeof(req));
    snprintf(req.ProfileToken, sizeof(req.ProfileToken), "%s", token);
    req.StreamSetup.Stream = StreamType_RTP_Unicast;
    // Without Media2, the tunnel is requested as HTTP transport; the caller still accepts only an
    // https answer.
    req.StreamSetup.Protocol = TransportProtocol_HTTP;
    trt_GetStreamUri_RES res;
    memset(&res, 0, sizeof(res));
    device->authFailed = 0;
    const bool ok = onvif_trt_GetStreamUri(device, &req, &res) != 0;
    if (ok)
        *answer = QString::fromUtf8(res.MediaUri.Uri);
    return judgeProbe(device, ok);
}

} // namespace

void streamUriCheck(ONVIF_DEVICE_EX* device, const IsLocalHost& isLocal)
{
    const char* host = serviceHost(device);
    if (device->is_p2p == 0 && is_ipv6_address(host)) {
        forEachStreamUri(device, [&](char* uri) {
            // Empty addresses stay empty, which lets discovery fill them with a secure route.
            if (uri[0] != '\0')
                storeUri(uri, scopedIpv6StreamUrl(QString::fromUtf8(uri), host));
        });
        return;
    }
    if (isLocal(host))
        return;
    forEachStreamUri(device, [&](char* uri) {
        if (uri[0] != '\0')
            storeUri(uri, onDeviceHost(uri, host));
    });
}

LiveRouteMaps discoverSecureLiveRoutes(ONVIF_DEVICE_EX* device, bool media2, LiveTransportMode mode,
    bool srtpRequired, const IsLocalHost& isLocal)
{
    LiveRouteMaps maps;
    if (device->is_p2p != 0)
        return maps;
    maps.keep = true;
    if (mode == LiveTransportHttpTunnel || mode == LiveTransportRtsp)
        return LiveRouteMaps {}; // routes forgotten
    ONVIF_DEVICE* onvif = &device->onvif_device;
    // RtspsOnly asks for rtsps alone and HttpsTunnelOnly for the tunnel alone. Automatic tries the
    // tunnel, plus rtsps if SRTP is required or the device announces it. Without media2, RtspsOnly
    // asks nothing.
    const bool trySecure = media2 && mode != LiveTransportHttpsTunnelOnly &&
                           (mode == LiveTransportRtspsOnly || srtpRequired ||
                               onvif->Capabilities.Media2.StreamingCapabilities.SecureRTSPStreaming);
    const bool tryTunnel = mode != LiveTransportRtspsOnly;
    // Probes overwrite the error state, and a device lacking a secure route is no failed read, so
    // the earlier values return after the loop.
    const int savedError = onvif->errCode;
    const uint8_t savedAuth = onvif->authFailed;
    bool going = true;
    QSet<QString> seen;
    for (ONVIF_PROFILE* p = onvif->profiles; p; p = p->next) {
        QStringList routes;
        QString answer;
        // rtsps is asked before the tunnel, so it comes first in routes when both answer. After a
        // Stop the loop still runs, without requests, to record the remaining addresses.
        if (trySecure && going) {
            const Probe probe = askMedia2(onvif, p->token, "RtspsUnicast", &answer);
            if (probe == Probe::Answered)
                addRoute(routes, answer, "rtsps", device, isLocal);
            going = probe != Probe::Stop;
        }
        if (tryTunnel && going) {
            const Probe probe =
                media2 ? askMedia2(onvif, p->token, "RtspOverHttp", &answer) : askMediaTunnel(onvif, p->token, &answer);
            if (probe == Probe::Answered)
                addRoute(routes, answer, "https", device, isLocal);
            going = probe != Probe::Stop;
        }
        if (!routes.isEmpty()) {
            // Done before the key is built below, so a profile without an address is also found by
            // its first secure route.
            if (p->StreamUri[0] == '\0')
                storeUri(p->StreamUri, routes.first());
            if (p->token[0] != '\0')
                maps.byProfileToken.insert(QString::fromUtf8(p->token), routes);
        }
        if (p->StreamUri[0] != '\0') {
            const QString key = normalizeLiveStreamUrl(QString::fromUtf8(p->StreamUri));
            // With three profiles on one address, the first inserts, the second removes, and the
            // third still finds the key in seen and cannot insert again. Lookup by token is
            // unaffected.
            if (seen.contains(key))
                maps.byStreamUrl.remove(key); // shared by two profiles: maps to nothing
            else if (!routes.isEmpty())
                maps.byStreamUrl.insert(key, routes);
            // Recorded even without routes, so a later profile sharing the address cannot claim
            // it.
            seen.insert(key);
        }
    }
    onvif->errCode = savedError;
    onvif->authFailed = savedAuth;
    return maps;
}
