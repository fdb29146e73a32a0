// The device information read on its working record, and the hand-over of its
// results to the stored record.
#include "app/device_read_job.h"

#include "app/device_labels.h"
#include "onvif/device_state/onvif_transfer_reads.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/device/tds_res.h"

#include <cstdlib>
#include <cstring>

// Takes one device read through three calls that share a DeviceReadJob: makeDeviceReadJob copies
// the stored record, runDeviceReadJob fills the copy and the result flags, applyDeviceReadJob
// moves results back. The bit mask job.read.lists links the last two: a list whose bit is unset
// keeps its stored contents. List ownership travels with the pointer, and moveList nulls the
// working one, so the release here cannot reach a list the stored record has taken over.
DeviceReadJob::~DeviceReadJob()
{
    release_device_read(&working.onvif_device);
}

std::unique_ptr<DeviceReadJob> makeDeviceReadJob(const ONVIF_DEVICE_EX& stored, int slot,
    const DeviceReadSettings& settings, IsLocalHost isLocal)
{
    auto job = std::make_unique<DeviceReadJob>();
    job->slot = slot;
    job->serial = stored.store_serial;
    job->hasOwner = stored.owner != nullptr;
    job->settings = settings;
    job->isLocal = isLocal ? std::move(isLocal) : systemIsLocalHost();
    const ONVIF_PROFILE* current = stored.onvif_device.curProfile;
    if (current != nullptr)
        job->rememberedToken = QString::fromUtf8(current->token);

    // Everything but the lists, the subscription and the snapshot bytes.
    job->working = device_ex_plain_copy(stored);
    ONVIF_DEVICE& onvif = job->working.onvif_device;
    // A current profile pointer would refer into the stored record's own list, so the working
    // record starts without one and the token taken above carries the choice. The subscription
    // likewise stays with the stored record.
    onvif.curProfile = nullptr;
    onvif.subscribed = 0;
    onvif.pullPoint = 0;
    return job;
}

namespace {

bool wantsMedia2(const DeviceReadJob& job, const ONVIF_DEVICE* device)
{
    if (!job.hasOwner)
        return false;
    if (job.settings.media2)
        return true;
    // Past this point Media2 is wanted just for secure streaming. For example, with media2 off in
    // Automatic mode and srtpRequired false, the device's SecureRTSPStreaming flag alone decides.
    if (job.working.is_p2p != 0)
        return false;
    const LiveTransportMode mode = job.settings.mode;
    return mode == LiveTransportRtspsOnly ||
           (mode == LiveTransportAutomatic &&
               (job.settings.srtpRequired || device->Capabilities.Media2.StreamingCapabilities.SecureRTSPStreaming));
}

bool httpTransport(const DeviceReadJob& job)
{
    // The two settings are never combined: with is_p2p 0 and rtspOverHttp true, Automatic mode
    // still gives false.
    return job.working.is_p2p != 0 ? job.settings.rtspOverHttp : job.settings.mode == LiveTransportHttpTunnel;
}

DeviceReadPlan planFor(const DeviceReadJob& job)
{
    DeviceReadPlan plan;
    plan.extras = false;
    plan.snapshot = true;
    plan.snapshotToken = job.rememberedToken.toStdString();
    if (httpTransport(job)) {
        plan.transport = TransportProtocol_HTTP;
        plan.media2Protocol = "RtspOverHttp";
    } else if (job.settings.rtpOverUdp || job.settings.rtpMulticast) {
        // Unicast wins when both UDP settings are on; with neither, the plan keeps its default
        // transport.
        plan.transport = TransportProtocol_UDP;
        plan.media2Protocol = job.settings.rtpOverUdp ? "RtspUnicast" : "RtspMulticast";
    }
    plan.media = job.hasOwner ? MediaChoice::Auto : MediaChoice::Media1;
    // The lambda holds the job by reference, so the plan must not outlive it; runDeviceReadJob
    // uses the plan within a single call.
    plan.wantMedia2 = [&job](const ONVIF_DEVICE* device) { return wantsMedia2(job, device); };
    return plan;
}

// The maker's devices without a name of their own are named by their host name.
void readHostname(DeviceReadJob& job)
{
    const ONVIF_DEVICE_EX& device = job.working;
    if (!isVextoraOnvifDevice(DeviceFacts(&device)) || !onvifDeviceScopeName(DeviceFacts(&device)).isEmpty() ||
        !onvifHostnameLabel(QString::fromUtf8(device.onvif_device.binfo.XAddr.host)).isEmpty())
        return;
    // The request runs on a struct copy, so its timeout and any error it records stay out of the
    // working record, whose errCode and authFailed are later applied. The copy shares the list
    // pointers and must not be released.
    ONVIF_DEVICE copy = device.onvif_device;
    const int timeout = device.onvif_device.timeout;
    // Caps the wait at 800 and replaces unusable values: 500 stays 500, while 0 and 5000 both
    // become 800.
    copy.timeout = timeout >= 1 && timeout <= 799 ? timeout : 800;
    tds_GetHostname_RES res;
    memset(&res, 0, sizeof(res));
    if (!onvif_tds_GetHostname(&copy, nullptr, &res))
        return;
    res.Name[sizeof(res.Name) - 1] = '\0';
    // Set even if the label turns out empty, which keeps "answered without a usable name" apart
    // from "not read".
    job.hostnameRead = true;
    job.hostname = onvifHostnameLabel(QString::fromUtf8(res.Name));
}

} // namespace

void runDeviceReadJob(DeviceReadJob& job)
{
    ONVIF_DEVICE& onvif = job.working.onvif_device;
    job.read = run_device_read(&onvif, planFor(job));
    if (job.read.media_used != 0) {
        // Addresses are fitted before discovery because discovery uses each profile's StreamUri as
        // a map key; the other order would key routes by addresses the record no longer holds.
        streamUriCheck(&job.working, job.isLocal);
        job.routes = discoverSecureLiveRoutes(&job.working, job.read.media_used == 2, job.settings.mode,
            job.settings.srtpRequired, job.isLocal);
        job.routesRead = true;
    }
    job.ok = job.read.ok;
    // A p2p device ends here with the mark cleared, whatever the read gave, and its host name is
    // not asked for.
    if (job.working.is_p2p != 0) {
        job.clearLogin = true;
        return;
    }
    if (job.read.unreachable)
        return; // the login-required mark stays as it was
    // A refusal counts only if the read as a whole failed; a partly refused read that is still ok
    // goes on and clears the mark.
    if (job.read.refused && !job.ok) {
        job.refused = true;
        return;
    }
    if (job.ok)
        readHostname(job);
    job.clearLogin = true;
}

namespace {

template <typename List> void moveList(List*& to, List*& from, void (*release)(List**))
{
    // The old list is freed even when from is null: a read that succeeded with no entries empties
    // the stored list.
    release(&to);
    to = from;
    from = nullptr;
}

} // namespace

// A job can be applied once: the bits in lists stay set while the working pointers become null, so
// a second call would empty the stored lists. A current profile present in stored now takes
// precedence over rememberedToken, so a selection changed during the read survives.
void applyDeviceReadJob(DeviceReadJob& job, ONVIF_DEVICE_EX* stored)
{
    ONVIF_DEVICE& to = stored->onvif_device;
    ONVIF_DEVICE& from = job.working.onvif_device;
    const uint32_t lists = job.read.lists;

    // The current profile is let go of before its list may be replaced.
    const QByteArray token =
        to.curProfile != nullptr ? QByteArray(to.curProfile->token) : job.rememberedToken.toUtf8();
    to.curProfile = nullptr;

    if (lists & ReadVideoSources)
        moveList(to.VideoSources, from.VideoSources, onvif_free_VideoSources);
    if (lists & ReadAudioSources)
        moveList(to.AudioSources, from.AudioSources, onvif_free_AudioSources);
    if (lists & ReadProfiles)
        moveList(to.profiles, from.profiles, onvif_free_profiles);
    if (lists & ReadMediaProfiles)
        moveList(to.MediaProfiles, from.MediaProfiles, onvif_free_MediaProfiles);
    if (lists & ReadVideoSourceConfigurations)
        moveList(to.VideoSourceConfigurations, from.VideoSourceConfigurations, onvif_free_VideoSourceConfigurations);
    if (lists & ReadAudioSourceConfigurations)
        moveList(to.AudioSourceConfigurations, from.AudioSourceConfigurations, onvif_free_AudioSourceConfigurations);
    if (lists & ReadVideoEncoderConfigurations)
        moveList(
            to.VideoEncoderConfigurations, from.VideoEncoderConfigurations, onvif_free_VideoEncoderConfigurations);
    if (lists & ReadAudioEncoderConfigurations)
        moveList(
            to.AudioEncoderConfigurations, from.AudioEncoderConfigurations, onvif_free_AudioEncoderConfigurations);
    if (lists & ReadPTZNodes)
        moveList(to.PTZNodes, from.PTZNodes, onvif_free_PTZNodes);
    if (lists & ReadPTZConfigurations)
        moveList(to.PTZConfigurations, from.PTZConfigurations, onvif_free_PTZConfigurations);
    if (lists & ReadDeviceInformation)
        to.DeviceInformation = from.DeviceInformation;
    // These fields have no bit in lists and are copied after failed reads too, which is how the
    // error state reaches the stored record.
    to.Capabilities = from.Capabilities;
    to.timeType = from.timeType;
    to.devTime = from.devTime;
    to.fetchTime = from.fetchTime;
    to.errCode = from.errCode;
    to.authFailed = from.authFailed;
    to.fault = from.fault;

    // The lookup has to follow the list moves, since it must return a pointer into the list now
    // stored. If the token "P2" is gone and the list holds "P0" and "P1", "P0" becomes current; an
    // empty list leaves null.
    ONVIF_PROFILE* current = token.isEmpty() ? nullptr : onvif_find_profile(to.profiles, token.constData());
    to.curProfile = current != nullptr ? current : to.profiles;

    if (!job.read.snapshot.empty()) {
        char* bytes = static_cast<char*>(malloc(job.read.snapshot.size()));
        // The old picture is freed only once the new buffer exists, so a failed allocation leaves
        // bytes and length matching.
        if (bytes != nullptr) {
            memcpy(bytes, job.read.snapshot.data(), job.read.snapshot.size());
            FreeBuff(stored->snapshot_data);
            stored->snapshot_data = bytes;
            stored->snapshot_len = int32_t(job.read.snapshot.size());
            stored->snapshot_changed = 1;
        }
    }
    // With neither flag set, as after an unreachable device, the mark keeps its value.
    if (job.refused)
        stored->login_required = 1;
    else if (job.clearLogin)
        stored->login_required = 0;
}
