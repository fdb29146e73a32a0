// What the channel managers ask of a camera, run on a worker with the working copy
// of the device: one call set over Media, one over Media2. Each write ends with
// the profiles read again, so a change and the tree it leaves are one step.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/model/onvif_list.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>



namespace channels {

// The kinds of the edit page, in the order Apply sends them.
enum EditKind { VideoEncoder, AudioEncoder, Analytics, PTZ, Metadata, EditKindCount };

struct NamedToken {
    QString name;
    QString token;
};

// A profile list as the camera answered; owns its lists.
struct Profiles {
    bool ok = false;
    ONVIF_PROFILE* media = nullptr;
    _MediaProfileList* media2 = nullptr;
    Profiles() = default;
    Profiles(const Profiles&) = delete;
    Profiles& operator=(const Profiles&) = delete;
    ~Profiles();
};

struct Sources {
    QList<NamedToken> video;
    QList<NamedToken> audio;
};

// The edit page: what the profile holds and what each kind offers.
struct EditRead {
    bool profileRead = false;
    bool hasVideoSource = false;
    bool hasAudioSource = false;
    std::array<QString, EditKindCount> held;
    std::array<QList<NamedToken>, EditKindCount> offered;
};

struct EditChoice {
    bool checked = false;
    QString token;
};

struct CreateRequest {
    QString name;
    bool video = false;
    QString videoToken;
    bool audio = false;
    QString audioToken;
};

// The end of a write: whether the main call was accepted, the first refusal worth
// telling (empty: none) and the profiles read after it.
struct WriteResult {
    bool accepted = false;
    QString reason;  // the main call's refusal
    QString refused; // a later call's refusal that the operator is told of
    Profiles profiles;
};

class Calls {
public:
    virtual ~Calls() = default;
    static std::unique_ptr<Calls> make(bool media2);

    virtual bool readProfiles(ONVIF_DEVICE* dev, Profiles& out) const = 0;
    virtual void readSources(ONVIF_DEVICE* dev, Sources& out) const = 0;
    virtual void readEdit(ONVIF_DEVICE* dev, const QString& token, EditRead& out) const = 0;
    virtual void create(ONVIF_DEVICE* dev, const CreateRequest& request, WriteResult& out) const = 0;
    // Sends every kind as chosen; a refusal of a call that repeats what the
    // profile held (held) is not told.
    virtual void applyEdit(ONVIF_DEVICE* dev, const QString& token, const std::array<EditChoice, EditKindCount>& choice,
        const std::array<QString, EditKindCount>& held, WriteResult& out) const = 0;
    virtual void remove(ONVIF_DEVICE* dev, const QString& token, WriteResult& out) const = 0;
};

QString errorText(ONVIF_DEVICE* dev);

} // namespace channels
