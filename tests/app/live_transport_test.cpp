// Transport candidates by mode, address scheme, shared flag and routes; the
// protection texts of a negotiated link; the camera key.
#include "app/live_diagnostics.h"
#include "app/live_transport.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

// Checks which addresses are tried for a live stream, and what the viewer is told about the
// protection of the resulting link. The address table feeds in an address, a mode, a shared flag
// and the camera's routes and compares the resulting list. The link table turns a transport, a
// protection and a cipher into texts and an encrypted flag, and P2P video has a test of its own.
// The last test compares the camera key with Qt's SHA-256.
const QString kRtsp = "rtsp://cam/Profile_1";
const QString kRtsps = "rtsps://cam/Profile_1";
const QString kRouteS1 = "rtsps://cam:322/a";
const QString kRouteS2 = "rtsps://cam:323/b";
const QString kRouteH = "https://cam/tunnel";
// A route that is neither rtsps nor https, so automatic mode has to ignore it.
const QString kRoutePlain = "rtsp://cam/other";

struct CandidateCase {
    const char* name;
    QString address;
    LiveTransportMode mode;
    bool shared;
    QStringList routes;
    // The order counts, as the lists are compared element by element.
    QStringList expected;
};

} // namespace

TEST(LiveTransportUrls, Table)
{
    // In automatic mode one secure route is enough to drop the plain address, so no unencrypted
    // candidate stands beside it. Routes H, S1, S2 come out as S1, S2, H: rtsps first, in the
    // given order. An rtsps address goes before the routes. A shared address is left out even when
    // it is listed as a route itself. HTTP tunnel mode ignores the routes and takes an rtsp or
    // https address.
    const std::vector<CandidateCase> cases = {
        {"auto plain only", kRtsp, LiveTransportAutomatic, false, {}, {kRtsp}},
        {"auto plain routes ignored", kRtsp, LiveTransportAutomatic, false, {kRoutePlain}, {kRtsp}},
        {"auto one rtsps route", kRtsp, LiveTransportAutomatic, false, {kRouteS1}, {kRouteS1}},
        {"auto rtsps before https in route order", kRtsp, LiveTransportAutomatic, false,
            {kRouteH, kRouteS1, kRouteS2}, {kRouteS1, kRouteS2, kRouteH}},
        {"auto rtsps address first", kRtsps, LiveTransportAutomatic, false, {kRouteS1}, {kRtsps, kRouteS1}},
        {"auto duplicate routes once", kRtsp, LiveTransportAutomatic, false, {kRouteS1, kRouteS1}, {kRouteS1}},
        {"auto shared no routes", kRtsp, LiveTransportAutomatic, true, {}, {}},
        {"auto shared rtsps address skipped", kRtsps, LiveTransportAutomatic, true, {kRtsps, kRouteS1}, {kRouteS1}},
        {"rtsp plain", kRtsp, LiveTransportRtsp, false, {kRouteS1}, {kRtsp}},
        {"rtsp with rtsps address", kRtsps, LiveTransportRtsp, false, {}, {}},
        {"rtsp shared", kRtsp, LiveTransportRtsp, true, {}, {}},
        {"rtsps only", kRtsp, LiveTransportRtspsOnly, false, {kRouteH, kRouteS1}, {kRouteS1}},
        {"rtsps only none", kRtsp, LiveTransportRtspsOnly, false, {kRouteH}, {}},
        {"https only", kRtsp, LiveTransportHttpsTunnelOnly, false, {kRouteS1, kRouteH}, {kRouteH}},
        {"http tunnel rtsp", kRtsp, LiveTransportHttpTunnel, false, {kRouteS1}, {kRtsp}},
        {"http tunnel https address", kRouteH, LiveTransportHttpTunnel, false, {}, {kRouteH}},
        {"http tunnel rtsps address", kRtsps, LiveTransportHttpTunnel, false, {}, {}},
        {"http tunnel shared", kRtsp, LiveTransportHttpTunnel, true, {}, {}},
    };
    for (const CandidateCase& c : cases)
        EXPECT_EQ(liveTransportUrls(c.address, c.mode, c.shared, c.routes), c.expected) << c.name;
}

TEST(LiveVideoSecurity, Describe)
{
    struct Case {
        RtspVideoLink link;
        const char* transport;
        const char* media;
        const char* headline;
        const char* label;
        const char* detail;
        bool encrypted;
    };
    const char* plainDetail = "This video connection does not provide confirmed encryption.";
    // For links whose control runs over TLS while the media stays clear, as with {4, 1, 0}, where
    // RTP goes by UDP outside the TLS connection.
    const char* controlOnly = "TLS protects the control connection only. The video itself is not protected by this connection.";
    const char* inTransit = "The video is encrypted in transit.";
    // The triples are transport, protection and cipher. SRTP over plain RTSP doesn't count as
    // encryption: {1, 2, 1} is reported as plain RTP, while {4, 2, 1} is SRTP with AES-CM-128. {3,
    // 1, 0} is encrypted because its RTP/TCP runs inside the TLS connection. A cipher of 0 leaves
    // the cipher name out of the headline.
    const std::vector<Case> cases = {
        {{0, 0, 0}, "Not confirmed", "Not negotiated", "Not confirmed", "",
            "Video protection cannot be confirmed until the stream connection is established.", false},
        {{1, 0, 0}, "RTSP", "RTP/TCP", "Video not encrypted", "RTP", plainDetail, false},
        {{2, 0, 0}, "RTSP", "RTP/UDP", "Video not encrypted", "RTP", plainDetail, false},
        {{1, 2, 1}, "RTSP", "RTP/TCP", "Video not encrypted", "RTP", plainDetail, false},
        {{3, 1, 0}, "RTSPS", "RTP/TCP", "Video encrypted · TLS", "RTSPS", inTransit, true},
        {{4, 1, 0}, "RTSPS", "RTP/UDP", "Video not encrypted", "RTP", controlOnly, false},
        {{4, 2, 1}, "RTSPS", "SRTP/UDP", "Video encrypted · SRTP · AES-CM-128", "SRTP", inTransit, true},
        {{3, 2, 5}, "RTSPS", "SRTP/TCP", "Video encrypted · SRTP · AES-GCM-256", "SRTP", inTransit, true},
        {{3, 2, 0}, "RTSPS", "SRTP/TCP", "Video encrypted · SRTP", "SRTP", inTransit, true},
        {{5, 1, 0}, "RTSP over HTTP", "RTP/TCP", "Video not encrypted", "RTP", plainDetail, false},
        {{6, 1, 0}, "RTSP over HTTPS", "RTP/TCP", "Video encrypted · TLS", "HTTPS", inTransit, true},
        {{6, 0, 0}, "RTSP over HTTPS", "RTP/TCP", "Video not encrypted", "RTP", controlOnly, false},
        {{7, 1, 0}, "RTSP over WebSocket", "RTP/TCP", "Video not encrypted", "RTP", plainDetail, false},
        {{8, 1, 0}, "RTSP over secure WebSocket", "RTP/TCP", "Video encrypted · TLS", "WSS", inTransit, true},
        {{8, 2, 3}, "RTSP over secure WebSocket", "SRTP/TCP", "Video encrypted · SRTP · AES-CM-256", "SRTP", inTransit,
            true},
    };
    for (const Case& c : cases) {
        const auto p = LiveVideoSecurity::describe(c.link);
        // The rows have no names, so the triple identifies a failing one.
        const std::string at = "transport " + std::to_string(c.link.transport) + " protection "
            + std::to_string(c.link.protection) + " cipher " + std::to_string(c.link.cipher);
        EXPECT_EQ(p.transportText, QString::fromUtf8(c.transport)) << at;
        EXPECT_EQ(p.mediaText, QString::fromUtf8(c.media)) << at;
        EXPECT_EQ(p.headline, QString::fromUtf8(c.headline)) << at;
        EXPECT_EQ(p.badgeLabel, QString::fromUtf8(c.label)) << at;
        EXPECT_EQ(p.detail, QString::fromUtf8(c.detail)) << at;
        EXPECT_EQ(p.encrypted, c.encrypted) << at;
    }
}

TEST(LiveVideoSecurity, DescribeP2P)
{
    // The flag tells whether P2P video has been decoded. Encryption and a badge are expected only
    // then; before that the texts say that video is awaited.
    const auto decoded = LiveVideoSecurity::describeP2P(true);
    EXPECT_EQ(decoded.transportText, "WebRTC DataChannel");
    EXPECT_EQ(decoded.mediaText, "P2P video over DTLS");
    EXPECT_EQ(decoded.headline, QString::fromUtf8("Video encrypted · DTLS"));
    EXPECT_EQ(decoded.badgeLabel, "P2P");
    EXPECT_TRUE(decoded.encrypted);
    const auto waiting = LiveVideoSecurity::describeP2P(false);
    EXPECT_EQ(waiting.headline, "Waiting for P2P video");
    EXPECT_TRUE(waiting.badgeLabel.isEmpty());
    EXPECT_EQ(waiting.detail, "The protection indicator appears after video is decoded from the WebRTC channel.");
    EXPECT_FALSE(waiting.encrypted);
}

TEST(LiveDiagnostics, CameraKey)
{
    EXPECT_TRUE(LiveDiagnostics::cameraKey(QString()).isEmpty());
    const QString key = QString::fromUtf8("[\"urn:uuid:é\",\"VS_1\"]");
    // Qt's digest is taken over the UTF-8 bytes, where é is two bytes, so a Latin-1 conversion in
    // cameraKey() would show up here.
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(LiveDiagnostics::cameraKey(key), expected);
    EXPECT_EQ(expected.size(), 64);
    // Case matters because the history drops stored keys with upper-case digits.
    EXPECT_EQ(expected, expected.toLower());
}
