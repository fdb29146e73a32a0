// The steps both encoder dialogs (video and audio) read the same way: the request
// naming the profile and, when known, its encoder configuration, and the Media
// profile read that yields the current encoder configuration.
#pragma once

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"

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

// Reads the Media profile and copies the encoder configuration pick finds in it
// (pick returns null when the profile has none): None, Profile when the read
// failed, NoConfiguration when the profile holds none.
template <class Config, class Pick>
Step readProfileEncoder(ONVIF_DEVICE* dev, const QByteArray& profileToken, std::optional<Config>& out, Pick pick)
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
        return Profile;
    return out ? None : NoConfiguration;
}

} // namespace EncoderRead
