// H.264 depacketiser: single NAL units, STAP-A, FU-A, loss and bogus lengths.
#include "media/rtp/h264_rtp_rx.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

using vxtest::Bytes;
using vxtest::cat;
using vxtest::repeat;
using vxtest::rtp_packet;
using vxtest::UnitSink;

namespace {

// Feeds hand-built packets to the H.264 receiver and checks the return code, the delivered units
// and the state left in the record. The fixture sets up a fresh receiver for each test, and feed()
// wraps a payload in an RTP packet and passes it in. In these tests 1 means the payload was taken
// and 0 that it was dropped. Delivered units collect in the sink with this start code before each
// NAL unit, while an unfinished unit shows up as assembled_len.
const Bytes sc = {0, 0, 0, 1};

class H264RtpRx : public testing::Test {
protected:
    // Success is 0 here, whereas the init entry of the depacketiser table reports it as 1.
    void SetUp() override { ASSERT_EQ(h264_rxi_init(&rx, UnitSink::callback, &sink), 0); }
    void TearDown() override { h264_rxi_deinit(&rx); }

    int feed(uint16_t seq, bool marker, const Bytes& payload, uint32_t ts = 9000)
    {
        Bytes packet = rtp_packet(seq, marker, payload, ts);
        return h264_rtp_rx(&rx, packet.data(), int(packet.size()));
    }

    h264_rtp_rx_info rx;
    UnitSink sink;
};

// FU-A indicator 0x7C (NRI 3, type 28); FU header S/E bits and type 5.
Bytes fu_a(bool start, bool end, const Bytes& data)
{
    // A first fragment gets the header 0x85, a middle one 0x05 and a last one 0x45.
    return cat({{0x7C, uint8_t((start ? 0x80 : 0) | (end ? 0x40 : 0) | 5)}, data});
}

TEST_F(H264RtpRx, FuAOverThreePacketsGivesOneUnit)
{
    EXPECT_EQ(feed(10, false, fu_a(true, false, {1, 2, 3})), 1);
    EXPECT_EQ(feed(11, false, fu_a(false, false, {4, 5})), 1);
    EXPECT_EQ(feed(12, true, fu_a(false, true, {6})), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    // The NAL header is rebuilt from both FU bytes: 0x60 from the indicator's upper three bits and
    // type 5 from the FU header give 0x65. The FU bytes themselves do not appear in the unit.
    EXPECT_EQ(sink.units[0], cat({sc, {0x65, 1, 2, 3, 4, 5, 6}}));
    // The unit is reported with the sequence number of the packet that completed it.
    EXPECT_EQ(sink.seqs[0], 12u);
    EXPECT_EQ(sink.timestamps[0], 9000u);
}

TEST_F(H264RtpRx, SingleNalUnitsJoinUntilTheMarker)
{
    EXPECT_EQ(feed(1, false, {0x06, 0xAA}), 1);  // SEI
    EXPECT_EQ(feed(2, true, {0x65, 0xBB, 0xCC}), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], cat({sc, {0x06, 0xAA}, sc, {0x65, 0xBB, 0xCC}}));
}

TEST_F(H264RtpRx, StapAFillsParameterSlotsOnceAndDeliversAtOnce)
{
    Bytes sps = {0x67, 0x42, 0x00, 0x1E};
    Bytes pps = {0x68, 0xCE, 0x38};
    // 0x18 is type 24, STAP-A; each NAL unit inside follows its own 16-bit size, high byte first.
    Bytes stap = cat({{0x18, 0, uint8_t(sps.size())}, sps, {0, uint8_t(pps.size())}, pps});
    EXPECT_EQ(feed(1, false, stap), 1);
    ASSERT_EQ(sink.units.size(), 1u) << "delivered without the marker";
    EXPECT_EQ(sink.units[0], cat({sc, sps, sc, pps}));
    EXPECT_EQ(rx.sps.len, sps.size() + 4);
    EXPECT_EQ(Bytes(rx.sps.nal, rx.sps.nal + rx.sps.len), cat({sc, sps}));
    EXPECT_EQ(Bytes(rx.pps.nal, rx.pps.nal + rx.pps.len), cat({sc, pps}));

    Bytes other_sps = {0x67, 0x64, 0x00, 0x28};
    EXPECT_EQ(feed(2, true, other_sps), 1);
    EXPECT_EQ(Bytes(rx.sps.nal, rx.sps.nal + rx.sps.len), cat({sc, sps})) << "a second SPS is not kept";
}

TEST_F(H264RtpRx, ParameterSetOverSlotSizeIsNotKept)
{
    // The limit includes the start code: 253 + 4 = 257 bytes do not fit, while 252 + 4 = 256 just
    // do. Both are still accepted as part of the stream.
    Bytes big_sps = cat({{0x67}, repeat(0x11, 252)});  // 253 bytes
    EXPECT_EQ(feed(1, true, big_sps), 1);
    EXPECT_EQ(rx.sps.len, 0u);
    Bytes fitting = cat({{0x67}, repeat(0x11, 251)});  // 252 bytes
    EXPECT_EQ(feed(2, true, fitting), 1);
    EXPECT_EQ(rx.sps.len, 256u);
}

TEST_F(H264RtpRx, StapAWithBogusSecondSizeDeliversNothing)
{
    // The second size claims 50 bytes where three remain. The first unit was already appended,
    // which leaves 4 + 2 = 6 bytes.
    Bytes stap = {0x18, 0, 2, 0x09, 0x10, 0, 50, 0x65, 1, 2};
    EXPECT_EQ(feed(1, false, stap), 0);
    EXPECT_TRUE(sink.units.empty());
    EXPECT_EQ(rx.rtp.assembled_len, 6u) << "the first unit stays under assembly";
}

TEST_F(H264RtpRx, OneLostFragmentDropsTheUnit)
{
    EXPECT_EQ(feed(10, false, fu_a(true, false, {1})), 1);
    // 11 is lost.
    EXPECT_EQ(feed(12, false, fu_a(false, false, {3})), 0);
    EXPECT_EQ(rx.rtp.assembled_len, 0u);
    // Sequence number 13 follows 12 correctly, yet the fragment is refused: after a loss,
    // fragments are dropped until one with the start bit arrives.
    EXPECT_EQ(feed(13, true, fu_a(false, true, {4})), 0) << "the rest of a broken unit is dropped";
    EXPECT_TRUE(sink.units.empty());

    // The next unit starts cleanly.
    EXPECT_EQ(feed(14, false, fu_a(true, false, {7})), 1);
    EXPECT_EQ(feed(15, true, fu_a(false, true, {8})), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], cat({sc, {0x65, 7, 8}}));
}

TEST_F(H264RtpRx, LossBeforeSingleNalDiscardsTheUnitUnderAssembly)
{
    EXPECT_EQ(feed(1, false, {0x06, 0xAA}), 1);
    // Number 2 is missing, so the bytes gathered before the gap go; this packet holds a whole NAL
    // unit and can be delivered alone.
    EXPECT_EQ(feed(3, true, {0x41, 0xBB}), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], cat({sc, {0x41, 0xBB}}));
}

TEST_F(H264RtpRx, ReorderedFragmentDropsTheUnit)
{
    EXPECT_EQ(feed(20, false, fu_a(true, false, {1})), 1);
    // The jump from 20 to 22 already breaks the unit; the late 21 cannot repair it, as packets are
    // not put back in order.
    EXPECT_EQ(feed(22, false, fu_a(false, false, {3})), 0);
    EXPECT_EQ(feed(21, true, fu_a(false, true, {2})), 0);
    EXPECT_TRUE(sink.units.empty());
}

TEST_F(H264RtpRx, TruncatedAndUnsupportedPayloadsAreDropped)
{
    struct Case {
        const char* name;
        Bytes payload;
    };
    const Case cases[] = {
        {"empty", {}},
        {"fu_a_without_header", {0x7C}},
        {"fu_b_without_header", {0x7D}},
        {"stap_b", {0x19, 0, 0, 0, 2, 0x65, 1}},
        {"mtap16", {0x1A, 0, 0, 0, 2, 0x65, 1}},
        {"mtap24", {0x1B, 0, 0, 0, 2, 0x65, 1}},
    };
    uint16_t seq = 100;
    for (const Case& c : cases) {
        // The marker is set, so any bytes wrongly kept would be delivered and show up in the sink.
        EXPECT_EQ(feed(seq++, true, c.payload), 0) << c.name;
    }
    EXPECT_TRUE(sink.units.empty());
    EXPECT_EQ(rx.rtp.assembled_len, 0u);
}

TEST_F(H264RtpRx, StapAEndingInOneOrTwoBytesIgnoresThem)
{
    // The leftovers are too short to hold another size and unit, so the packet still counts as
    // good.
    EXPECT_EQ(feed(1, false, {0x18, 0, 2, 0x09, 0x10, 0}), 1);
    EXPECT_EQ(feed(2, false, {0x18, 0, 2, 0x09, 0x10, 0, 0}), 1);
    ASSERT_EQ(sink.units.size(), 2u);
    EXPECT_EQ(sink.units[0], cat({sc, {0x09, 0x10}}));
}

TEST_F(H264RtpRx, UnitBeyondCapacityIsDroppedWhole)
{
    Bytes big = repeat(0x22, 1400);
    uint16_t seq = 1;
    EXPECT_EQ(feed(seq++, false, fu_a(true, false, big)), 1);
    int taken = 1;
    // Continues while one more fragment stays below the capacity; reaching it exactly already
    // counts as too much.
    while (rx.rtp.assembled_len + 1400 + 4 < rx.rtp.capacity) {
        ASSERT_EQ(feed(seq++, false, fu_a(false, false, big)), 1);
        taken++;
    }
    EXPECT_EQ(feed(seq++, false, fu_a(false, false, big)), 0) << "would reach the capacity";
    EXPECT_EQ(rx.rtp.assembled_len, 0u);
    EXPECT_EQ(feed(seq++, true, fu_a(false, true, {1})), 0) << "the rest of it is dropped";
    EXPECT_TRUE(sink.units.empty());
    // More than 1000 fragments of 1400 bytes fitted, so the buffer takes units above 1.4 million
    // bytes.
    EXPECT_GT(taken, 1000);

    // A fresh single NAL unit gets through, which shows that the drop state does not outlast the
    // oversized unit.
    EXPECT_EQ(feed(seq++, true, {0x65, 9}), 1);
    ASSERT_EQ(sink.units.size(), 1u);
}

TEST(H264RtpRxInit, NullRecordAndFailedAllocation)
{
    uint8_t packet[20] = {0x80, 96};
    EXPECT_EQ(h264_rtp_rx(nullptr, packet, sizeof(packet)), 0);
    h264_rtp_rx_info rx = {};  // as after a failed init: no block
    packet[12] = 0x65;
    // A zeroed record makes the receiver refuse the packet, and deinit accepts the same record.
    EXPECT_EQ(h264_rtp_rx(&rx, packet, sizeof(packet)), 0);
    h264_rxi_deinit(&rx);
}

} // namespace
