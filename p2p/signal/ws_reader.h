// The WebSocket client's frame reader: takes received bytes and gives whole
// messages (RFC 6455 sections 5.2 to 5.5), reassembling fragments. Bounded: no
// frame and no message may reach WS_MAXMESSAGE bytes, so it never holds more than
// one frame's worth plus what the last read brought.
#pragma once

#include <cstddef>
#include <string>

namespace vxp2p {

class WsMessageReader {
public:
    enum class Step {
        NeedMore, // no whole message yet
        Message,  // a whole text or binary message
        Ping,     // a ping to answer with its payload
        Close,    // the peer's close frame
        Error,    // a frame that breaks the protocol or the bounds; the reader is done
    };

    // Appends received bytes.
    void append(const char* data, size_t size);
    // Takes the next step out of the bytes held. Message and Ping put the payload in
    // *payload, Error a short reason. Pongs are taken silently.
    Step next(std::string* payload);
    // Forgets every byte and any message half read.
    void clear();

    // Bytes held: frames not yet whole plus a fragmented message's parts.
    size_t heldBytes() const { return in_.size() + partial_.size(); }

private:
    std::string in_;
    std::string partial_;
    bool inFragments_ = false;
};

} // namespace vxp2p
