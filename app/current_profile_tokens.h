// The tokens the encoder and OSD dialogs send, taken from the stored device
// record on the UI thread: the current Media profile, its configurations and
// those of the Media2 profile with the same token. The dialogs' workers run on
// copies without lists, so these travel with each request.
#pragma once

#include "app/onvif_device_ex.h"

#include <QByteArray>

struct CurrentProfileTokens {
    bool hasProfile = false;         // the record has a current Media profile
    QByteArray profile;              // its token
    QByteArray videoEncoder;         // its video encoder configuration (empty: none)
    QByteArray audioEncoder;         // its audio encoder configuration
    QByteArray media2VideoEncoder;   // that of the Media2 profile with the same token
    QByteArray media2AudioEncoder;
    QByteArray videoSourceConfig;    // the OSD editor's lookup: the profile's first
                                     // video source configuration, else the device's first
};

CurrentProfileTokens currentProfileTokens(const ONVIF_DEVICE_EX* device);

// The Media2 request rule: the Media2 profile's encoder configuration when it has
// one, else the Media profile's.
inline QByteArray media2VideoEncoderToken(const CurrentProfileTokens& t)
{
    return !t.media2VideoEncoder.isEmpty() ? t.media2VideoEncoder : t.videoEncoder;
}
inline QByteArray media2AudioEncoderToken(const CurrentProfileTokens& t)
{
    return !t.media2AudioEncoder.isEmpty() ? t.media2AudioEncoder : t.audioEncoder;
}
