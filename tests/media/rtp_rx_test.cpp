// RTP header check and sequence-number loss tracking.
#include "media/rtp/rtp_rx.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

using vxtest::Bytes;
using vxtest::rtp_packet;

namespace {

// Feeds hand-made packets to rtp_data_rx and checks what it leaves in rtp_rx_info. One table
// varies the header to see which packets are taken and where their payload lies; a second feeds
// runs of sequence numbers and reads the loss flag after each packet. Single tests then cover the
// flag's lifetime, a change of payload type, the stored header fields and null arguments. The
// state is zeroed before its first packet and carries over between packets of one test.
struct HeaderCase {
    const char* name;
    Bytes packet;
    int taken;
    int payload_offset;  // when taken
    int payload_len;
};

// Shown by name in test listings.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// Fixes the sequence number at 1, the timestamp at 1 and the SSRC at 9, so a row varies just the
// flag bits, the type and what follows. In the first byte 0x80 is version 2, 0x20 padding, 0x10 an
// extension, and the low four bits count CSRC entries.
Bytes header_with(uint8_t first, uint8_t second, Bytes rest)
{
    Bytes p = {first, second, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9};
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

class RtpHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(RtpHeaderTest, TakesOrRefuses)
{
    const HeaderCase& c = GetParam();
    rtp_rx_info rx;
    memset(&rx, 0, sizeof(rx));
    // The payload pointer is compared with this buffer's address, so the copy must live until the
    // checks are done.
    Bytes packet = c.packet;
    ASSERT_EQ(rtp_data_rx(&rx, packet.data(), int(packet.size())), c.taken);
    if (c.taken) {
        EXPECT_EQ(rx.payload, packet.data() + c.payload_offset);
        EXPECT_EQ(rx.payload_len, c.payload_len);
    } else {
        // The state began as zeros, so anything written before the refusal would show here.
        EXPECT_EQ(rx.state, 0u) << "a refused packet changes nothing";
        EXPECT_EQ(rx.payload, nullptr);
    }
}

// Offsets add up from the 12-byte header. One CSRC adds 4, giving 16; an extension adds its 4-byte
// header plus 4 bytes per word, so one word gives 20. In padding_removed the last byte says 3 of 4
// bytes are padding, leaving 1. A count of 0 removes nothing, and a count equal to the payload
// leaves length 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtpHeaderTest,
    testing::Values(
        HeaderCase{"eleven_bytes", Bytes(11, 0x80), 0, 0, 0},
        HeaderCase{"version_1", header_with(0x40, 96, {1, 2}), 0, 0, 0},
        HeaderCase{"version_2_plain", header_with(0x80, 96, {1, 2, 3}), 1, 12, 3},
        HeaderCase{"empty_payload", header_with(0x80, 96, {}), 1, 12, 0},
        HeaderCase{"csrc_count_beyond_packet", header_with(0x83, 96, {1, 2, 3, 4, 5, 6, 7, 8}), 0, 0, 0},
        HeaderCase{"csrc_list_skipped", header_with(0x81, 96, {1, 2, 3, 4, 0xAA}), 1, 16, 1},
        HeaderCase{"extension_header_cut", header_with(0x90, 96, {0xBE, 0xDE, 0}), 0, 0, 0},
        HeaderCase{"extension_length_beyond_packet", header_with(0x90, 96, {0xBE, 0xDE, 0, 2, 1, 2, 3, 4}),
                   0, 0, 0},
        HeaderCase{"extension_skipped", header_with(0x90, 96, {0xBE, 0xDE, 0, 1, 1, 2, 3, 4, 0xAA, 0xBB}),
                   1, 20, 2},
        HeaderCase{"padding_beyond_payload", header_with(0xA0, 96, {1, 2, 4}), 0, 0, 0},
        HeaderCase{"padding_without_payload", header_with(0xA0, 96, {}), 0, 0, 0},
        HeaderCase{"padding_removed", header_with(0xA0, 96, {1, 2, 0, 3}), 1, 12, 1},
        HeaderCase{"padding_count_0", header_with(0xA0, 96, {1, 2, 0}), 1, 12, 3},
        HeaderCase{"padding_whole_payload", header_with(0xA0, 96, {9, 9, 3}), 1, 12, 0}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

struct LossCase {
    const char* name;
    std::vector<uint16_t> seqs;
    std::vector<int> loss;  // whether each packet raised the flag
};

// Shown by name in test listings.
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class RtpLossTest : public testing::TestWithParam<LossCase> {};

// The depacketiser clears the flag when it resyncs; here it is cleared after every
// packet so that each row shows which packets raise it.
TEST_P(RtpLossTest, FlagsEveryGap)
{
    const LossCase& c = GetParam();
    rtp_rx_info rx;
    // Zeroed state means that no packet has been seen, so the first one has no predecessor to be
    // compared with.
    memset(&rx, 0, sizeof(rx));
    for (size_t i = 0; i < c.seqs.size(); i++) {
        Bytes packet = rtp_packet(c.seqs[i], false, {1});
        ASSERT_EQ(rtp_data_rx(&rx, packet.data(), int(packet.size())), 1);
        EXPECT_EQ(rtp_rx_loss(&rx) ? 1 : 0, c.loss[i]) << "packet " << i << " seq " << c.seqs[i];
        EXPECT_EQ(rtp_rx_seq(&rx), c.seqs[i]);
        rtp_rx_clear_loss(&rx);
    }
}

// A packet is in order when its number is the previous one plus 1 in 16 bits, so 65535 then 0
// raises nothing while 65535 then 1 does. The row {0, 5} shows that a previous number of 0 still
// counts as a packet seen.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtpLossTest,
    testing::Values(LossCase{"in_order", {100, 101, 102}, {0, 0, 0}},
                    LossCase{"one_lost", {100, 102}, {0, 1}},
                    LossCase{"two_lost", {100, 103}, {0, 1}},
                    LossCase{"step_back", {100, 99}, {0, 1}},
                    LossCase{"repeat", {100, 100}, {0, 1}},
                    LossCase{"wrap", {65534, 65535, 0, 1}, {0, 0, 0, 0}},
                    LossCase{"lost_across_wrap", {65535, 1}, {0, 1}},
                    LossCase{"zero_is_a_number", {0, 5}, {0, 1}},
                    LossCase{"zero_then_next", {0, 1}, {0, 0}},
                    LossCase{"first_packet_unchecked", {40000}, {0}}),
    [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

TEST(RtpRx, LossFlagStaysUntilCleared)
{
    rtp_rx_info rx;
    memset(&rx, 0, sizeof(rx));
    // The step from 10 to 12 raises the flag; 13 and 14 are in order and must leave it up.
    for (uint16_t seq : {10, 12, 13, 14}) {
        Bytes packet = rtp_packet(seq, false, {1});
        ASSERT_EQ(rtp_data_rx(&rx, packet.data(), int(packet.size())), 1);
    }
    EXPECT_TRUE(rtp_rx_loss(&rx)) << "in-order packets after a gap do not hide it";
}

TEST(RtpRx, PayloadTypeChangeRestartsNumbering)
{
    rtp_rx_info rx;
    memset(&rx, 0, sizeof(rx));
    Bytes first = rtp_packet(100, false, {1}, 0, 96);
    // Under one type, 100 to 5000 would be a gap. The new type starts a fresh count, and 5001 then
    // follows on from 5000.
    Bytes changed = rtp_packet(5000, false, {1}, 0, 97);
    Bytes next = rtp_packet(5001, false, {1}, 0, 97);
    ASSERT_EQ(rtp_data_rx(&rx, first.data(), int(first.size())), 1);
    EXPECT_EQ(rtp_rx_payload_type(&rx), 96u);
    ASSERT_EQ(rtp_data_rx(&rx, changed.data(), int(changed.size())), 1);
    EXPECT_EQ(rtp_rx_payload_type(&rx), 97u);
    EXPECT_FALSE(rtp_rx_loss(&rx)) << "the first packet of the new type is not checked";
    ASSERT_EQ(rtp_data_rx(&rx, next.data(), int(next.size())), 1);
    EXPECT_FALSE(rtp_rx_loss(&rx));
}

TEST(RtpRx, StoresMarkerTimestampAndSsrc)
{
    rtp_rx_info rx;
    memset(&rx, 0, sizeof(rx));
    Bytes a = rtp_packet(7, true, {1, 2}, 123456, 8, 0xCAFEBABE);
    ASSERT_EQ(rtp_data_rx(&rx, a.data(), int(a.size())), 1);
    EXPECT_TRUE(rtp_rx_marker(&rx));
    EXPECT_EQ(rx.timestamp, 123456u);
    EXPECT_EQ(rx.ssrc, 0xCAFEBABEu);
    Bytes b = rtp_packet(8, false, {1}, 123500, 8, 0x01020304);
    ASSERT_EQ(rtp_data_rx(&rx, b.data(), int(b.size())), 1);
    EXPECT_FALSE(rtp_rx_marker(&rx));
    EXPECT_EQ(rx.ssrc, 0x01020304u) << "a new SSRC is logged and kept";
}

TEST(RtpRx, NullArgumentsAreRefused)
{
    rtp_rx_info rx;
    memset(&rx, 0, sizeof(rx));
    Bytes p = rtp_packet(1, false, {1});
    // The three calls cover a null state, null data with a plausible length, and a negative length
    // with valid data.
    EXPECT_EQ(rtp_data_rx(nullptr, p.data(), int(p.size())), 0);
    EXPECT_EQ(rtp_data_rx(&rx, nullptr, 20), 0);
    EXPECT_EQ(rtp_data_rx(&rx, p.data(), -1), 0);
}

} // namespace
