// MPEG-4 visual depacketiser and the hexadecimal configuration decoder.
#include "media/rtp/mpeg4_rtp_rx.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>

using vxtest::Bytes;
using vxtest::cat;
using vxtest::repeat;
using vxtest::rtp_packet;
using vxtest::UnitSink;

namespace {

// A test may set a configuration once and then feeds packets; the receiver joins payloads up to
// the marker and hands the frame to the sink behind that configuration. Sequence numbers are given
// by hand so that a test can leave one out.
class Mpeg4RtpRx : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mpeg4_rxi_init(&rx, UnitSink::callback, &sink), 1); }
    void TearDown() override { mpeg4_rxi_deinit(&rx); }

    int feed(uint16_t seq, bool marker, const Bytes& payload)
    {
        Bytes packet = rtp_packet(seq, marker, payload);
        return mpeg4_rtp_rx(&rx, packet.data(), int(packet.size()));
    }

    mpeg4_rtp_rx_info rx;
    UnitSink sink;
};

TEST_F(Mpeg4RtpRx, FramesComeBehindTheConfiguration)
{
    Bytes config = cat({{0, 0, 1, 0xB0}, repeat(0x33, 16)});  // 20 bytes
    ASSERT_EQ(mpeg4_rxi_set_config(&rx, config.data(), uint32_t(config.size())), 1);
    Bytes a = {0, 0, 1, 0xB6, 1, 2};
    Bytes b = {3, 4, 5};
    // The marker is clear, so this part is kept until packet 2 completes the frame.
    EXPECT_EQ(feed(1, false, a), 1);
    EXPECT_EQ(feed(2, true, b), 1);
    EXPECT_EQ(feed(3, true, {0, 0, 1, 0xB6, 9}), 1);
    ASSERT_EQ(sink.units.size(), 2u);
    // 20 bytes of configuration, then 6 + 3 bytes of frame.
    EXPECT_EQ(sink.units[0].size(), 20u + 9u);
    EXPECT_EQ(sink.units[0], cat({config, a, b}));
    // The configuration is in front again, so the first frame must not overwrite or use it up.
    EXPECT_EQ(sink.units[1], cat({config, {0, 0, 1, 0xB6, 9}}));
}

TEST_F(Mpeg4RtpRx, LossDropsTheFrameUntilTheNextStartCode)
{
    EXPECT_EQ(feed(1, false, {0, 0, 1, 0xB6, 1}), 1);
    EXPECT_EQ(feed(3, false, {2, 2}), 0);
    // No gap before this packet, but its payload does not begin with 00 00 01, so it cannot open a
    // new frame and its marker delivers nothing.
    EXPECT_EQ(feed(4, true, {3, 3}), 0);
    EXPECT_TRUE(sink.units.empty());
    EXPECT_EQ(feed(5, true, {0, 0, 1, 0xB6, 7}), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    // No configuration was set in this test, so the unit starts with the frame itself.
    EXPECT_EQ(sink.units[0], Bytes({0, 0, 1, 0xB6, 7}));
}

TEST_F(Mpeg4RtpRx, ConfigurationThatDoesNotFitIsRefused)
{
    // A configuration as long as the whole area would leave no room for a frame behind it. The
    // size is read from the receiver, so the test follows a changed capacity.
    Bytes huge(rx.rtp.capacity, 1);
    EXPECT_EQ(mpeg4_rxi_set_config(&rx, huge.data(), uint32_t(huge.size())), 0);
    EXPECT_EQ(rx.config_len, 0u);
}

struct ConfigCase {
    const char* text;
    Bytes expected;  // empty = null result
};

TEST(Mpeg4ParseConfig, DecodesHexadecimalText)
{
    // With an odd number of digits the last one becomes the high half of a final byte: abc gives
    // AB C0. A character that is not a hexadecimal digit, a space included, refuses the whole text
    // and not just the rest.
    const ConfigCase cases[] = {
        {"000001B0", {0x00, 0x00, 0x01, 0xB0}},
        {"deadBEEF", {0xDE, 0xAD, 0xBE, 0xEF}},
        {"abc", {0xAB, 0xC0}},
        {"12x4", {}},
        {"12 4", {}},
        {"", {}},
    };
    for (const ConfigCase& c : cases) {
        // Starts at -1 so that a size of 0 after a refusal must have been written by the decoder.
        int size = -1;
        uint8_t* bytes = mpeg4_parse_config(c.text, &size);
        if (c.expected.empty()) {
            EXPECT_EQ(bytes, nullptr) << c.text;
            EXPECT_EQ(size, 0) << c.text;
        } else {
            ASSERT_NE(bytes, nullptr) << c.text;
            EXPECT_EQ(Bytes(bytes, bytes + size), c.expected) << c.text;
        }
        // The caller owns the result and releases it with free; for a refused text this is
        // free(nullptr), which does nothing.
        free(bytes);
    }
    int size = -1;
    EXPECT_EQ(mpeg4_parse_config(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0);
}

} // namespace
