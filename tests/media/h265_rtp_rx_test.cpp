// H.265 depacketiser: single NAL units, aggregation packets, fragmentation units, DONL.
#include "media/rtp/h265_rtp_rx.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

using vxtest::Bytes;
using vxtest::cat;
using vxtest::rtp_packet;
using vxtest::UnitSink;

namespace {

// The expected outputs below put these four bytes in front of every delivered NAL unit, including
// the ones inside an aggregation packet.
const Bytes sc = {0, 0, 0, 1};

// The receiver gets its sink pointer at init and hands finished units to it through the callback,
// so a test feeds packets and then looks at sink.units. The tests choose the sequence numbers
// themselves: a gap in them is how a loss is played.
class H265RtpRx : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(h265_rxi_init(&rx, UnitSink::callback, &sink), 0); }
    void TearDown() override { h265_rxi_deinit(&rx); }

    int feed(uint16_t seq, bool marker, const Bytes& payload)
    {
        // The packet is gone when feed returns, so whatever the receiver needs from an early
        // fragment it must have copied by then.
        Bytes packet = rtp_packet(seq, marker, payload);
        return h265_rtp_rx(&rx, packet.data(), int(packet.size()));
    }

    h265_rtp_rx_info rx;
    UnitSink sink;
};

// Payload header of type 49 (layer 0, tid 1): 0x62 0x01; FU header for IDR_W_RADL (19).
Bytes fu(bool start, bool end, const Bytes& rest)
{
    // The top bit marks the first fragment, the next one the last, and the low six bits carry the
    // original type: a start fragment gives 0x80 | 19 = 0x93.
    return cat({{0x62, 0x01, uint8_t((start ? 0x80 : 0) | (end ? 0x40 : 0) | 19)}, rest});
}

TEST_F(H265RtpRx, FragmentationUnitRebuildsTheHeader)
{
    EXPECT_EQ(feed(1, false, fu(true, false, {1, 2})), 1);
    EXPECT_EQ(feed(2, false, fu(false, false, {3})), 1);
    EXPECT_EQ(feed(3, true, fu(false, true, {4})), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    // The type moves from the FU header back into the NAL header, 19 << 1 = 0x26, while the second
    // byte 0x01 comes over from the payload header. Neither of the two fragmentation bytes appears
    // in the output.
    EXPECT_EQ(sink.units[0], cat({sc, {0x26, 0x01, 1, 2, 3, 4}}));
}

TEST_F(H265RtpRx, FragmentationUnitWithDonlReplacesItByTheHeader)
{
    // Set after init and before the first packet, because the flag changes how the payloads are
    // cut.
    rx.donl = 1;
    EXPECT_EQ(feed(1, false, fu(true, false, {0xD0, 0x0D, 1, 2})), 1);
    EXPECT_EQ(feed(2, true, fu(false, true, {3, 4})), 1) << "continuations carry no DONL";
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], cat({sc, {0x26, 0x01, 1, 2, 3, 4}}));
    EXPECT_EQ(feed(3, true, fu(true, true, {0xD0})), 0) << "start fragment shorter than its DONL";
}

TEST_F(H265RtpRx, AggregationFillsSlotsAndDelivers)
{
    Bytes vps = {0x40, 0x01, 0x0C};
    Bytes sps = {0x42, 0x01, 0x01};
    Bytes pps = {0x44, 0x01, 0xC1};
    // Type 48 shifted left by one gives 0x60. Behind the two header bytes, a 16-bit size stands
    // before each unit.
    Bytes ap = cat({{0x60, 0x01}, {0, 3}, vps, {0, 3}, sps, {0, 3}, pps});
    // The marker is clear and the units still arrive, joined into one delivery.
    EXPECT_EQ(feed(1, false, ap), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], cat({sc, vps, sc, sps, sc, pps}));
    // The slots keep the start code as part of the unit, so len counts it too: 4 + 3 = 7 bytes
    // here.
    EXPECT_EQ(Bytes(rx.vps.nal, rx.vps.nal + rx.vps.len), cat({sc, vps}));
    EXPECT_EQ(Bytes(rx.sps.nal, rx.sps.nal + rx.sps.len), cat({sc, sps}));
    EXPECT_EQ(Bytes(rx.pps.nal, rx.pps.nal + rx.pps.len), cat({sc, pps}));
}

TEST_F(H265RtpRx, AggregationWithDonlSkipsDonlAndDond)
{
    rx.donl = 1;
    Bytes a = {0x4E, 0x01, 0xAA};  // SEI
    Bytes b = {0x26, 0x01, 0xBB};
    // The two-byte DONL stands before the first size field only; the later unit has a one-byte
    // DOND in the same place.
    Bytes ap = cat({{0x60, 0x01}, {0x00, 0x05}, {0, 3}, a, {0x01}, {0, 3}, b});
    EXPECT_EQ(feed(1, true, ap), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], cat({sc, a, sc, b}));
}

TEST_F(H265RtpRx, SingleNalWithDonlDropsTheDonl)
{
    rx.donl = 1;
    EXPECT_EQ(feed(1, true, {0x26, 0x01, 0x00, 0x07, 0xAB, 0xCD}), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], cat({sc, {0x26, 0x01, 0xAB, 0xCD}}));
}

TEST_F(H265RtpRx, LostFragmentDropsTheUnit)
{
    EXPECT_EQ(feed(1, false, fu(true, false, {1})), 1);
    // Number 2 is missing, so the unit begun by packet 1 is given up. Packet 4 follows 3 without a
    // gap but is still refused, since only a start fragment can begin a new unit.
    EXPECT_EQ(feed(3, false, fu(false, false, {3})), 0);
    EXPECT_EQ(feed(4, true, fu(false, true, {4})), 0);
    EXPECT_TRUE(sink.units.empty());
    EXPECT_EQ(feed(5, true, fu(true, true, {5})), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], cat({sc, {0x26, 0x01, 5}}));
}

TEST_F(H265RtpRx, TruncatedAndBogusPayloadsAreDropped)
{
    struct Case {
        const char* name;
        Bytes payload;
        int result;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"one_byte", {0x26}, 0},
        {"fu_without_fu_header", {0x62, 0x01}, 0},
        {"ap_size_beyond_payload", {0x60, 0x01, 0x00, 0x09, 0x26, 0x01}, 0},
        {"ap_with_nothing_inside", {0x60, 0x01}, 1},
    };
    // Consecutive numbers keep loss handling out of the picture, so each result depends on the
    // payload alone. The last case returns 1 and yet delivers nothing: the return value does not
    // tell whether a unit was handed on.
    uint16_t seq = 10;
    for (const Case& c : cases)
        EXPECT_EQ(feed(seq++, true, c.payload), c.result) << c.name;
    EXPECT_TRUE(sink.units.empty()) << "nothing empty is handed on";
}

} // namespace
