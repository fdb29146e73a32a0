// What the device store uses of the remote-access layer, reached through a hook that
// layer registers at start-up. Until then there is no agent: no remote device is
// listed and no peer is alive. The staging records of remote devices live here.
#pragma once

#include "app/onvif_device_ex.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One camera advertised by a remote agent, copied by value. Texts are
// NUL-terminated and cut to their width minus one.
typedef struct {
    char uuid[64];          // the record's key, as a rule without "urn:uuid:"
    char name[128];
    char xaddr[256];        // device service address, "p2p://" scheme
    char ip[64];            // address on the agent's network
    char mac[64];
    char firmware[64];
    char manufacturer[64];
    char model[64];
    char user[64];          // ONVIF user name
    char pass[64];          // ONVIF password
    char first_uri[256];    // first advertised "rtsp://p2p://" address
    char stream_uri[3][256]; // advertised addresses of streams 1, 2 and 3
    char main_uri[256];     // address of the profile named main
    char sub_uri[256];      // address of the profile named sub
    int32_t online;         // 1 online, 0 offline
    int32_t listed;
    int32_t port;           // ONVIF port
    int32_t mirrored;
} p2p_device_info;

class CRtspPlayer;
class RtcChannel; // a data channel of the remote-access layer; opaque above it
struct P2PPlayerDelivery;

// What a tile uses to play a stream of an agent: the session's stream table. A tile
// knows the control channel by its token only, never holds the channel: each channel
// the session binds gets a token of its own (0: none). This base refuses every stream.
class P2PStreamLink {
public:
    virtual ~P2PStreamLink() = default;
    // Binds the player's delivery to address and asks the agent for the stream on
    // the control channel of controlToken (0: the session's): 0 submitted, 1 control
    // link not ready (also when that channel is gone), 2 already open, 3 not possible.
    virtual int attachPlayerToRtspToken(const std::string& address, CRtspPlayer* player, uint64_t controlToken)
    {
        (void)address;
        (void)player;
        (void)controlToken;
        return 3;
    }
    // True while that delivery is registered for address or its stream runs for it.
    virtual bool hasRtspPlayback(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery) const
    {
        (void)address;
        (void)delivery;
        return false;
    }
    // Unregisters the delivery and asks the agent to close the stream, on the control
    // channel of controlToken while that is still the session's and open.
    virtual void releaseRtspPlayback(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery,
                                     uint64_t controlToken)
    {
        (void)address;
        (void)delivery;
        (void)controlToken;
    }
    // "closeStream" for address on the session's open control channel.
    virtual void requestCloseRtspStream(const std::string& address) { (void)address; }
    // Forgets the stream and stops its local end; tells the agent nothing.
    virtual void stopRtspStream(const std::string& address) { (void)address; }
};

// The state of one agent session, as the store and the tiles need it.
class P2PPeerLink {
public:
    virtual ~P2PPeerLink() = default;
    // The control data channel exists and is open.
    virtual bool controlChannelOpen() const = 0;
    // 0 idle, 1 no offer, 2 connecting, 3 waiting channel, 4 connected, 5 failed,
    // 6 verify code error.
    virtual int overallSessionState() const = 0;
    // Why the session is not connected, as an English sentence (p2pSessionReasonLabel
    // translates it); empty when it is connected or gave no reason.
    virtual std::string stateReason() const { return {}; }
    // One profile the agent advertised for a camera.
    struct AdvertisedProfile {
        std::string uri;
        std::string name;
        std::string token;
    };
    // A copy of the profiles advertised for the camera with that uuid, in the
    // agent's order; none for an unknown camera (and until the layer advertises).
    virtual std::vector<AdvertisedProfile> advertisedProfiles(const std::string& cameraUuid) const
    {
        (void)cameraUuid;
        return {};
    }

    // The peer's control data channel ("onvifch"), or none.
    virtual std::shared_ptr<RtcChannel> getOnvifChannel() const { return nullptr; }

    // The token of the control channel, for the tiles (0: none; see P2PStreamLink).
    virtual uint64_t controlToken() const { return 0; }
    // token names the session's control channel, and that channel is open.
    virtual bool controlTokenOpen(uint64_t token) const
    {
        (void)token;
        return false;
    }
    // The session is connected (state "Connected").
    virtual bool isConnected() const { return overallSessionState() == 4; }
    // The session's streams, as a tile plays them; a link without streams refuses
    // every one.
    virtual P2PStreamLink& streamLink() const;
};

// The registry the remote-access layer offers. Both functions may be called from
// any thread; each locks the registry itself.
class P2PRegistry {
public:
    virtual ~P2PRegistry() = default;
    // Zero-fills capacity records of buffer, copies up to capacity records of the
    // merged device list and returns how many; without a buffer, the list's length.
    virtual int listDevices(p2p_device_info* buffer, int capacity) = 0;
    // The live session registered for uuid, or none.
    virtual std::shared_ptr<P2PPeerLink> peerForUuid(const std::string& uuid) = 0;
    // Copies the record of the camera uuid names (p2pSameCamera) into *out; false when none.
    virtual bool findDevice(const std::string& uuid, p2p_device_info* out)
    {
        (void)uuid;
        (void)out;
        return false;
    }
};

// Registers the registry (null: no agent). The caller keeps it alive until it
// registers null again.
void p2p_register_registry(std::shared_ptr<P2PRegistry> registry);

int p2p_list_devices(p2p_device_info* buffer, int capacity);
std::shared_ptr<P2PPeerLink> p2p_get_peer_for_uuid(const std::string& uuid);
// A copy of the merged record of the camera uuid names (p2pSameCamera), in a record of the calling
// thread that stays valid until that thread calls again; null for an absent or empty
// uuid, no match or no registry.
const p2p_device_info* p2p_find_ui_device(const char* uuid);

// "Idle", "No offer", "Connecting", "Waiting channel", "Connected", "Failed",
// "Verify code error", else "Unknown".
const char* p2pSessionStateToText(int state);

// Fills the next of 64 staging records (zeroed; endpoint reference "urn:uuid:" +
// uuid in lower case prefix, type 1, the scopes, the display name) and returns it;
// null for a missing uuid or when all 64 are used. They live for the process.
ONVIF_DEVICE_EX* onvif_client_create_device_for_p2p(const char* uuid, const char* name,
    const char* manufacturer, const char* model);

// The one lock of the 64 staging records: creation takes it, and so do the
// registry's merges and the store's synchronisation around their reads and writes
// of a record. Recursive, so that a holder may create.
std::recursive_mutex& p2p_staging_mutex();
// Staging records in use, and one of them (null out of range); read and written
// under p2p_staging_mutex.
int p2p_staging_count();
ONVIF_DEVICE_EX* p2p_staging_record(int index);

// Tests start each case with unused staging records.
void p2p_reset_staging_for_tests();
