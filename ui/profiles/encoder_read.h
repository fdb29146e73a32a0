// The steps both encoder dialogs (video and audio) take the same way: the request
// naming the profile and, when known, its encoder configuration, the Media profile
// read that yields the current encoder configuration, Media2's options and
// configurations reads, and Apply's request.
#pragma once

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/services/media2/tr2_req.h"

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

// Every entry point takes its records untyped.
using Op = int (*)(ONVIF_DEVICE*, void*, void*);

// Media2's reads of one encoder kind: its options (OptionsReply), each node handed to
// takeOption, then its configurations (ConfigsReply), the first node handed to
// takeConfig. Each reply holds only its list's head; every list is freed.
template <class OptionsReply, class ConfigsReply, class OptionNode, class ConfigNode, class TakeOption,
    class TakeConfig>
Step readMedia2(ONVIF_DEVICE* dev, const QByteArray& profile, const QByteArray& encoder, Op getOptions,
    void (*freeOptions)(OptionNode**), TakeOption takeOption, Op getConfigs, void (*freeConfigs)(ConfigNode**),
    TakeConfig takeConfig)
{
    tr2_GetConfiguration req {};
    nameProfileAndEncoder(req, profile, encoder);
    OptionsReply options {};
    auto& [optionNodes] = options;
    if (!getOptions(dev, &req, &options))
        return Options;
    for (OptionNode* node = optionNodes; node != nullptr; node = node->next)
        takeOption(*node);
    freeOptions(&optionNodes);
    ConfigsReply configs {};
    auto& [configNodes] = configs;
    if (!getConfigs(dev, &req, &configs))
        return Configurations;
    if (configNodes != nullptr)
        takeConfig(*configNodes);
    freeConfigs(&configNodes);
    return None;
}

// Apply's request: Media2 takes the configuration as it is, Media within a request
// (MediaRequest) that asks for it to persist. True when the camera took it.
template <class MediaRequest, class MediaConfig, class Media2Config>
bool sendEncoder(ONVIF_DEVICE* dev, bool media2, Op setMedia, const MediaConfig& config, Op setMedia2,
    Media2Config* config2)
{
    if (media2)
        return setMedia2(dev, config2, nullptr) != 0;
    MediaRequest req {};
    req.Configuration = config;
    req.ForcePersistence = 1;
    return setMedia(dev, &req, nullptr) != 0;
}

} // namespace EncoderRead
