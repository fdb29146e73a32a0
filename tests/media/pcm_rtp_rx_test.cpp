// Plain payload receiver: accumulation, marker, capacity and loss.
#include "media/rtp/pcm_rtp_rx.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

using vxtest::Bytes;
using vxtest::repeat;
using vxtest::rtp_packet;
using vxtest::UnitSink;

namespace {

// Payloads pile up in the receiver until a marker, a gap or a lack of room hands the run to the
// sink. Unlike the video receivers, it has no start of frame to wait for.
class PcmRtpRx : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pcm_rxi_init(&rx, UnitSink::callback, &sink), 1); }
    void TearDown() override { pcm_rxi_deinit(&rx); }

    int feed(uint16_t seq, bool marker, const Bytes& payload)
    {
        // The fourth argument advances by 160 with each sequence number, in step with the 160-byte
        // payloads of the capacity test.
        Bytes packet = rtp_packet(seq, marker, payload, seq * 160u, 8);
        return pcm_rtp_rx(&rx, packet.data(), int(packet.size()));
    }

    pcm_rtp_rx_info rx;
    UnitSink sink;
};

TEST_F(PcmRtpRx, FullAreaIsHandedOnBeforeTheNextPayload)
{
    for (uint16_t seq = 1; seq <= 50; seq++)
        ASSERT_EQ(feed(seq, false, repeat(uint8_t(seq), 160)), 1);
    // 50 * 160 = 8000 bytes fill the area exactly, and that alone delivers nothing; only the next
    // payload, which no longer fits, does.
    EXPECT_TRUE(sink.units.empty());
    EXPECT_EQ(feed(51, false, repeat(51, 160)), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0].size(), 8000u);
    EXPECT_EQ(sink.seqs[0], 51u) << "carries the packet that caused it";
    // Packet 51 is not in the delivered run but begins the next one.
    EXPECT_EQ(rx.rtp.assembled_len, 160u);
}

TEST_F(PcmRtpRx, MarkerHandsOnTheRun)
{
    EXPECT_EQ(feed(1, false, {1, 2}), 1);
    EXPECT_EQ(feed(2, true, {3}), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], Bytes({1, 2, 3}));
}

TEST_F(PcmRtpRx, LossHandsOnWhatCameBefore)
{
    EXPECT_EQ(feed(1, false, {1, 2}), 1);
    // The gap ends the old run, but the packet behind it is accepted and opens a new one, hence 1
    // and not 0.
    EXPECT_EQ(feed(3, false, {3}), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0], Bytes({1, 2}));
    EXPECT_EQ(rx.rtp.assembled_len, 1u);
}

TEST_F(PcmRtpRx, PayloadOverCapacityIsDropped)
{
    // One byte over is refused, and the next packet with exactly the capacity passes, which pins
    // the limit from both sides.
    EXPECT_EQ(feed(1, false, repeat(1, rx.rtp.capacity + 1)), 0);
    EXPECT_EQ(feed(2, true, repeat(1, rx.rtp.capacity)), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    EXPECT_EQ(sink.units[0].size(), size_t(rx.rtp.capacity));
}

TEST_F(PcmRtpRx, EmptyRunsAreNotHandedOn)
{
    // The packet is accepted, but a marker with nothing gathered makes no call to the sink.
    EXPECT_EQ(feed(1, true, {}), 1);
    EXPECT_TRUE(sink.units.empty());
}

} // namespace
