// Which profile of a LAN camera or recorder to play for a channel: the main
// stream (best profile of the source) or the sub stream (weakest), and the
// reverse look-ups from stream address and encoder to sources and profiles.
//
// Pure reads of the device record as the last GetProfiles/GetStreamUris left it;
// no request is made and nothing is cached. Remote devices get the empty result
// everywhere except profileQuality and collectOnvifVideoSourceTokens.
#pragma once

#include "app/device_facts.h"

#include <QString>
#include <QStringList>

#include <cstdint>

enum class StreamKind {
    Main = 0, // best-ranked profile of the source
    Sub = 1,  // lowest-ranked profile of the source
};

// Ranks a profile: encoder width x height (0 when absent or not positive) and
// RateControl BitrateLimit in kbit/s (0 without RateControl or when negative).
struct LiveProfileQuality {
    int64_t pixelCount = 0;
    int32_t bitrateLimit = 0;
};

// The chosen stream of a channel; an empty uri means no stream could be chosen.
struct OnvifLiveStream {
    QString uri;
    QString endpointAddress;
    QString videoSourceToken; // empty in the single-stream fallback
    QString profileToken;
    bool sharedUri = false;      // a profile of another source hands out the same address
    bool hasAlternative = false; // main and sub are different profiles
};

// The device's channels in order: its video sources, then sources only its
// profiles name. Empty for no device, a remote device, or an explicit stream
// address beginning with "rtsp://p2p://".
QStringList onvifVideoSourceTokens(const DeviceFacts& device);

// The same list without the remote-device rules (labels and remote channels use it).
QStringList collectOnvifVideoSourceTokens(const DeviceFacts& device);

// Quality of a Media profile of device, from its encoder or, lacking a
// resolution there, from the Media2 profile with the same token.
LiveProfileQuality profileQuality(const ONVIF_DEVICE* device, const ONVIF_PROFILE* profile);

// Main or sub stream of a source; an empty token means the device's only channel.
OnvifLiveStream selectOnvifLiveStream(const DeviceFacts& device, const QString& videoSourceToken, StreamKind kind);

// Tokens of the profiles (Media2 ones when media2) that use the video encoder
// configuration encoderToken, in profile order, each once.
QStringList onvifProfilesForVideoEncoder(const DeviceFacts& device, const QString& encoderToken, bool media2);

// The video source whose profiles hand out url; empty when none or ambiguous.
QString onvifSourceForStreamUri(const DeviceFacts& device, const QString& url);

// The stream address of channel channelIndex (0 for a single-channel device).
QString getRtspForOnvifCamera(const DeviceFacts& device, int channelIndex, StreamKind kind);
