// Candidate addresses by transport mode, and the protection texts of a link.
#include "app/live_transport.h"

#include "app/device_data.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

QString schemeOf(const QString& url)
{
    return QUrl(url).scheme().toLower();
}

// Appends the address (unless shared) and then every route of one scheme.
void addScheme(QStringList* out, const QString& scheme, const QString& address, bool shared,
    const QStringList& routes)
{
    if (!shared && schemeOf(address) == scheme && !out->contains(address))
        out->append(address);
    for (const QString& route : routes) {
        if (schemeOf(route) != scheme || out->contains(route))
            continue;
        if (shared && route == address)
            continue;
        out->append(route);
    }
}

QString tr(const char* text)
{
    return QCoreApplication::translate("VideoWidget", text);
}

bool isTlsTransport(int transport)
{
    return transport == 3 || transport == 4 || transport == 6 || transport == 8;
}

} // namespace

QStringList liveTransportUrls(const QString& address, LiveTransportMode mode, bool shared, const QStringList& routes)
{
    QStringList out;
    const QString scheme = schemeOf(address);
    switch (mode) {
    case LiveTransportAutomatic:
        addScheme(&out, QStringLiteral("rtsps"), address, shared, routes);
        addScheme(&out, QStringLiteral("https"), address, shared, routes);
        if (out.isEmpty() && !shared)
            out.append(address);
        break;
    case LiveTransportRtsp:
        if (scheme == QLatin1String("rtsp") && !shared)
            out.append(address);
        break;
    case LiveTransportRtspsOnly:
        addScheme(&out, QStringLiteral("rtsps"), address, shared, routes);
        break;
    case LiveTransportHttpsTunnelOnly:
        addScheme(&out, QStringLiteral("https"), address, shared, routes);
        break;
    case LiveTransportHttpTunnel:
        if (!shared
            && (scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("rtsp")))
            out.append(address);
        break;
    }
    return out;
}

QStringList liveTransportUrls(const QString& address, const QString& host, int port, LiveTransportMode mode,
    const OnvifLiveStream& stream)
{
    QStringList routes;
    if (g_pDevData)
        routes = g_pDevData->getLiveRoutes(host, port, address, stream.profileToken, stream.endpointAddress);
    return liveTransportUrls(address, mode, stream.sharedUri, routes);
}

namespace LiveVideoSecurity {

Presentation describe(const RtspVideoLink& link)
{
    Presentation p;
    if (link.transport == 0) {
        p.transportText = tr("Not confirmed");
        p.mediaText = tr("Not negotiated");
        p.headline = tr("Not confirmed");
        p.detail = tr("Video protection cannot be confirmed until the stream connection is established.");
        return p;
    }
    switch (link.transport) {
    case 1:
    case 2: p.transportText = tr("RTSP"); break;
    case 3:
    case 4: p.transportText = tr("RTSPS"); break;
    case 5: p.transportText = tr("RTSP over HTTP"); break;
    case 6: p.transportText = tr("RTSP over HTTPS"); break;
    case 7: p.transportText = tr("RTSP over WebSocket"); break;
    case 8: p.transportText = tr("RTSP over secure WebSocket"); break;
    default: break;
    }
    const bool tls = isTlsTransport(link.transport);
    const bool srtp = link.protection == 2 && tls;
    const QString rtp = srtp ? QStringLiteral("SRTP") : QStringLiteral("RTP");
    const bool udp = link.transport == 2 || link.transport == 4;
    p.mediaText = (udp ? tr("%1/UDP") : tr("%1/TCP")).arg(rtp);
    p.encrypted = tls && (link.protection == 2 || (link.protection == 1 && link.transport != 4));
    if (p.encrypted && link.protection == 2) {
        static const char* const kCiphers[] = {"", " · AES-CM-128", " · AES-CM-192", " · AES-CM-256",
            " · AES-GCM-128", " · AES-GCM-256"};
        const QString suffix = link.cipher >= 1 && link.cipher <= 5 ? QString::fromUtf8(kCiphers[link.cipher]) : QString();
        p.headline = tr("Video encrypted · %1").arg(QStringLiteral("SRTP") + suffix);
        p.badgeLabel = tr("SRTP");
    } else if (p.encrypted) {
        p.headline = tr("Video encrypted · %1").arg(QStringLiteral("TLS"));
        p.badgeLabel = link.transport == 6 ? tr("HTTPS") : link.transport == 8 ? tr("WSS") : tr("RTSPS");
    }
    if (p.encrypted) {
        p.detail = tr("The video is encrypted in transit.");
    } else {
        p.headline = tr("Video not encrypted");
        p.badgeLabel = tr("RTP");
        p.detail = tls ? tr("TLS protects the control connection only. The video itself is not protected by this connection.")
                       : tr("This video connection does not provide confirmed encryption.");
    }
    return p;
}

Presentation describeP2P(bool decoded)
{
    Presentation p;
    p.transportText = tr("WebRTC DataChannel");
    p.mediaText = tr("P2P video over DTLS");
    if (decoded) {
        p.headline = tr("Video encrypted · DTLS");
        p.badgeLabel = tr("P2P");
        p.detail = tr("DTLS encrypts the link between the WebRTC peers.");
        p.encrypted = true;
    } else {
        p.headline = tr("Waiting for P2P video");
        p.detail = tr("The protection indicator appears after video is decoded from the WebRTC channel.");
    }
    return p;
}

} // namespace LiveVideoSecurity
