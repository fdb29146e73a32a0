// A WebRTC data channel seen through plain C++ types. Callbacks run on the event
// thread of the peer that made the channel, in the order the library raised them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class RtcSendResult {
    Sent,
    Closed,    // the channel is not open
    QueueFull, // too much is waiting in the send buffer
    TooLarge,  // over the remote peer's maximum message size
};

// The largest message the library takes in: a larger one never arrives, and the
// channel carries nothing after it (its receive buffer; measured in docs/bounds.md).
constexpr size_t kRtcLargestIncomingMessage = 5u * 1024 * 1024;

// The most a channel holds queued for sending (what bufferedAmount counts); a send
// past it is refused with QueueFull. The library's own send buffer closes the
// channel when it overflows, so we refuse earlier.
constexpr uint64_t kRtcMaxQueuedBytes = 8u * 1024 * 1024;

inline bool rtcSent(RtcSendResult r)
{
    return r == RtcSendResult::Sent;
}
const char* rtcSendResultText(RtcSendResult r);

class RtcChannel {
public:
    struct Callbacks {
        std::function<void()> on_open;
        std::function<void()> on_closed;
        // data holds the message bytes; binary tells a binary message from a text one.
        std::function<void(const std::string& data, bool binary)> on_message;
    };

    virtual ~RtcChannel() = default;

    virtual std::string label() const = 0;
    virtual bool isOpen() const = 0;
    // Replaces the callbacks; events raised before a callback was set are dropped.
    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Queues one message without waiting for the library's thread, which sends it in
    // the order queued; Sent once queued. Safe from any thread of ours, also while the
    // peer closes.
    virtual RtcSendResult sendText(std::string_view text) = 0;
    virtual RtcSendResult sendBinary(const uint8_t* data, size_t size) = 0;
    // Bytes queued and not yet handed to the transport (at most kRtcMaxQueuedBytes).
    virtual uint64_t bufferedAmount() const = 0;
    // Largest message the remote peer takes (its a=max-message-size).
    virtual size_t maxMessageSize() const = 0;
    virtual void close() = 0;
};
