// Candidate addresses by transport mode, and the protection texts of a link.
#include "app/live_transport.h"

#include "app/device_data.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

// Turns a stream address, its routes and a transport mode into an ordered list of addresses to
// try, and words the protection indicator of a link. The overload taking host and port gets the
// routes from g_pDevData and passes them to the plain one, which filters by URL scheme. An address
// marked as shared is kept out in every mode, because it also serves another source; only a
// different route can stand in for it. The describe functions do not use that list and read only
// their argument.
QString schemeOf(const QString& url)
{
    return QUrl(url).scheme().toLower();
}

// Appends the address (unless shared) and then every route of one scheme.
void addScheme(QStringList* out, const QString& scheme, const QString& address, bool shared,
    const QStringList& routes)
{
    // The scheme argument must be lower case, as schemeOf returns it. The address goes ahead of
    // the routes, and the contains tests keep each entry single.
    if (!shared && schemeOf(address) == scheme && !out->contains(address))
        out->append(address);
    for (const QString& route : routes) {
        if (schemeOf(route) != scheme || out->contains(route))
            continue;
        // A shared address may also come back among the routes, and must not slip in that way.
        if (shared && route == address)
            continue;
        out->append(route);
    }
}

// The texts of the protection indicator, in a context of their own.
struct SecurityText {
    // The macro declares static members, so it needs a class; the namespace below cannot hold it.
    Q_DECLARE_TR_FUNCTIONS(LiveVideoSecurity)
};

// Same numbering as the switch in describe: 3 and 4 are RTSPS, 6 is HTTPS and 8 is secure
// WebSocket.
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
        // The plain address is a last resort: an rtsp address with one https route yields just
        // that route, and the address itself only when no rtsps or https entry was found.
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
        // Routes are not consulted in this mode, so a shared address or one with another scheme,
        // such as rtsps, gives an empty list.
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
    // Without g_pDevData the routes stay empty and only the address itself can be offered.
    if (g_pDevData)
        routes = g_pDevData->getLiveRoutes(host, port, address, stream.profileToken, stream.endpointAddress);
    return liveTransportUrls(address, mode, stream.sharedUri, routes);
}

namespace LiveVideoSecurity {

Presentation describe(const RtspVideoLink& link)
{
    Presentation p;
    if (link.transport == 0) {
        p.transportText = SecurityText::tr("Not confirmed");
        p.mediaText = SecurityText::tr("Not negotiated");
        p.headline = SecurityText::tr("Not confirmed");
        p.detail =
            SecurityText::tr("Video protection cannot be confirmed until the stream connection is established.");
        return p;
    }
    switch (link.transport) {
    case 1:
    case 2: p.transportText = SecurityText::tr("RTSP"); break;
    case 3:
    case 4: p.transportText = SecurityText::tr("RTSPS"); break;
    case 5: p.transportText = SecurityText::tr("RTSP over HTTP"); break;
    case 6: p.transportText = SecurityText::tr("RTSP over HTTPS"); break;
    case 7: p.transportText = SecurityText::tr("RTSP over WebSocket"); break;
    case 8: p.transportText = SecurityText::tr("RTSP over secure WebSocket"); break;
    default: break;
    }
    const bool tls = isTlsTransport(link.transport);
    // Protection 2 counts as SRTP only on a TLS transport; on transport 1 the link is described as
    // RTP and not encrypted.
    const bool srtp = link.protection == 2 && tls;
    const QString rtp = srtp ? QStringLiteral("SRTP") : QStringLiteral("RTP");
    const bool udp = link.transport == 2 || link.transport == 4;
    p.mediaText = (udp ? SecurityText::tr("%1/UDP") : SecurityText::tr("%1/TCP")).arg(rtp);
    // With protection 1 the media is covered only inside the TLS connection. Transport 3 therefore
    // counts as encrypted, while transport 4 sends its media over UDP, outside that connection,
    // and does not.
    p.encrypted = tls && (link.protection == 2 || (link.protection == 1 && link.transport != 4));
    if (p.encrypted && link.protection == 2) {
        // The empty first entry lets cipher numbers 1 to 5 index the table directly; any other
        // number adds no suffix. The middle dots are not ASCII, hence fromUtf8.
        static const char* const kCiphers[] = {"", " · AES-CM-128", " · AES-CM-192", " · AES-CM-256",
            " · AES-GCM-128", " · AES-GCM-256"};
        const QString suffix = link.cipher >= 1 && link.cipher <= 5 ? QString::fromUtf8(kCiphers[link.cipher]) : QString();
        p.headline = SecurityText::tr("Video encrypted · %1").arg(QStringLiteral("SRTP") + suffix);
        p.badgeLabel = SecurityText::tr("SRTP");
    } else if (p.encrypted) {
        p.headline = SecurityText::tr("Video encrypted · %1").arg(QStringLiteral("TLS"));
        p.badgeLabel = link.transport == 6 ? SecurityText::tr("HTTPS")
            : link.transport == 8          ? SecurityText::tr("WSS")
                                           : SecurityText::tr("RTSPS");
    }
    if (p.encrypted) {
        p.detail = SecurityText::tr("The video is encrypted in transit.");
    } else {
        p.headline = SecurityText::tr("Video not encrypted");
        p.badgeLabel = SecurityText::tr("RTP");
        p.detail = tls ? SecurityText::tr("TLS protects the control connection only. The video itself is not "
                                          "protected by this connection.")
                       : SecurityText::tr("This video connection does not provide confirmed encryption.");
    }
    return p;
}

Presentation describeP2P(bool decoded)
{
    Presentation p;
    p.transportText = SecurityText::tr("WebRTC DataChannel");
    p.mediaText = SecurityText::tr("P2P video over DTLS");
    // Until a picture is decoded no badge label is set, which matches the waiting text.
    if (decoded) {
        p.headline = SecurityText::tr("Video encrypted · DTLS");
        p.badgeLabel = SecurityText::tr("P2P");
        p.detail = SecurityText::tr("DTLS encrypts the link between the WebRTC peers.");
        p.encrypted = true;
    } else {
        p.headline = SecurityText::tr("Waiting for P2P video");
        p.detail =
            SecurityText::tr("The protection indicator appears after video is decoded from the WebRTC channel.");
    }
    return p;
}

} // namespace LiveVideoSecurity
