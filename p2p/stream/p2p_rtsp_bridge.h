// P2PRtspClientBridge: one running stream over a data channel of its own. It
// binds the agent's stream channel ("rtspch" + MD5 of the address) to a player's
// delivery handle, reads the channel's messages (CONFIG, frame fragments and the
// agent's texts), reassembles fragmented access units within fixed memory bounds
// and hands each whole one to the player.
//
// Threads: the channel's callbacks, and so reassembly and the hand-over, run on
// the session's event thread, one message at a time; the frame assembly is
// touched only there. stop(), state() and counters() may be called from any thread.
//
// Wire format of a binary message: byte 0 type (1 CONFIG, 2 fragment), byte 1 the
// video codec of a CONFIG; from byte 2 the CONFIG's codec data, or a fragment's
// payload: count (u16 BE), index (u16 BE, from 0), total frame size (u32 BE), data.
#pragma once

#include "media/player/rtsp_player_p2p.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtcChannel;

class P2PRtspClientBridge : public std::enable_shared_from_this<P2PRtspClientBridge> {
public:
    // Bounds on one frame: its announced size and fragment count. A frame over
    // either is dropped, so the assembly never holds more than kMaxFrameBytes.
    static constexpr size_t kMaxFrameBytes = 8u * 1024u * 1024u;
    static constexpr unsigned kMaxFragments = 1024;
    // Largest fragment payload read at all (header included).
    static constexpr size_t kMaxPayloadBytes = 2097152;
    // A header plus at least something: count, index, total.
    static constexpr size_t kFragmentHeaderBytes = 8;

    enum State : int32_t { Created = 0, Bound = 1, Open = 2, Closed = 3 };

    // The frame being reassembled.
    struct FrameAssembly {
        uint16_t fragmentCount = 0;
        uint32_t expectedSize = 0;
        uint16_t received = 0;
        size_t heldBytes = 0; // bytes in the slots
        std::vector<std::vector<uint8_t>> fragments;
        std::vector<uint8_t> present; // one flag per slot (a fragment may carry no data)
    };

    // What the bridge did, for the tools and tests.
    struct Counters {
        uint64_t configs = 0;
        int lastConfigCodec = 0;
        size_t lastConfigBytes = 0;
        uint64_t framesDelivered = 0;   // handed to the player (or to no player, once retired)
        uint64_t framesCorrupted = 0;   // joined length differed from the announced total
        uint64_t framesOverBounds = 0;  // dropped: over a bound, or past the announced total
        uint64_t fragmentsTooSmall = 0; // payload under the header's 8 bytes
        uint64_t fragmentsAbnormal = 0; // payload over kMaxPayloadBytes
        uint64_t fragmentsDuplicate = 0;
        uint64_t fragmentsOutOfRange = 0;
        uint64_t unknownMessages = 0;
        uint64_t stopTexts = 0;
        size_t assemblyBytes = 0;     // held by the assembly now
        size_t peakAssemblyBytes = 0; // most it ever held
        int boundWarnings = 0;        // WARN lines for dropped frames over a bound (one per stream)
    };

    // The pacing decision of one hand-over: how long after the previous one it came
    // (-1 for the first) and how long the bridge held it back (always 0: the player
    // paces by frame rate, and this thread carries every channel of the session).
    struct PushDecision {
        int64_t gapMs;
        int heldMs;
    };

    // All three are kept; delivery may be null (then frames go nowhere).
    P2PRtspClientBridge(std::string address, std::string label, std::shared_ptr<P2PPlayerDelivery> delivery);
    // Stops the bridge.
    ~P2PRtspClientBridge();
    P2PRtspClientBridge(const P2PRtspClientBridge&) = delete;
    P2PRtspClientBridge& operator=(const P2PRtspClientBridge&) = delete;

    // Binds the stream channel and installs its callbacks; onClosed runs (on the
    // channel's thread) when the agent closes it while the bridge runs. The bridge
    // must be owned by a std::shared_ptr. Nothing once stopped.
    void onDataChannel(const std::shared_ptr<RtcChannel>& channel, std::function<void()> onClosed);
    // Stops for good: drops the channel's callbacks and closes it, or only lets it go
    // when the agent closes it. Idempotent.
    void stop(bool closeChannel = true);

    // One message of the stream channel, as the channel delivers it.
    void onMessage(const std::string& data, bool binary);
    // Reassembly of one fragment payload (from its count field on).
    void handleRtpFragment(const uint8_t* payload, size_t length);
    // Hands one whole access unit to the player.
    void pushFrameWithPacing(const uint8_t* frame, size_t length);
    int64_t getTickMs() const;

    const std::string& address() const { return address_; }
    const std::string& label() const { return label_; }
    const std::shared_ptr<P2PPlayerDelivery>& delivery() const { return delivery_; }
    int state() const { return state_.load(); }
    bool stopped() const { return stopped_.load(); }
    // Messages that reached the bridge on its channel, counted also once stopped.
    uint64_t messagesSeen() const { return messagesSeen_.load(); }
    Counters counters() const;

    // Test seams: the clock read for pacing (steady milliseconds), a view of every
    // whole frame before its hand-over (on the message thread), and the last
    // pacing decisions (at most 256).
    void setTickSource(std::function<int64_t()> tick) { tick_ = std::move(tick); }
    void setFrameObserver(std::function<void(const uint8_t*, size_t)> observer)
    {
        frameObserver_ = std::move(observer);
    }
    std::vector<PushDecision> pushDecisions() const;

private:
    void onChannelOpen();
    void onChannelClosed(const std::shared_ptr<RtcChannel>& channel, const std::function<void()>& onClosed);
    void handleBinary(const std::string& data);
    void handleText(const std::string& data);
    void dropFrameOverBounds(const char* why, size_t value);
    void clearAssembly();

    const std::string address_;
    const std::string label_;
    std::shared_ptr<RtcChannel> channel_; // guarded by mutex_
    mutable std::mutex mutex_;
    const std::shared_ptr<P2PPlayerDelivery> delivery_;
    std::atomic<int32_t> state_{Created};
    std::atomic<bool> stopped_{false};
    std::atomic<uint64_t> messagesSeen_{0};
    FrameAssembly assembly_;
    std::atomic<bool> assembling_{false};
    int64_t lastPushMs_ = 0;
    bool unitTraced_ = false; // the first access unit was marked in the open's trace

    std::vector<uint8_t> frame_; // the access unit being handed over
    mutable std::mutex countersMutex_;
    Counters counters_;
    std::vector<PushDecision> decisions_;
    std::function<int64_t()> tick_;
    std::function<void(const uint8_t*, size_t)> frameObserver_;
};
