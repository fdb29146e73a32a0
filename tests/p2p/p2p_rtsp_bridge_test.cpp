// The stream bridge with synthetic stream-channel messages: the reassembly table
// (short, abnormal, out-of-order, duplicate, out-of-range, corrupted and whole
// frames; frames over the memory bounds dropped with one WARN while later frames
// play), pacing without holding the message thread, the texts, the CONFIG's
// hand-over into a player, and the binding to a channel with its close and stop.
#include "p2p/stream/p2p_rtsp_bridge.h"

#include "media/codec/media_format.h"
#include "media/player/rtsp_player.h"
#include "p2p/rtc/rtc_channel.h"
#include "p2p/stream/stream_label.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One binary message of type 2: the payload header, then data.
std::string fragment(unsigned count, unsigned index, uint32_t total, const Bytes& data)
{
    // The ten header bytes are the type, a zero byte, then count and index in two bytes each and
    // the total in four, high byte first. fragment(3, 1, 9, data) starts 02 00 00 03 00 01 00 00
    // 00 09. The payload starts after the first two bytes, so its own header is 8 bytes long.
    std::string m;
    m.push_back(2);
    m.push_back(0);
    m.push_back(static_cast<char>(count >> 8));
    m.push_back(static_cast<char>(count & 0xff));
    m.push_back(static_cast<char>(index >> 8));
    m.push_back(static_cast<char>(index & 0xff));
    m.push_back(static_cast<char>(total >> 24));
    m.push_back(static_cast<char>((total >> 16) & 0xff));
    m.push_back(static_cast<char>((total >> 8) & 0xff));
    m.push_back(static_cast<char>(total & 0xff));
    m.append(data.begin(), data.end());
    return m;
}

Bytes fill(size_t n, uint8_t value)
{
    // Parentheses pick the constructor that takes a count and a value; braces would pick the one
    // that takes a list of bytes.
    return Bytes(n, value);
}

// A frame of n bytes cut into parts fragments (the last takes the rest).
std::vector<std::string> fragmentsOf(const Bytes& frame, unsigned parts)
{
    std::vector<std::string> out;
    // Division rounds down, so 10 bytes in 3 parts become 3, 3 and 4. parts must not be zero; with
    // more parts than bytes, each is 0 and the last fragment carries the whole frame.
    const size_t each = frame.size() / parts;
    for (unsigned i = 0; i < parts; i++) {
        const size_t from = i * each;
        const size_t to = i + 1 == parts ? frame.size() : from + each;
        // Each fragment announces the size of the whole frame, not of its own piece.
        out.push_back(fragment(parts, i, static_cast<uint32_t>(frame.size()),
                               Bytes(frame.begin() + static_cast<long>(from), frame.begin() + static_cast<long>(to))));
    }
    return out;
}

// Cases fill this by position, so the field order is part of the table: {{kA}, 0, 2, 0, 0, 0, 0,
// 1} means kA delivered, overBounds 2 and boundWarnings 1. Fields left out at the end stay zero
// and are still checked.
struct Expect {
    std::vector<Bytes> frames;
    uint64_t corrupted = 0;
    uint64_t overBounds = 0;
    uint64_t duplicate = 0;
    uint64_t outOfRange = 0;
    uint64_t tooSmall = 0;
    uint64_t abnormal = 0;
    int boundWarnings = 0;
};

// The messages come from a function, so the large ones are built when their case runs and freed
// after it.
struct ReassemblyCase {
    const char* name;
    std::function<std::vector<std::string>()> messages;
    Expect expect;
};

// Cut in three, each fragment carries one letter, so a wrong order shows: joining fragments 0, 2,
// 1 as they arrive would give aaacccbbb.
const Bytes kA = {'a', 'a', 'a', 'b', 'b', 'b', 'c', 'c', 'c'};
const Bytes kB = {'x', 'y', 'z', 'w'};

// The observer keeps the raw pointer, so the vector must outlive the bridge; callers declare it
// first. The bridge gets a null delivery handle here, so the tests see frames through the observer
// alone.
std::shared_ptr<P2PRtspClientBridge> makeBridge(std::vector<Bytes>* frames)
{
    const std::string address = "rtsp://p2p://cam-1/main";
    auto bridge = std::make_shared<P2PRtspClientBridge>(address, streamLabelFor(address), nullptr);
    // The bytes are copied during the call, so the checks don't depend on how long the bridge
    // keeps its buffer.
    bridge->setFrameObserver([frames](const uint8_t* data, size_t len) { frames->emplace_back(data, data + len); });
    return bridge;
}

} // namespace

TEST(P2PRtspBridge, ReassemblyTable)
{
    const size_t kMiB = 1024 * 1024;
    // Sizes in the payload cases include the 8-byte payload header, hence the "- 8" on the data.
    // Literals holding zero bytes are given an explicit length, as std::string would otherwise
    // stop at the first zero.
    const std::vector<ReassemblyCase> cases = {
        {"messages of 2, 3 and 4 bytes are dropped without a word",
         [] { return std::vector<std::string>{std::string("\x02\x00", 2), std::string("\x02\x00\x01", 3),
                                              std::string("\x02\x00\x01\x02", 4)}; },
         {}},
        {"payloads of 3 to 7 bytes are too small",
         [] {
             // Messages of 5 to 9 bytes less the two leading ones leave payloads of 3 to 7, all
             // shorter than the 8-byte header. That is five messages, hence tooSmall 5.
             std::vector<std::string> m;
             for (size_t n = 5; n <= 9; n++)
                 m.push_back(std::string("\x02\x00", 2) + std::string(n - 2, '\x01'));
             return m;
         },
         {{}, 0, 0, 0, 0, 5}},
        {"a payload of 2097153 bytes is abnormal",
         [] { return std::vector<std::string>{fragment(1, 0, 0, fill(2097153 - 8, 7))}; },
         {{}, 0, 0, 0, 0, 0, 1}},
        {"a payload of 2097152 bytes is a whole frame",
         [] { return std::vector<std::string>{fragment(1, 0, 0, fill(2097152 - 8, 7))}; },
         {{fill(2097152 - 8, 7)}}},
        {"fragments 0, 2, 1 make one frame",
         [] {
             auto f = fragmentsOf(kA, 3);
             return std::vector<std::string>{f[0], f[2], f[1]};
         },
         {{kA}}},
        {"fragments 1, 0, 2 and the next frame's 0 deliver nothing",
         [] {
             // f[0] starts over and discards the f[1] already held, so after f[2] index 1 is still
             // missing. g[0] then starts another frame, and the abandoned one is not counted as
             // corrupted.
             auto f = fragmentsOf(kA, 3);
             auto g = fragmentsOf(kB, 2);
             return std::vector<std::string>{f[1], f[0], f[2], g[0]};
         },
         {}},
        {"a fragment 0 starts the frame anew",
         [] {
             // g[0] arrives while two thirds of kA is held. That part is thrown away without
             // raising a counter, and kB completes from its own two fragments.
             auto f = fragmentsOf(kA, 3);
             auto g = fragmentsOf(kB, 2);
             return std::vector<std::string>{f[0], f[1], g[0], g[1]};
         },
         {{kB}}},
        {"a duplicate index is ignored and the frame completes once",
         [] {
             auto f = fragmentsOf(kA, 3);
             return std::vector<std::string>{f[0], f[1], f[1], f[2], f[2]};
         },
         // The last copy of fragment 2 comes after the frame: it starts one that never completes.
         {{kA}, 0, 0, 1}},
        {"an index not below the count is ignored",
         [] {
             // With a count of 3 the valid indices are 0 to 2, so 3 is the first one outside and
             // 700 is far outside. Both are counted, and the assembly begun by f[0] must survive
             // them.
             auto f = fragmentsOf(kA, 3);
             return std::vector<std::string>{f[0], fragment(3, 3, 9, fill(3, 'q')), fragment(3, 700, 9, fill(3, 'q')),
                                             f[1], f[2]};
         },
         {{kA}, 0, 0, 0, 2}},
        {"fragments short of the total are a corrupted frame",
         [] {
             // Both indices arrive, but they bring 3 + 3 = 6 bytes of the 10 announced, so the
             // frame is counted as corrupted and not delivered.
             return std::vector<std::string>{fragment(2, 0, 10, fill(3, 1)), fragment(2, 1, 10, fill(3, 2))};
         },
         {{}, 1}},
        {"a whole frame in the middle leaves the assembly intact",
         [] {
             // A count of 1 is delivered at once, which puts kB ahead of kA in the expected list.
             // Its total of 0 is not held against its size.
             auto f = fragmentsOf(kA, 3);
             return std::vector<std::string>{f[0], fragment(1, 0, 0, kB), f[1], f[2]};
         },
         {{kB, kA}}},
        {"a count of 65535 drops the frame; the next plays",
         [] {
             // Both oversized messages raise overBounds, hence 2, while the warning is written
             // once. The f[0] that follows must start a clean assembly.
             auto f = fragmentsOf(kA, 3);
             return std::vector<std::string>{fragment(65535, 0, 100, fill(60000, 1)),
                                             fragment(65535, 1, 100, fill(9, 1)), f[0], f[1], f[2]};
         },
         {{kA}, 0, 2, 0, 0, 0, 0, 1}},
        {"a count of 1025 is over the bound, 1024 is not",
         [] {
             // The total of 1025 bytes is tiny, so the count alone breaks the bound. The frame
             // after it has exactly 1024 fragments of one byte each.
             std::vector<std::string> m{fragment(1025, 0, 1025, fill(1, 1))};
             Bytes frame = fill(1024, 9);
             for (auto& f : fragmentsOf(frame, 1024))
                 m.push_back(f);
             return m;
         },
         {{fill(1024, 9)}, 0, 1, 0, 0, 0, 0, 1}},
        {"an announced size over 8 MiB drops the frame; 8 MiB plays",
         [kMiB] {
             // Count and data are modest here; the announced 8388609 bytes alone are too many. The
             // 8 MiB frame goes in 8 fragments of 1 MiB, which keeps each payload under the
             // 2097152-byte limit.
             std::vector<std::string> m{fragment(4, 0, 8 * kMiB + 1, fill(1000, 1))};
             for (auto& f : fragmentsOf(fill(8 * kMiB, 5), 8))
                 m.push_back(f);
             return m;
         },
         {{fill(8 * kMiB, 5)}, 0, 1, 0, 0, 0, 0, 1}},
        {"fragments past the announced total drop the frame; the next plays",
         [] {
             // The first 8 bytes fit the announced 10, the next 8 would make 16. The count of 3 is
             // within its bound, so it is the running sum that drops the frame.
             auto f = fragmentsOf(kA, 3);
             return std::vector<std::string>{fragment(3, 0, 10, fill(8, 1)), fragment(3, 1, 10, fill(8, 1)), f[0], f[1],
                                             f[2]};
         },
         {{kA}, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const ReassemblyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> frames;
        // A new bridge for each case starts with zero counters and an empty assembly, so the
        // expected numbers are absolute.
        auto bridge = makeBridge(&frames);
        for (const std::string& m : c.messages())
            bridge->onMessage(m, true);
        EXPECT_EQ(c.expect.frames, frames);
        const auto k = bridge->counters();
        EXPECT_EQ(c.expect.frames.size(), k.framesDelivered);
        EXPECT_EQ(c.expect.corrupted, k.framesCorrupted);
        EXPECT_EQ(c.expect.overBounds, k.framesOverBounds);
        EXPECT_EQ(c.expect.duplicate, k.fragmentsDuplicate);
        EXPECT_EQ(c.expect.outOfRange, k.fragmentsOutOfRange);
        EXPECT_EQ(c.expect.tooSmall, k.fragmentsTooSmall);
        EXPECT_EQ(c.expect.abnormal, k.fragmentsAbnormal);
        EXPECT_EQ(c.expect.boundWarnings, k.boundWarnings);
        EXPECT_LE(k.peakAssemblyBytes, P2PRtspClientBridge::kMaxFrameBytes);
    }
}

// What a hostile agent sends at 64 KiB a message: fragment headers that announce
// a huge frame, or fragments that pass the announced total, hundreds of them. The
// assembly's own byte counter stays within one frame's bound, one WARN is
// written for the stream, and the frame after them plays.
TEST(P2PRtspBridge, HostileFragmentRunsStayWithinTheFrameBound)
{
    // With the 10 header bytes each message is exactly 65536 bytes long.
    const size_t kData = 65536 - 10;
    struct Case {
        const char* name;
        unsigned count;
        uint32_t total;
    };
    // The first case breaks the bounds by its header. The second has an acceptable header, but its
    // first 65526 bytes already pass the total of 1000.
    for (Case c : {Case{"count 65535", 65535, 0xffffffffu}, Case{"total passed", 1000, 1000}}) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> frames;
        auto bridge = makeBridge(&frames);
        const Bytes data = fill(kData, 0x55);
        // 400 messages carry about 25 MiB, some three times the 8 MiB frame that the table lets
        // through, so a bridge that kept them would fail the peak check. Indices stop at 399,
        // below both counts.
        for (unsigned i = 0; i < 400; i++)
            bridge->onMessage(fragment(c.count, i, c.total, data), true);
        for (const std::string& f : fragmentsOf(kA, 3))
            bridge->onMessage(f, true);
        const auto k = bridge->counters();
        EXPECT_LE(k.peakAssemblyBytes, P2PRtspClientBridge::kMaxFrameBytes);
        // Once kA has been delivered, no bytes may remain held, neither from it nor from the
        // dropped run.
        EXPECT_EQ(0u, k.assemblyBytes);
        EXPECT_GE(k.framesOverBounds, 1u);
        EXPECT_EQ(1, k.boundWarnings);
        EXPECT_EQ(std::vector<Bytes>{kA}, frames);
    }
}

// Frames delivered together (a burst) go on at once: the bridge never holds the
// session's message thread; it records each gap and that nothing was held.
TEST(P2PRtspBridge, BurstIsHandedOverWithoutHoldingTheThread)
{
    std::vector<Bytes> frames;
    auto bridge = makeBridge(&frames);
    std::vector<int64_t> ticks = {1000, 1005, 1006, 1020, 1029};
    size_t next = 0;
    // Past the end the last tick is repeated instead of reading outside the vector, but next still
    // counts the call, so an extra reading shows in the check at the end.
    bridge->setTickSource([&] { return ticks[std::min(next++, ticks.size() - 1)]; });
    for (size_t i = 0; i < ticks.size(); i++)
        bridge->onMessage(fragment(1, 0, 0, kB), true);
    const auto decisions = bridge->pushDecisions();
    ASSERT_EQ(ticks.size(), decisions.size());
    // The first frame has no predecessor, so its gap is -1. The others are differences of
    // neighbouring ticks, such as 1020 - 1006 = 14.
    const int64_t gaps[] = {-1, 5, 1, 14, 9};
    for (size_t i = 0; i < decisions.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gaps[i], decisions[i].gapMs);
        EXPECT_EQ(0, decisions[i].heldMs);
    }
    // Each tick was read once: no second reading after a sleep.
    EXPECT_EQ(ticks.size(), next);
    EXPECT_EQ(ticks.size(), frames.size());
}

TEST(P2PRtspBridge, TextsAndUnknownMessages)
{
    std::vector<Bytes> frames;
    auto bridge = makeBridge(&frames);
    // Broken JSON, a non-object, a type that is not a string and types without effect here must
    // all leave the bridge running; only "stop" further down ends it.
    for (const char* text : {"not json", "[1,2]", "{\"type\":5}", "{\"type\":\"rtpInit\"}", "{\"type\":\"play\"}",
                             "{\"type\":\"other\"}"})
        bridge->onMessage(text, false);
    bridge->onMessage(std::string("\x07\x00\x01", 3), true);
    EXPECT_FALSE(bridge->stopped());
    bridge->onMessage(fragment(1, 0, 0, kB), true);
    bridge->onMessage("{\"type\":\"stop\"}", false);
    EXPECT_TRUE(bridge->stopped());
    EXPECT_EQ(P2PRtspClientBridge::Closed, bridge->state());
    // Stopped: later frames go nowhere.
    bridge->onMessage(fragment(1, 0, 0, kA), true);
    const auto k = bridge->counters();
    EXPECT_EQ(1u, k.unknownMessages);
    EXPECT_EQ(1u, k.stopTexts);
    EXPECT_EQ(1u, k.framesDelivered);
    EXPECT_EQ(std::vector<Bytes>{kB}, frames);
}

TEST(P2PRtspBridge, LabelIsTheLowerCaseMd5OfTheAddress)
{
    for (const std::string address :
         {"", "rtsp://p2p://cam-1/main", "rtsp://p2p://0b9f1c2e-aaaa-4bbb-8ccc-1234567890ab/Profile_1_2"}) {
        // The expected hash is computed with OpenSSL directly, so streamHashFor is not compared
        // with itself.
        unsigned char digest[16];
        size_t digest_len = 0;
        ASSERT_EQ(1, EVP_Q_digest(nullptr, "MD5", nullptr, address.data(), address.size(), digest, &digest_len));
        ASSERT_EQ(16u, digest_len);
        char hex[33];
        // Each call writes two digits and a terminator that the next call overwrites; the last one
        // lands in hex[32], which is why the buffer has 33 bytes.
        for (int i = 0; i < 16; i++)
            snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_EQ(std::string(hex), streamHashFor(address)) << address;
        EXPECT_EQ("rtspch" + std::string(hex), streamLabelFor(address));
        EXPECT_TRUE(streamLabelWellFormed(streamLabelFor(address)));
    }
    // RFC 1321's vectors.
    EXPECT_EQ("rtspchd41d8cd98f00b204e9800998ecf8427e", streamLabelFor(""));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", streamHashFor("abc"));
    EXPECT_EQ("f96b697d7cb7938d525a2f31aaf161d0", streamHashFor("message digest"));
    // Only the digits after the six-character prefix are raised, so the label fails for its letter
    // case alone. This needs an address whose hash contains a letter.
    std::string upper = streamLabelFor("rtsp://p2p://cam-1/main");
    for (size_t i = 6; i < upper.size(); i++)
        upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(upper[i])));
    EXPECT_FALSE(streamLabelWellFormed(upper));
    EXPECT_FALSE(streamLabelWellFormed("rtspch"));
    EXPECT_FALSE(streamLabelWellFormed(streamLabelFor("x") + "0"));
    EXPECT_FALSE(streamLabelWellFormed("rtspcg" + streamHashFor("x")));
}

// The CONFIG opens the player's decoder, with or without configuration data;
// a retired handle takes nothing more.
TEST(P2PRtspBridge, ConfigReachesThePlayer)
{
    for (int codec : {VIDEO_CODEC_H264, VIDEO_CODEC_H265}) {
        SCOPED_TRACE(codec);
        // Declared before the bridge, the player is destroyed after it.
        CRtspPlayer player;
        ASSERT_TRUE(player.open("rtsp://p2p://cam-1/main", 0));
        auto bridge = std::make_shared<P2PRtspClientBridge>("rtsp://p2p://cam-1/main", "rtspchx", player.p2pDelivery());
        std::string config;
        // Type 1 is the CONFIG and the next byte names the codec. Nothing follows, so
        // lastConfigBytes is 0, yet the player must still take the codec.
        config.push_back(1);
        config.push_back(static_cast<char>(codec));
        bridge->onMessage(config, true);
        EXPECT_TRUE(player.isP2PMode());
        EXPECT_EQ(codec, player.getVideoCodec());
        const auto k = bridge->counters();
        EXPECT_EQ(1u, k.configs);
        EXPECT_EQ(codec, k.lastConfigCodec);
        EXPECT_EQ(0u, k.lastConfigBytes);
        player.retireP2PDelivery();
        bridge->onMessage(fragment(1, 0, 0, kB), true); // dropped by the retired handle
        player.setClosing();
        player.close();
    }
}

namespace {

// A channel whose events the test raises by hand.
class ScriptedChannel : public RtcChannel {
public:
    explicit ScriptedChannel(bool open) : open_(open) {}
    std::string label() const override { return "rtspch-test"; }
    bool isOpen() const override { return open_; }
    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    RtcSendResult sendText(std::string_view) override
    {
        sent++;
        return RtcSendResult::Sent;
    }
    RtcSendResult sendBinary(const uint8_t*, size_t) override
    {
        sent++;
        return RtcSendResult::Sent;
    }
    uint64_t bufferedAmount() const override { return 0; }
    size_t maxMessageSize() const override { return 65536; }
    // Runs on_closed synchronously if it is still set, so a bridge that closes the channel before
    // taking its callbacks off would hear its own close.
    void close() override
    {
        closes++;
        open_ = false;
        if (callbacks_.on_closed)
            callbacks_.on_closed();
    }
    void raiseOpen()
    {
        // Set before the callback, so a handler that asks isOpen() gets true.
        open_ = true;
        if (callbacks_.on_open)
            callbacks_.on_open();
    }
    void raiseMessage(const std::string& m, bool binary)
    {
        if (callbacks_.on_message)
            callbacks_.on_message(m, binary);
    }
    // Unlike close(), this leaves closes alone, so a test can tell the peer's close from the
    // bridge's.
    void raiseClosedByPeer()
    {
        open_ = false;
        if (callbacks_.on_closed)
            callbacks_.on_closed();
    }
    // True if any one callback is set, so a false result proves that all three are gone.
    bool hasCallbacks() const { return callbacks_.on_open || callbacks_.on_closed || callbacks_.on_message; }

    int sent = 0;
    int closes = 0;

private:
    bool open_;
    Callbacks callbacks_;
};

} // namespace

TEST(P2PRtspBridge, BindingClosingAndStopping)
{
    // Bound before open, opened, fed, closed by the agent: on-closed runs once.
    {
        std::vector<Bytes> frames;
        auto bridge = makeBridge(&frames);
        auto channel = std::make_shared<ScriptedChannel>(false);
        int closed = 0;
        bridge->onDataChannel(channel, [&] { closed++; });
        EXPECT_EQ(P2PRtspClientBridge::Bound, bridge->state());
        channel->raiseOpen();
        EXPECT_EQ(P2PRtspClientBridge::Open, bridge->state());
        channel->raiseMessage(fragment(1, 0, 0, kA), true);
        EXPECT_EQ(std::vector<Bytes>{kA}, frames);
        // The second close must not run the handler again. A close by the peer leads to Closed but
        // does not count as stopped.
        channel->raiseClosedByPeer();
        channel->raiseClosedByPeer();
        EXPECT_EQ(1, closed);
        EXPECT_EQ(P2PRtspClientBridge::Closed, bridge->state());
        EXPECT_FALSE(bridge->stopped());
        EXPECT_EQ(0, channel->sent); // the client sends nothing on a stream channel
    }
    // Already open when bound; stopped: callbacks gone, closed, on-closed not run.
    {
        std::vector<Bytes> frames;
        auto bridge = makeBridge(&frames);
        auto channel = std::make_shared<ScriptedChannel>(true);
        int closed = 0;
        bridge->onDataChannel(channel, [&] { closed++; });
        EXPECT_EQ(P2PRtspClientBridge::Open, bridge->state());
        // The second stop must do nothing: one close in all. The handler's count stays 0 although
        // close() would raise on_closed, so the callbacks have to be removed first.
        bridge->stop();
        bridge->stop();
        EXPECT_EQ(1, channel->closes);
        EXPECT_FALSE(channel->hasCallbacks());
        EXPECT_EQ(0, closed);
        EXPECT_EQ(P2PRtspClientBridge::Closed, bridge->state());
        // A stopped bridge binds nothing.
        auto later = std::make_shared<ScriptedChannel>(true);
        bridge->onDataChannel(later, [&] { closed++; });
        EXPECT_FALSE(later->hasCallbacks());
    }
    // The bridge going away leaves the channel's callbacks harmless.
    {
        auto channel = std::make_shared<ScriptedChannel>(true);
        {
            std::vector<Bytes> frames;
            auto bridge = makeBridge(&frames);
            bridge->onDataChannel(channel, [] {});
        }
        // The close shows that the bridge really was destroyed. Callbacks holding a strong
        // reference to it would keep it alive through the channel, and closes would stay 0.
        EXPECT_EQ(1, channel->closes);
        // The frames vector is gone too by now, so a message that still reached the observer would
        // write to a destroyed object.
        channel->raiseMessage(fragment(1, 0, 0, kA), true);
    }
}
