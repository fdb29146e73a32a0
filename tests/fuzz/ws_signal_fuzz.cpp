// Fuzz target: the signalling WebSocket's frame reader fed the same bytes whole and
// in pieces of the size the client reads (at most 4096), and every message read as a
// signalling server reply. Both feeds give the same steps; the reader never holds
// more than one frame and one message below the 1 MiB bound.
#include "base/ws_frame.h"
#include "p2p/signal/signal_reply.h"
#include "p2p/signal/ws_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Step = vxp2p::WsMessageReader::Step;
using Steps = std::vector<std::pair<Step, std::string>>;

// Takes steps until the reader needs more bytes or ends; false once it ended.
bool drain(vxp2p::WsMessageReader& reader, Steps& steps)
{
    for (;;) {
        std::string payload;
        const Step step = reader.next(&payload);
        if (step == Step::NeedMore) {
            // An incomplete frame stays under the bound, so does a message half read.
            if (reader.heldBytes() >= 2 * static_cast<size_t>(WS_MAXMESSAGE) + 14 + 4096)
                abort();
            return true;
        }
        if (step == Step::Message) {
            if (payload.size() >= WS_MAXMESSAGE)
                abort();
            const P2PSignalReply reply = p2pReadSignalReply(payload);
            if (reply.kind != P2PSignalReply::Kind::Ok && !reply.offer.empty())
                abort();
        }
        if (step == Step::Ping && payload.size() > 125)
            abort();
        steps.emplace_back(step, std::move(payload));
        if (step == Step::Close || step == Step::Error) {
            if (reader.heldBytes() != 0)
                abort();
            return false;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the piece size; the rest is the stream.
    const size_t piece = 1 + ((static_cast<size_t>(data[0]) << 8 | data[1]) % 4096);
    const char* stream = reinterpret_cast<const char*>(data + 2);
    const size_t length = size - 2;

    Steps whole;
    vxp2p::WsMessageReader reader;
    reader.append(stream, length);
    drain(reader, whole);

    Steps pieces;
    vxp2p::WsMessageReader split;
    for (size_t at = 0; at < length; at += piece) {
        split.append(stream + at, std::min(piece, length - at));
        if (!drain(split, pieces))
            break;
    }
    if (whole != pieces)
        abort();
    return 0;
}
