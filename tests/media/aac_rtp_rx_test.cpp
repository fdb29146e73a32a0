// AAC depacketiser (RFC 3640 AU headers).
#include "media/rtp/aac_rtp_rx.h"
#include "tests/media/bit_writer_helper.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

using vxtest::BitWriter;
using vxtest::Bytes;
using vxtest::cat;
using vxtest::repeat;
using vxtest::rtp_packet;
using vxtest::UnitSink;

namespace {

// AU-headers-length and 13/3 AU headers for the given sizes (indexes 0).
Bytes au_headers(const std::vector<uint32_t>& sizes)
{
    // The sizes are those of whole units, so a test can announce more bytes than the packet
    // carries.
    BitWriter w;
    for (uint32_t size : sizes) {
        w.bits(size, 13);
        w.bits(0, 3);
    }
    // The length field counts bits, not bytes, and goes out high byte first: three sizes give 3 *
    // 16 = 48, so the section starts with 0, 48.
    uint32_t bits = uint32_t(sizes.size()) * 16;
    return cat({{uint8_t(bits >> 8), uint8_t(bits)}, w.raw()});
}

// Each feed wraps one payload in an RTP packet and hands it to the receiver, whose callback
// collects finished units in the sink.
class AacRtpRx : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(aac_rxi_init(&rx, UnitSink::callback, &sink), 1);
        // These widths must match the 13 and 3 bits that au_headers writes, or the sizes would be
        // read from the wrong bits.
        rx.size_length = 13;
        rx.index_length = 3;
        rx.index_delta_length = 3;
    }
    void TearDown() override { aac_rxi_deinit(&rx); }

    int feed(uint16_t seq, bool marker, const Bytes& payload, uint32_t ts = 4410)
    {
        Bytes packet = rtp_packet(seq, marker, payload, ts, 97);
        return aac_rtp_rx(&rx, packet.data(), int(packet.size()));
    }

    aac_rtp_rx_info rx;
    UnitSink sink;
};

TEST_F(AacRtpRx, ThreeUnitsInOnePacket)
{
    Bytes payload = cat({au_headers({3, 2, 4}), {1, 1, 1}, {2, 2}, {3, 3, 3, 3}});
    ASSERT_EQ(payload[1], 48) << "AU-headers-length";
    EXPECT_EQ(feed(1, true, payload), 1);
    ASSERT_EQ(sink.units.size(), 3u);
    EXPECT_EQ(sink.units[0], Bytes({1, 1, 1}));
    EXPECT_EQ(sink.units[1], Bytes({2, 2}));
    EXPECT_EQ(sink.units[2], Bytes({3, 3, 3, 3}));
    EXPECT_EQ(sink.timestamps[0], sink.timestamps[2]);
}

TEST_F(AacRtpRx, FragmentedUnitsAreDeliveredAtTheMarker)
{
    // Each fragment repeats the header with the full unit size, 300, not its own share. The unit
    // is complete when 200 + 100 bytes have arrived.
    EXPECT_EQ(feed(1, false, cat({au_headers({300}), repeat(7, 200)})), 1);
    EXPECT_TRUE(sink.units.empty());
    EXPECT_EQ(feed(2, true, cat({au_headers({300}), repeat(7, 100)})), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], repeat(7, 300));

    // A second unit, 15 + 5 = 20 bytes, shows that nothing of the first is left in the buffer.
    EXPECT_EQ(feed(3, false, cat({au_headers({20}), repeat(8, 15)})), 1);
    EXPECT_EQ(feed(4, true, cat({au_headers({20}), repeat(8, 5)})), 1);
    ASSERT_EQ(sink.units.size(), 2u);
    EXPECT_EQ(sink.units[1], repeat(8, 20));
}

TEST_F(AacRtpRx, FragmentWithAHoleIsNotDelivered)
{
    // Sequence number 2 is skipped. The packets are still accepted with 1, but the unit they
    // belong to is lost.
    EXPECT_EQ(feed(1, false, cat({au_headers({300}), repeat(7, 100)})), 1);
    EXPECT_EQ(feed(3, true, cat({au_headers({300}), repeat(7, 100)})), 1);
    EXPECT_TRUE(sink.units.empty());
}

TEST_F(AacRtpRx, UnitLongerThanThePacketDropsTheRest)
{
    // After the headers 4 bytes remain: the first unit takes 2, and the second claims 50 with only
    // 2 left.
    Bytes payload = cat({au_headers({2, 50}), {1, 1}, {2, 2}});
    EXPECT_EQ(feed(1, true, payload), 0);
    ASSERT_EQ(sink.units.size(), 1u) << "the first unit stays delivered";
}

TEST_F(AacRtpRx, BogusLengthsAreDropped)
{
    struct Case {
        const char* name;
        Bytes payload;
        int result;
    };
    // 0x0040 announces 64 header bits, 8 bytes, where 2 follow. 0x0008 announces 8 bits, less than
    // one 16-bit header, so there is no unit and no error. 8191 is the largest size 13 bits can
    // hold.
    const Case cases[] = {
        {"one_byte", {0}, 0},
        {"header_section_beyond_payload", {0x00, 0x40, 1, 2}, 0},
        {"too_few_header_bits", {0x00, 0x08, 0xFF}, 1},
        {"unit_over_capacity", cat({au_headers({8191}), repeat(1, 8191)}), 0},
    };
    // Consecutive sequence numbers keep a packet gap from being the reason for a drop.
    uint16_t seq = 1;
    for (const Case& c : cases)
        EXPECT_EQ(feed(seq++, true, c.payload), c.result) << c.name;
    EXPECT_TRUE(sink.units.empty());
}

TEST_F(AacRtpRx, WithoutSizeLengthEverythingIsDropped)
{
    rx.size_length = 0;
    EXPECT_EQ(feed(1, true, cat({au_headers({2}), {1, 1}})), 0);
    // A size field wider than 32 bits is refused just like one of width 0.
    rx.size_length = 33;
    EXPECT_EQ(feed(2, true, cat({au_headers({2}), {1, 1}})), 0);
    EXPECT_TRUE(sink.units.empty());
}

} // namespace
