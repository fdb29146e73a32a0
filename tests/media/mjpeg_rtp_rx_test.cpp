// JPEG depacketiser and header writer (RFC 2435).
#include "media/rtp/mjpeg_header.h"
#include "media/rtp/mjpeg_rtp_rx.h"
#include "tests/media/rtp_packet_helper.h"

#include <gtest/gtest.h>

using vxtest::Bytes;
using vxtest::cat;
using vxtest::repeat;
using vxtest::rtp_packet;
using vxtest::UnitSink;

namespace {

// Main header: type-specific 0, 24-bit offset, type, Q, width/8, height/8.
Bytes main_header(uint32_t offset, uint8_t type, uint8_t q, uint8_t w8, uint8_t h8)
{
    // The offset is split into three bytes, high byte first, and sizes are in units of 8 pixels:
    // 80 and 60 stand for 640 by 480.
    return {0, uint8_t(offset >> 16), uint8_t(offset >> 8), uint8_t(offset), type, q, w8, h8};
}

// Position of the first marker FF <code> in the image, or -1.
int find_marker(const Bytes& image, uint8_t code)
{
    // A plain scan that does not follow segment lengths, so it returns the first match wherever it
    // lies. Writing i + 1 < size also keeps an empty image from wrapping around below zero.
    for (size_t i = 0; i + 1 < image.size(); i++)
        if (image[i] == 0xFF && image[i + 1] == code)
            return int(i);
    return -1;
}

// Init returns 1 on success here, unlike the H.265 receiver's 0. Images pass from feed through the
// receiver into sink.units, one entry for each complete image.
class MjpegRtpRx : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mjpeg_rxi_init(&rx, UnitSink::callback, &sink), 1); }
    void TearDown() override { mjpeg_rxi_deinit(&rx); }

    int feed(uint16_t seq, bool marker, const Bytes& payload)
    {
        // The last two arguments are the same for every packet, so in these tests only the
        // sequence number, the marker and the fragment offset tell images apart.
        Bytes packet = rtp_packet(seq, marker, payload, 3000, 26);
        return mjpeg_rtp_rx(&rx, packet.data(), int(packet.size()));
    }

    mjpeg_rtp_rx_info rx;
    UnitSink sink;
};

TEST_F(MjpegRtpRx, Type1Q50Image)
{
    Bytes scan_a = repeat(0x11, 100);
    // The sender's data already ends in an EOI marker, so the receiver must not add a second one.
    Bytes scan_b = cat({repeat(0x22, 50), {0xFF, 0xD9}});
    EXPECT_EQ(feed(1, false, cat({main_header(0, 1, 50, 80, 60), scan_a})), 1);
    // The offset equals the 100 scan bytes sent before; it counts scan data only, not the payload
    // headers.
    EXPECT_EQ(feed(2, true, cat({main_header(100, 1, 50, 80, 60), scan_b})), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    const Bytes& image = sink.units[0];

    // 490 and 128 cover the fixed segments and the table values, 5 the marker, length and id of
    // the second table segment. With 100 + 52 scan bytes this makes 775.
    ASSERT_EQ(image.size(), size_t(490 + 128 + 5 + 100 + 52)) << "two tables, no DRI";
    int sof = find_marker(image, 0xC0);
    ASSERT_GT(sof, 0);
    // Counted from the marker: length at 2, precision at 4, height at 5, width at 7, component
    // count at 9. Components follow in threes of id, sampling and table, so the second one's
    // sampling is at 14 and its table at 15.
    EXPECT_EQ((image[sof + 5] << 8) | image[sof + 6], 480);
    EXPECT_EQ((image[sof + 7] << 8) | image[sof + 8], 640);
    EXPECT_EQ(image[sof + 11], 0x22) << "4:2:0 sampling";
    EXPECT_EQ(image[sof + 14], 0x11);
    EXPECT_EQ(image[sof + 15], 1) << "chrominance uses table 1";

    // Q 50 scales by 100: the standard tables in zigzag order.
    int dqt = find_marker(image, 0xDB);
    ASSERT_GT(dqt, 0);
    // The segment length counts its own two bytes, the id and 64 values: 2 + 1 + 64 = 67. The
    // values therefore start at dqt + 5.
    EXPECT_EQ(image[dqt + 3], 67);
    EXPECT_EQ(image[dqt + 4], 0);
    const uint8_t expected_luma[8] = {16, 11, 12, 14, 12, 10, 16, 14};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(image[dqt + 5 + i], expected_luma[i]) << i;
    EXPECT_EQ(image[dqt + 5 + 63], 99);
    EXPECT_EQ(find_marker(image, 0xDD), -1) << "no restart interval";

    EXPECT_EQ(image[image.size() - 2], 0xFF);
    EXPECT_EQ(image[image.size() - 1], 0xD9);
    // A doubled marker would end in FF D9 FF D9 and put D9 in this place.
    EXPECT_NE(image[image.size() - 3], 0xD9) << "only one EOI";
}

TEST_F(MjpegRtpRx, EoiIsAppendedWhenMissing)
{
    EXPECT_EQ(feed(1, true, cat({main_header(0, 0, 80, 10, 10), {1, 2, 3}})), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    const Bytes& image = sink.units[0];
    EXPECT_EQ(Bytes(image.end() - 5, image.end()), Bytes({1, 2, 3, 0xFF, 0xD9}));
    int sof = find_marker(image, 0xC0);
    // The high half is the horizontal and the low half the vertical factor: 0x21 halves the
    // chrominance only across, 0x22 of type 1 in both directions.
    EXPECT_EQ(image[sof + 11], 0x21) << "type 0 is 4:2:2";
}

TEST_F(MjpegRtpRx, ZeroSizeBytesTakeDefaultsOr2048)
{
    EXPECT_EQ(feed(1, true, cat({main_header(0, 1, 50, 0, 0), {1}})), 1);
    // Changed between two images without a new init, which shows that the default is looked up
    // while packets are handled. Only the height is set, so it replaces 2048 in the second image
    // alone.
    rx.default_height = 1080;
    EXPECT_EQ(feed(2, true, cat({main_header(0, 1, 50, 0, 0), {1}})), 1);
    ASSERT_EQ(sink.units.size(), 2u);
    int sof = find_marker(sink.units[0], 0xC0);
    EXPECT_EQ((sink.units[0][sof + 7] << 8) | sink.units[0][sof + 8], 2048);
    EXPECT_EQ((sink.units[0][sof + 5] << 8) | sink.units[0][sof + 6], 2048);
    EXPECT_EQ((sink.units[1][sof + 5] << 8) | sink.units[1][sof + 6], 1080);
}

TEST_F(MjpegRtpRx, ImageWhoseFirstPacketWasLostIsDropped)
{
    EXPECT_EQ(feed(1, true, cat({main_header(0, 1, 50, 2, 2), {7}})), 1);
    // 2 (offset 0 of the next image) is lost.
    EXPECT_EQ(feed(3, false, cat({main_header(100, 1, 50, 2, 2), repeat(1, 100)})), 0);
    // Packet 4 follows 3 without a gap and is still refused: after a loss the receiver waits for a
    // packet with offset 0.
    EXPECT_EQ(feed(4, true, cat({main_header(200, 1, 50, 2, 2), repeat(1, 10)})), 0);
    EXPECT_EQ(sink.units.size(), 1u);
    // The next image comes through.
    EXPECT_EQ(feed(5, true, cat({main_header(0, 1, 50, 2, 2), {8}})), 1);
    EXPECT_EQ(sink.units.size(), 2u);
}

TEST_F(MjpegRtpRx, ImageWithALostMiddlePacketIsDropped)
{
    EXPECT_EQ(feed(1, false, cat({main_header(0, 1, 50, 2, 2), repeat(1, 100)})), 1);
    // The gap shows twice, in the sequence number and in the offset, 200 where only 100 bytes are
    // held.
    EXPECT_EQ(feed(3, false, cat({main_header(200, 1, 50, 2, 2), repeat(1, 100)})), 0);
    EXPECT_EQ(feed(4, true, cat({main_header(300, 1, 50, 2, 2), repeat(1, 10)})), 0);
    EXPECT_TRUE(sink.units.empty());
}

TEST_F(MjpegRtpRx, OffsetThatDoesNotFollowDropsTheImage)
{
    EXPECT_EQ(feed(1, false, cat({main_header(0, 1, 50, 2, 2), repeat(1, 100)})), 1);
    // The sequence numbers are consecutive here, so only the offset, 150 instead of 100, can give
    // the fault away.
    EXPECT_EQ(feed(2, true, cat({main_header(150, 1, 50, 2, 2), repeat(1, 10)})), 0);
    EXPECT_TRUE(sink.units.empty());
}

TEST_F(MjpegRtpRx, RestartHeaderAndInBandTables)
{
    Bytes tables = cat({repeat(3, 64), repeat(5, 64)});
    // Type 65 is type 1 with a restart header, whose first two bytes give the interval 0x0010 =
    // 16. Q 255 announces in-band tables behind a four-byte header that ends in their length, 128.
    Bytes first = cat({main_header(0, 65, 255, 4, 4), {0x00, 0x10, 0xFF, 0xFF}, {0, 0, 0, 128}, tables,
                       repeat(9, 20)});
    EXPECT_EQ(feed(1, false, first), 1);
    // The restart header is repeated but the tables are not, as they come only with offset 0. The
    // offset 20 counts the 20 scan bytes and leaves out headers and tables.
    EXPECT_EQ(feed(2, true, cat({main_header(20, 65, 255, 4, 4), {0x00, 0x10, 0xFF, 0xFF}, {9, 9}})), 1);
    ASSERT_EQ(sink.units.size(), 1u);
    const Bytes& image = sink.units[0];
    // 495 + 128 as for two tables, 6 for the DRI segment, 20 + 2 scan bytes and 2 for the appended
    // EOI: 653.
    EXPECT_EQ(image.size(), size_t(495 + 128 + 6 + 22 + 2));
    int dri = find_marker(image, 0xDD);
    ASSERT_GT(dri, 0);
    EXPECT_EQ((image[dri + 4] << 8) | image[dri + 5], 16);
    int dqt = find_marker(image, 0xDB);
    EXPECT_EQ(image[dqt + 5], 3);
    // Two marker bytes and the 67 bytes of the first table segment lead to the second one.
    int dqt1 = dqt + 69;
    EXPECT_EQ(image[dqt1 + 1], 0xDB);
    EXPECT_EQ(image[dqt1 + 4], 1);
    EXPECT_EQ(image[dqt1 + 5], 5);
}

TEST_F(MjpegRtpRx, BogusHeadersAreDropped)
{
    struct Case {
        const char* name;
        Bytes payload;
    };
    // Type 64 calls for a restart header and Q 200 for a table header, so the cut cases end inside
    // those. The lengths 256 and 65 do have enough bytes behind them, so it is the length value
    // itself that is refused.
    const Case cases[] = {
        {"short_main_header", {0, 0, 0, 1, 50, 2, 2}},
        {"restart_header_cut", cat({main_header(0, 64, 50, 2, 2), {0, 1}})},
        {"table_header_cut", cat({main_header(0, 1, 200, 2, 2), {0, 0}})},
        {"table_length_beyond_payload", cat({main_header(0, 1, 200, 2, 2), {0, 0, 0, 128}, repeat(1, 64)})},
        {"table_length_unsupported", cat({main_header(0, 1, 200, 2, 2), {0, 0, 0x01, 0x00}, repeat(1, 300)})},
        {"table_length_odd", cat({main_header(0, 1, 200, 2, 2), {0, 0, 0, 65}, repeat(1, 70)})},
    };
    uint16_t seq = 1;
    for (const Case& c : cases)
        EXPECT_EQ(feed(seq++, true, c.payload), 0) << c.name;
    EXPECT_TRUE(sink.units.empty());
}

TEST(MjpegHeader, SizesMatchWhatIsWritten)
{
    uint8_t tables[128];
    mjpeg_make_default_qtables(tables, 75);
    uint8_t buffer[1024];
    // Writer and size function are compared with each other over one or two tables, with and
    // without a restart interval; the fixed numbers below catch both drifting together.
    for (int table_len : {64, 128}) {
        for (int dri : {0, 32}) {
            int size = mjpeg_compute_header_size(table_len, dri);
            EXPECT_EQ(mjpeg_create_header(buffer, 1, 320, 240, tables, table_len, dri), size);
        }
    }
    // Six of these bytes are the DRI segment. Dropping it and the second table, 64 + 5 bytes,
    // leads to 629 - 6 - 69 = 554.
    EXPECT_EQ(mjpeg_compute_header_size(128, 8), 629);
    EXPECT_EQ(mjpeg_compute_header_size(64, 0), 554);
    // Table lengths other than those that can be written give 0 instead of a size.
    EXPECT_EQ(mjpeg_create_header(buffer, 1, 320, 240, tables, 129, 0), 0);
    EXPECT_EQ(mjpeg_create_header(buffer, 1, 320, 240, tables, 0, 0), 0);
}

TEST(MjpegHeader, QuantisationTablesFollowTheQFactor)
{
    uint8_t q1[128], q99[128], q100[128], q50[128];
    mjpeg_make_default_qtables(q1, 1);
    mjpeg_make_default_qtables(q50, 50);
    mjpeg_make_default_qtables(q99, 99);
    mjpeg_make_default_qtables(q100, 100);
    // Without the limit Q 100 would scale by 200 - 2 * 100 = 0 and turn each entry into 1, whereas
    // the scale 2 of Q 99 makes (99 * 2 + 50) / 100 = 2 out of the large ones.
    EXPECT_EQ(Bytes(q99, q99 + 128), Bytes(q100, q100 + 128)) << "Q over 99 acts as 99";
    EXPECT_EQ(q1[0], 255) << "16 * 5000 / 100 limited to 255";
    EXPECT_EQ(q99[0], 1) << "(16 * 2 + 50) / 100 = 0, limited to 1";
    // The chrominance table starts at 64. Q 50 scales by 100, so the standard values come through
    // unchanged.
    EXPECT_EQ(q50[64], 17);
    EXPECT_EQ(q50[127], 99);
}

} // namespace
