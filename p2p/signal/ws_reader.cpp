// The WebSocket client's frame reader: frames out of received bytes, control frames
// told apart, fragments joined within the message bound.
#include "p2p/signal/ws_reader.h"

#include "base/ws_frame.h"

#include <algorithm>
#include <cstdint>

namespace vxp2p {

namespace {

enum : uint8_t { kContinuation = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };

} // namespace

void WsMessageReader::append(const char* data, size_t size)
{
    in_.append(data, size);
}

void WsMessageReader::clear()
{
    in_.clear();
    partial_.clear();
    inFragments_ = false;
}

WsMessageReader::Step WsMessageReader::next(std::string* payload)
{
    // Once a frame is refused, the start of the next one can't be known, so everything held is
    // thrown away. The reason replaces whatever payload held.
    auto error = [this, payload](const char* why) {
        clear();
        *payload = why;
        return Step::Error;
    };
    while (!in_.empty()) {
        WS_FRAME frame{};
        frame.data = reinterpret_cast<uint8_t*>(in_.data());
        // The frame length field is 32 bits wide, so a larger buffer is offered only up to that
        // limit.
        frame.avail_len = static_cast<uint32_t>(std::min<size_t>(in_.size(), UINT32_MAX));
        const int decoded = ws_decode_data(&frame);
        if (decoded < 0)
            return error("frame over the 1 MiB bound or with a 64-bit length");
        if (decoded == 0)
            return Step::NeedMore;
        const uint8_t opcode = static_cast<uint8_t>(frame.opcode);
        const bool fin = frame.fin != 0;
        // The body is copied before the erase shifts in_, because frame.data points into it. With
        // a 2-byte header, a 5-byte payload and 9 bytes held, 7 go and 2 stay for the next frame.
        std::string body(in_, frame.header_len, frame.payload_len);
        in_.erase(0, static_cast<size_t>(frame.header_len) + frame.payload_len);

        // Control frames may arrive between the fragments of a message, so a ping or pong leaves
        // partial_ and inFragments_ alone.
        if (opcode >= kClose) {
            if (!fin || body.size() > 125)
                return error("malformed control frame");
            if (opcode == kPing) {
                *payload = std::move(body);
                return Step::Ping;
            }
            if (opcode == kClose) {
                // Bytes behind a close frame are dropped with it, and its payload is not handed
                // out.
                clear();
                return Step::Close;
            }
            if (opcode != kPong)
                return error("unknown control frame");
            continue;
        }
        if (opcode == kContinuation) {
            if (!inFragments_)
                return error("continuation without a message");
        } else if (opcode == kText || opcode == kBinary) {
            if (inFragments_)
                return error("new message inside a fragmented one");
            partial_.clear();
            inFragments_ = true;
        } else {
            return error("unknown frame type");
        }
        // Checked before the append, so partial_ never reaches the bound, not even by one byte.
        if (partial_.size() + body.size() >= WS_MAXMESSAGE)
            return error("message over the 1 MiB bound");
        partial_ += body;
        if (fin) {
            inFragments_ = false;
            *payload = std::move(partial_);
            // A moved-from string has unspecified content; clearing it keeps heldBytes() right.
            partial_.clear();
            return Step::Message;
        }
    }
    return Step::NeedMore;
}

} // namespace vxp2p
