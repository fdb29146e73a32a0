// Transport candidates of a live channel and what the negotiated link of a
// playing stream says about its protection in transit.
#pragma once

#include "app/app_settings.h"
#include "app/live_stream_select.h"

#include <QString>
#include <QStringList>

// The link a player negotiated for its video (zero while not negotiated).
struct RtspVideoLink {
    // 0 none, 1 RTSP/TCP interleaved, 2 RTSP/UDP, 3 RTSPS interleaved, 4 RTSPS/UDP,
    // 5 RTSP over HTTP, 6 over HTTPS, 7 over WebSocket, 8 over secure WebSocket
    int transport = 0;
    int protection = 0; // 0 none, 1 TLS, 2 SRTP
    int cipher = 0;     // 0 none, 1..3 AES-CM-128/192/256, 4..5 AES-GCM-128/256

    bool operator==(const RtspVideoLink&) const = default;
};

// Ordered stream addresses to try for a live channel. address is the selected
// profile's stream address, shared says another profile hands out the same one,
// routes are the secure alternatives the device store recorded, in order.
// Automatic mode plays a secure route whenever one is known and never falls back
// from it to the plain address.
QStringList liveTransportUrls(const QString& address, LiveTransportMode mode, bool shared, const QStringList& routes);

// The same, with the routes read from the device store (none without a store).
QStringList liveTransportUrls(const QString& address, const QString& host, int port, LiveTransportMode mode,
    const OnvifLiveStream& stream);

namespace LiveVideoSecurity {

struct Presentation {
    QString transportText;
    QString mediaText;
    QString headline;
    QString badgeLabel; // short; empty means no badge
    QString detail;
    bool encrypted = false;
};

// Texts of a negotiated RTSP link.
Presentation describe(const RtspVideoLink& link);
// Texts of a stream carried by a remote agent's WebRTC channel.
Presentation describeP2P(bool decoded);

} // namespace LiveVideoSecurity
