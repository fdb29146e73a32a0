// Tokens of the current profile, read from the stored record.
#include "app/current_profile_tokens.h"

#include <cstring>

namespace {

// The length stops at size, so a field filled to its last byte without a terminator isn't read
// past its end; "cam" in a larger field gives three bytes. The bytes are copied, so the result
// doesn't depend on the record.
QByteArray field(const char* text, size_t size)
{
    return QByteArray(text, int(strnlen(text, size)));
}

} // namespace

CurrentProfileTokens currentProfileTokens(const ONVIF_DEVICE_EX* device)
{
    CurrentProfileTokens t;
    if (device == nullptr)
        return t;
    const ONVIF_DEVICE& d = device->onvif_device;
    // Without a current profile all tokens stay empty, the device's own video source included.
    const ONVIF_PROFILE* p = d.curProfile;
    if (p != nullptr) {
        t.hasProfile = true;
        t.profile = field(p->token, sizeof(p->token));
        if (p->VideoEncoderConfiguration != nullptr) {
            const auto& c = p->VideoEncoderConfiguration->VideoEncoderConfiguration;
            t.videoEncoder = field(c.token, sizeof(c.token));
        }
        if (p->AudioEncoderConfiguration != nullptr) {
            const auto& c = p->AudioEncoderConfiguration->AudioEncoderConfiguration;
            t.audioEncoder = field(c.token, sizeof(c.token));
        }
        // The first Media2 profile with the same token ends the search. If none matches, the
        // media2 tokens stay empty and the header's helpers fall back to the Media ones.
        for (const _MediaProfileList* m = d.MediaProfiles; m != nullptr; m = m->next) {
            if (field(m->MediaProfile.token, sizeof(m->MediaProfile.token)) != t.profile)
                continue;
            const onvif_ConfigurationSet& set = m->MediaProfile.Configurations;
            if (set.VideoEncoderFlag)
                t.media2VideoEncoder = field(set.VideoEncoder.token, sizeof(set.VideoEncoder.token));
            if (set.AudioEncoderFlag)
                t.media2AudioEncoder = field(set.AudioEncoder.token, sizeof(set.AudioEncoder.token));
            break;
        }
        if (p->VideoSourceConfiguration != nullptr) {
            const auto& c = p->VideoSourceConfiguration->VideoSourceConfiguration;
            // The profile's own source wins even if its token is empty; the device's list is
            // consulted only when the profile has no source at all.
            t.videoSourceConfig = field(c.token, sizeof(c.token));
        } else if (d.VideoSourceConfigurations != nullptr) {
            const auto& c = d.VideoSourceConfigurations->VideoSourceConfiguration;
            t.videoSourceConfig = field(c.token, sizeof(c.token));
        }
    }
    return t;
}
