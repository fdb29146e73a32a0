// The channel managers' two call sets: Media (a call per configuration) and
// Media2 (configurations by type in one request).
#include "app/channel_manager_calls.h"

#include "app/text_field.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/media/trt_req.h"
#include "onvif/services/media/trt_res.h"
#include "onvif/services/media2/tr2_req.h"
#include "onvif/services/media2/tr2_res.h"
#include "onvif/services/ptz/ptz_res.h"

#include <cstring>

namespace channels {

namespace {

// The Media2 configuration types of the edit kinds, in Apply's order.
const char* const kTypes[EditKindCount] = {"VideoEncoder", "AudioEncoder", "Analytics", "PTZ", "Metadata"};

// Every entry point takes its records untyped.
using Op = int (*)(ONVIF_DEVICE*, void*, void*);

// One list of configurations: op's reply (Reply, a record holding only the list's
// head) goes to out, name and token from each node's Record; the list is freed
// whatever the call gave.
template <typename Reply, auto Record, auto Release>
void readList(ONVIF_DEVICE* dev, Op op, void* request, QList<NamedToken>& out)
{
    // Zero-filled so that head is null if op fails before it stores a list; Release below then
    // gets an initialised pointer on both paths.
    Reply reply {};
    // The binding compiles only while Reply has exactly one member, and head refers to that member
    // itself, so Release works on the reply's own pointer and not on a copy.
    auto& [head] = reply;
    if (op(dev, request, &reply)) {
        for (auto* n = head; n != nullptr; n = n->next)
            out.append({textField((n->*Record).Name), textField((n->*Record).token)});
    }
    Release(&head);
}

// The PTZ configurations of the device (PTZ service, both variants).
void readPTZ(ONVIF_DEVICE* dev, QList<NamedToken>& out)
{
    // The null request carries no profile token, so unlike the lists in the OfferedRead tables
    // this one is not narrowed to the profile being edited.
    readList<ptz_GetConfigurations_RES, &_PTZConfigurationList::PTZConfiguration, onvif_free_PTZConfigurations>(
        dev, onvif_ptz_GetConfigurations, nullptr, out);
}

// How one service asks for the configurations of one kind a profile may take.
struct OfferedRead {
    // Picks both the source check and the slot of EditRead::offered that the list goes to.
    EditKind kind;
    // Must be the call that fills the Reply type named in read. Both pass through void*, so the
    // compiler can't notice a mismatched pair, and op would then write a different record over the
    // reply.
    Op op;
    void (*read)(ONVIF_DEVICE* dev, Op op, void* request, QList<NamedToken>& out);
};

// The lists a read profile may take, in the order of reads: an encoder's only where
// the profile has its source; PTZ last, from the PTZ service.
void readOffered(ONVIF_DEVICE* dev, void* byProfile, const OfferedRead (&reads)[4], EditRead& out)
{
    // The parameter is a reference to an array of exactly four, so a table with a row added or
    // dropped doesn't compile until this signature changes too.
    for (const OfferedRead& r : reads) {
        // A profile with a video source but no audio source gets the video encoder, analytics,
        // metadata and PTZ lists, while offered[AudioEncoder] stays empty. The flags must
        // therefore be set before this call, as both readEdit methods do.
        if ((r.kind == VideoEncoder && !out.hasVideoSource) || (r.kind == AudioEncoder && !out.hasAudioSource))
            continue;
        // A failed read leaves its list empty and the loop goes on, so one kind the camera doesn't
        // support doesn't cost the page the others.
        r.read(dev, r.op, byProfile, out.offered[r.kind]);
    }
    readPTZ(dev, out.offered[PTZ]);
}

// These calls take a trt_ProfileToken_REQ, which readEdit passes on as byProfile. Row order sets
// only the order of the calls, since results are stored by kind.
const OfferedRead kMediaOffered[] = {
    {VideoEncoder, onvif_trt_GetCompatibleVideoEncoderConfigurations,
        readList<trt_GetCompatibleVideoEncoderConfigurations_RES,
            &_VideoEncoderConfigurationList::VideoEncoderConfiguration, onvif_free_VideoEncoderConfigurations>},
    {AudioEncoder, onvif_trt_GetCompatibleAudioEncoderConfigurations,
        readList<trt_GetCompatibleAudioEncoderConfigurations_RES,
            &_AudioEncoderConfigurationList::AudioEncoderConfiguration, onvif_free_AudioEncoderConfigurations>},
    {Analytics, onvif_trt_GetCompatibleVideoAnalyticsConfigurations,
        readList<trt_GetCompatibleVideoAnalyticsConfigurations_RES,
            &_VideoAnalyticsConfigurationList::VideoAnalyticsConfiguration, onvif_free_VideoAnalyticsConfigurations>},
    {Metadata, onvif_trt_GetCompatibleMetadataConfigurations,
        readList<trt_GetCompatibleMetadataConfigurations_RES, &_MetadataConfigurationList::MetadataConfiguration,
            onvif_free_MetadataConfigurations>},
};

// These calls take a tr2_GetConfiguration instead. The encoder rows use the Encoder2 list types
// with their own release functions, while analytics and metadata share node types and release
// functions with the Media table.
const OfferedRead kMedia2Offered[] = {
    {VideoEncoder, onvif_tr2_GetVideoEncoderConfigurations,
        readList<tr2_GetVideoEncoderConfigurations_RES, &_VideoEncoder2ConfigurationList::VideoEncoder2Configuration,
            onvif_free_VideoEncoder2Configurations>},
    {AudioEncoder, onvif_tr2_GetAudioEncoderConfigurations,
        readList<tr2_GetAudioEncoderConfigurations_RES, &_AudioEncoder2ConfigurationList::AudioEncoder2Configuration,
            onvif_free_AudioEncoder2Configurations>},
    {Analytics, onvif_tr2_GetAnalyticsConfigurations,
        readList<tr2_GetAnalyticsConfigurations_RES, &_VideoAnalyticsConfigurationList::VideoAnalyticsConfiguration,
            onvif_free_VideoAnalyticsConfigurations>},
    {Metadata, onvif_tr2_GetMetadataConfigurations,
        readList<tr2_GetMetadataConfigurations_RES, &_MetadataConfigurationList::MetadataConfiguration,
            onvif_free_MetadataConfigurations>},
};

// The sources of either service: their replies and lists are alike.
template <typename VideoReply, typename AudioReply>
void readSourceLists(ONVIF_DEVICE* dev, Op video, Op audio, Sources& out)
{
    // The null request sets no filter. Neither failure is reported: the list concerned just stays
    // empty, and the audio read runs even when the video read failed.
    readList<VideoReply, &_VideoSourceConfigurationList::VideoSourceConfiguration,
        onvif_free_VideoSourceConfigurations>(dev, video, nullptr, out.video);
    readList<AudioReply, &_AudioSourceConfigurationList::AudioSourceConfiguration,
        onvif_free_AudioSourceConfigurations>(dev, audio, nullptr, out.audio);
}

// Expects a zeroed ref. A null token leaves TokenFlag at 0, so the entry names just a type, as the
// removals need; a pointer to an empty string still sets the flag and sends an empty token.
void setRef(onvif_ConfigurationRef& ref, const char* type, const QString* token)
{
    copyTextField(ref.Type, QByteArray(type));
    if (token != nullptr) {
        ref.TokenFlag = 1;
        copyTextField(ref.Token, *token);
    }
}

// Each configuration has its own request here, so a create or an edit can succeed in part.
// WriteResult::refused keeps the first refusal while the remaining calls are still made.
class MediaCalls : public Calls {
public:
    bool readProfiles(ONVIF_DEVICE* dev, Profiles& out) const override
    {
        trt_GetProfiles_RES res {};
        // The onvif calls return nonzero on success, so the result is compared with 0 to get a
        // bool.
        out.ok = onvif_trt_GetProfiles(dev, nullptr, &res) != 0;
        // The list changes owner here: it isn't freed in this method but by the destructor of
        // Profiles. The old pointer is overwritten without a release, so out must not hold a list
        // yet.
        out.media = res.Profiles;
        return out.ok;
    }

    void readSources(ONVIF_DEVICE* dev, Sources& out) const override
    {
        readSourceLists<trt_GetVideoSourceConfigurations_RES, trt_GetAudioSourceConfigurations_RES>(dev,
            onvif_trt_GetVideoSourceConfigurations, onvif_trt_GetAudioSourceConfigurations, out);
    }

    // Two stages: the profile itself gives the held tokens and the source flags, then readOffered
    // uses those flags to choose which lists to ask for.
    void readEdit(ONVIF_DEVICE* dev, const QString& token, EditRead& out) const override
    {
        trt_GetProfile_REQ req {};
        copyTextField(req.ProfileToken, token);
        trt_GetProfile_RES res {};
        const bool ok = onvif_trt_GetProfile(dev, &req, &res) != 0;
        if (ok) {
            const ONVIF_PROFILE& p = res.Profile;
            out.profileRead = true;
            // Only the presence of a source matters to readOffered, so the pointer is reduced to a
            // flag before the profile is freed.
            out.hasVideoSource = p.VideoSourceConfiguration != nullptr;
            out.hasAudioSource = p.AudioSourceConfiguration != nullptr;
            // A kind the profile lacks leaves its held entry empty, and applyEdit later reads an
            // empty entry as "nothing held".
            if (p.VideoEncoderConfiguration)
                out.held[VideoEncoder] = textField(p.VideoEncoderConfiguration->VideoEncoderConfiguration.token);
            if (p.AudioEncoderConfiguration)
                out.held[AudioEncoder] = textField(p.AudioEncoderConfiguration->AudioEncoderConfiguration.token);
            if (p.VideoAnalyticsConfiguration)
                out.held[Analytics] = textField(p.VideoAnalyticsConfiguration->VideoAnalyticsConfiguration.token);
            if (p.PTZConfiguration)
                out.held[PTZ] = textField(p.PTZConfiguration->PTZConfiguration.token);
            if (p.MetadataConfiguration)
                out.held[Metadata] = textField(p.MetadataConfiguration->MetadataConfiguration.token);
        }
        // Runs after a failed read as well, and only once the tokens have been taken, because p
        // refers into res.
        onvif_free_profile(&res.Profile);
        // Leaves profileRead false and every offered list empty, so a caller can tell an unread
        // profile from one that holds nothing.
        if (!ok)
            return;
        trt_ProfileToken_REQ byProfile {};
        copyTextField(byProfile.ProfileToken, token);
        readOffered(dev, &byProfile, kMediaOffered, out);
    }

    // Creates the profile first, because the source calls need the token the camera gives it. A
    // refused source doesn't undo the profile; it is reported in refused while accepted stays
    // true.
    void create(ONVIF_DEVICE* dev, const CreateRequest& request, WriteResult& out) const override
    {
        trt_CreateProfile_REQ req {};
        copyTextField(req.Name, request.name);
        trt_CreateProfile_RES res {};
        out.accepted = onvif_trt_CreateProfile(dev, &req, &res) != 0;
        // Taken before the next line frees the profile it is read from.
        const QString token = textField(res.Profile.token);
        onvif_free_profile(&res.Profile);
        // No profiles are read after a refused create, so out.profiles.ok stays false and its
        // lists stay null.
        if (!out.accepted) {
            out.reason = errorText(dev);
            return;
        }
        trt_AddConfiguration_REQ add {};
        copyTextField(add.ProfileToken, token);
        if (request.video) {
            copyTextField(add.ConfigurationToken, request.videoToken);
            // The add call comes first in the condition, so it is sent whatever refused holds. The
            // error text is fetched right after the failure, before another call goes out on the
            // same device.
            if (!onvif_trt_AddVideoSourceConfiguration(dev, &add, nullptr) && out.refused.isEmpty())
                out.refused = errorText(dev);
        }
        if (request.audio) {
            // The record is shared with the video call and may still hold that token; clearing it
            // keeps the end of a longer video token from trailing a shorter audio one.
            memset(add.ConfigurationToken, 0, sizeof(add.ConfigurationToken));
            copyTextField(add.ConfigurationToken, request.audioToken);
            if (!onvif_trt_AddAudioSourceConfiguration(dev, &add, nullptr) && out.refused.isEmpty())
                out.refused = errorText(dev);
        }
        // Read even when a source was refused, since the profile exists by now and belongs in the
        // list.
        readProfiles(dev, out.profiles);
    }

    // Sends one add or remove for each kind and goes on after a refusal, so a camera that rejects
    // one kind still gets the rest.
    void applyEdit(ONVIF_DEVICE* dev, const QString& token, const std::array<EditChoice, EditKindCount>& choice,
        const std::array<QString, EditKindCount>& held, WriteResult& out) const override
    {
        using Op = int (*)(ONVIF_DEVICE*, void*, void*);
        // Both tables are indexed by EditKind, so their order must follow the enum; a swapped
        // entry would send one kind's token to another kind's call.
        const Op adds[EditKindCount] = {onvif_trt_AddVideoEncoderConfiguration, onvif_trt_AddAudioEncoderConfiguration,
            onvif_trt_AddVideoAnalyticsConfiguration, onvif_trt_AddPTZConfiguration, onvif_trt_AddMetadataConfiguration};
        const Op removes[EditKindCount] = {onvif_trt_RemoveVideoEncoderConfiguration,
            onvif_trt_RemoveAudioEncoderConfiguration, onvif_trt_RemoveVideoAnalyticsConfiguration,
            onvif_trt_RemovePTZConfiguration, onvif_trt_RemoveMetadataConfiguration};
        // An edit has no main call that could fail as a whole, so it counts as accepted and
        // refusals show up only in refused.
        out.accepted = true;
        for (int kind = 0; kind < EditKindCount; kind++) {
            bool ok;
            bool repeat;
            if (choice[kind].checked) {
                trt_AddConfiguration_REQ req {};
                copyTextField(req.ProfileToken, token);
                copyTextField(req.ConfigurationToken, choice[kind].token);
                ok = adds[kind](dev, &req, nullptr) != 0;
                // With "PTZ0" held and "PTZ0" chosen, a refusal changes nothing and is kept quiet;
                // with "PTZ1" chosen it is told. The emptiness test keeps an empty choice on a
                // kind with nothing held from counting as a repeat.
                repeat = !held[kind].isEmpty() && held[kind] == choice[kind].token;
            } else {
                trt_ProfileToken_REQ req {};
                copyTextField(req.ProfileToken, token);
                ok = removes[kind](dev, &req, nullptr) != 0;
                // Removing a kind the profile didn't hold asks for nothing new, so a refusal of it
                // isn't told.
                repeat = held[kind].isEmpty();
            }
            if (!ok && !repeat && out.refused.isEmpty())
                out.refused = errorText(dev);
        }
        readProfiles(dev, out.profiles);
    }

    void remove(ONVIF_DEVICE* dev, const QString& token, WriteResult& out) const override
    {
        trt_DeleteProfile_REQ req {};
        copyTextField(req.ProfileToken, token);
        out.accepted = onvif_trt_DeleteProfile(dev, &req, nullptr) != 0;
        // After a refused delete the profiles aren't read, so the caller gets the reason and an
        // empty out.profiles.
        if (!out.accepted) {
            out.reason = errorText(dev);
            return;
        }
        readProfiles(dev, out.profiles);
    }
};

// Several configurations travel in one request here, so one answer covers them all and a refusal
// can't be traced to a single kind.
class Media2Calls : public Calls {
public:
    bool readProfiles(ONVIF_DEVICE* dev, Profiles& out) const override
    {
        // "All", as the schema spells every type: a camera that checks answers
        // bare profiles to anything else.
        tr2_GetProfiles_REQ req {};
        req.TypeCount = 1;
        copyTextField(req.Type[0], QByteArray("All"));
        tr2_GetProfiles_RES res {};
        out.ok = onvif_tr2_GetProfiles(dev, &req, &res) != 0;
        // As with the Media list, ownership passes to out, which must not hold a Media2 list yet.
        out.media2 = res.Profiles;
        return out.ok;
    }

    void readSources(ONVIF_DEVICE* dev, Sources& out) const override
    {
        readSourceLists<tr2_GetVideoSourceConfigurations_RES, tr2_GetAudioSourceConfigurations_RES>(dev,
            onvif_tr2_GetVideoSourceConfigurations, onvif_tr2_GetAudioSourceConfigurations, out);
    }

    void readEdit(ONVIF_DEVICE* dev, const QString& token, EditRead& out) const override
    {
        tr2_GetProfiles_REQ req {};
        // Together with the token this narrows the request to one profile; without the flag the
        // token would not count as given.
        req.TokenFlag = 1;
        copyTextField(req.Token, token);
        req.TypeCount = 1;
        copyTextField(req.Type[0], QByteArray("All"));
        tr2_GetProfiles_RES res {};
        // A reply without a profile counts as a failed read, which also keeps the access to the
        // first node below from going through null.
        const bool ok = onvif_tr2_GetProfiles(dev, &req, &res) != 0 && res.Profiles != nullptr;
        if (ok) {
            // The request named one token, so only the first node of the list is used.
            const onvif_ConfigurationSet& c = res.Profiles->MediaProfile.Configurations;
            out.profileRead = true;
            out.hasVideoSource = c.VideoSourceFlag;
            out.hasAudioSource = c.AudioSourceFlag;
            if (c.VideoEncoderFlag)
                out.held[VideoEncoder] = textField(c.VideoEncoder.token);
            if (c.AudioEncoderFlag)
                out.held[AudioEncoder] = textField(c.AudioEncoder.token);
            if (c.AnalyticsFlag)
                out.held[Analytics] = textField(c.Analytics.token);
            if (c.PTZFlag)
                out.held[PTZ] = textField(c.PTZ.token);
            if (c.MetadataFlag)
                out.held[Metadata] = textField(c.Metadata.token);
        }
        // Frees the list on both paths; c refers into its first node, so the tokens must be taken
        // before this.
        onvif_free_MediaProfiles(&res.Profiles);
        if (!ok)
            return;
        tr2_GetConfiguration byProfile {};
        byProfile.ProfileTokenFlag = 1;
        copyTextField(byProfile.ProfileToken, token);
        readOffered(dev, &byProfile, kMedia2Offered, out);
    }

    // The sources are part of the create request itself, so there are no later calls to refuse and
    // refused stays empty.
    void create(ONVIF_DEVICE* dev, const CreateRequest& request, WriteResult& out) const override
    {
        tr2_CreateProfile_REQ req {};
        copyTextField(req.Name, request.name);
        // The count doubles as the next free index: with audio alone, the audio source lands in
        // Configuration[0] and the count becomes 1, leaving no gap for the missing video entry.
        if (request.video)
            setRef(req.Configuration[req.ConfigurationCount++], "VideoSource", &request.videoToken);
        if (request.audio)
            setRef(req.Configuration[req.ConfigurationCount++], "AudioSource", &request.audioToken);
        tr2_CreateProfile_RES res {};
        out.accepted = onvif_tr2_CreateProfile(dev, &req, &res) != 0;
        if (!out.accepted) {
            out.reason = errorText(dev);
            return;
        }
        readProfiles(dev, out.profiles);
    }

    // Sorts the kinds into one add and one remove request and sends each only if it has entries.
    // Repeats are judged for a whole request, not for each kind as over Media.
    void applyEdit(ONVIF_DEVICE* dev, const QString& token, const std::array<EditChoice, EditKindCount>& choice,
        const std::array<QString, EditKindCount>& held, WriteResult& out) const override
    {
        tr2_AddConfiguration_REQ add {};
        copyTextField(add.ProfileToken, token);
        tr2_RemoveConfiguration_REQ drop {};
        copyTextField(drop.ProfileToken, token);
        // Both start true and fall to false at the first kind that is a real change. With encoder
        // "V1" held and chosen again, but PTZ "P1" chosen where nothing was held, addRepeats ends
        // false and a refusal of the add is told.
        bool addRepeats = true;
        bool dropRepeats = true;
        for (int kind = 0; kind < EditKindCount; kind++) {
            if (choice[kind].checked) {
                // The token goes along even when empty: the camera says what it makes of it.
                setRef(add.Configuration[add.ConfigurationCount++], kTypes[kind], &choice[kind].token);
                addRepeats = addRepeats && !held[kind].isEmpty() && held[kind] == choice[kind].token;
            } else {
                setRef(drop.Configuration[drop.ConfigurationCount++], kTypes[kind], nullptr);
                dropRepeats = dropRepeats && held[kind].isEmpty();
            }
        }
        out.accepted = true;
        // A zero count skips the call, so a page with every kind unticked sends no empty add
        // request.
        if (add.ConfigurationCount > 0 && !onvif_tr2_AddConfiguration(dev, &add, nullptr) && !addRepeats)
            out.refused = errorText(dev);
        // The remove is sent before refused is looked at, so a refused add doesn't stop it; the
        // test only keeps the add's text from being overwritten.
        if (drop.ConfigurationCount > 0 && !onvif_tr2_RemoveConfiguration(dev, &drop, nullptr) && !dropRepeats
            && out.refused.isEmpty())
            out.refused = errorText(dev);
        readProfiles(dev, out.profiles);
    }

    void remove(ONVIF_DEVICE* dev, const QString& token, WriteResult& out) const override
    {
        // Over Media when the camera has it; a Media2-only camera deletes over Media2,
        // where a Media request would reach no service.
        char profile[100] = {};
        // The Media2 delete takes the bare token text, not a request record, hence the separate
        // buffer.
        copyTextField(profile, token);
        if (dev->Capabilities.Media.support) {
            trt_DeleteProfile_REQ req {};
            copyTextField(req.ProfileToken, token);
            out.accepted = onvif_trt_DeleteProfile(dev, &req, nullptr) != 0;
        } else {
            out.accepted = onvif_tr2_DeleteProfile(dev, profile, nullptr) != 0;
        }
        if (!out.accepted) {
            out.reason = errorText(dev);
            return;
        }
        readProfiles(dev, out.profiles);
    }
};

} // namespace

// A call set fills one of the two pointers and the other stays null. Copying is deleted in the
// class because two copies would free the same lists twice.
Profiles::~Profiles()
{
    onvif_free_profiles(&media);
    onvif_free_MediaProfiles(&media2);
}

// The caller owns the result. Neither class has data members, so one object can serve any number
// of calls and devices.
std::unique_ptr<Calls> Calls::make(bool media2)
{
    if (media2)
        return std::make_unique<Media2Calls>();
    return std::make_unique<MediaCalls>();
}

// Takes the error from the device record, so callers fetch it straight after the failed call and
// before the next one on that device.
QString errorText(ONVIF_DEVICE* dev)
{
    return QString::fromUtf8(onvif_GetErrString(dev));
}

} // namespace channels
