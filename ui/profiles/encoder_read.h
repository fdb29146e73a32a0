// The steps both encoder dialogs (video and audio) read the same way: the request
// naming the profile and, when known, its encoder configuration, and the Media
// profile read that yields the current encoder configuration.
#pragma once

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/media/trt_req.h"

#include <QByteArray>

#include <optional>

namespace EncoderRead {

// The read step that failed, for the dialog's message.
enum Step { None, Options, Profile, NoConfiguration, Configurations };

template <class Request>
void nameProfileAndEncoder(Request& req, const QByteArray& profile, const QByteArray& encoder)
{
    req.ProfileTokenFlag = 1;
    copyTextField(req.ProfileToken, profile);
    if (!encoder.isEmpty()) {
        req.ConfigurationTokenFlag = 1;
        copyTextField(req.ConfigurationToken, encoder);
    }
}

enum class ProfileResult { Ok, ProfileFailed, NoConfiguration };

// Reads the Media profile and copies the encoder configuration pick finds in it
// (pick returns null when the profile has none).
template <class Config, class Pick>
ProfileResult readProfileEncoder(ONVIF_DEVICE* dev, const QByteArray& profileToken, std::optional<Config>& out, Pick pick)
{
    trt_GetProfile_REQ profileReq {};
    copyTextField(profileReq.ProfileToken, profileToken);
    trt_GetProfile_RES profile {};
    const bool ok = onvif_trt_GetProfile(dev, &profileReq, &profile) != 0;
    if (ok) {
        if (const Config* config = pick(profile.Profile))
            out = *config;
    }
    onvif_free_profile(&profile.Profile);
    if (!ok)
        return ProfileResult::ProfileFailed;
    return out ? ProfileResult::Ok : ProfileResult::NoConfiguration;
}

} // namespace EncoderRead
