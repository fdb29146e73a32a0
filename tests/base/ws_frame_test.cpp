// WebSocket frame encoding and decoding (RFC 6455 base framing).
#include "base/ws_frame.h"

#include "base/sys_log.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// A frame built by ws_encode_data: 14 reserved bytes, then the payload.
struct Encoded {
    std::vector<uint8_t> buf;
    int header_len = 0;

    const uint8_t* frame() const { return buf.data() + 14 - header_len; }
    size_t frame_len() const { return header_len + buf.size() - 14; }
};

std::vector<uint8_t> pattern(size_t len)
{
    std::vector<uint8_t> data(len);
    for (size_t i = 0; i < len; i++)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    return data;
}

Encoded encode(const std::vector<uint8_t>& payload, uint8_t opcode, int mask)
{
    Encoded e;
    e.buf.assign(14, 0xEE);
    e.buf.insert(e.buf.end(), payload.begin(), payload.end());
    e.header_len = ws_encode_data(e.buf.data() + 14, static_cast<uint32_t>(payload.size()), opcode, mask);
    return e;
}

TEST(WsFrame, EncodeHeaders)
{
    Encoded e200 = encode(pattern(200), 2, 0);
    ASSERT_EQ(4, e200.header_len);
    const uint8_t expect200[] = {0x82, 126, 0x00, 0xC8};
    EXPECT_EQ(0, memcmp(expect200, e200.frame(), 4));
    EXPECT_EQ(pattern(200), std::vector<uint8_t>(e200.buf.begin() + 14, e200.buf.end()));
    EXPECT_EQ(0xEE, e200.buf[9]); // nothing written before the header

    Encoded e70k = encode(pattern(70000), 2, 0);
    ASSERT_EQ(10, e70k.header_len);
    const uint8_t expect70k[] = {0x82, 127, 0, 0, 0, 0, 0x00, 0x01, 0x11, 0x70};
    EXPECT_EQ(0, memcmp(expect70k, e70k.frame(), 10));

    struct Case {
        size_t len;
        int mask;
        int header_len;
        uint8_t byte1;
    } cases[] = {
        {0, 0, 2, 0},       {125, 0, 2, 125},     {126, 0, 4, 126},     {65535, 0, 4, 126},
        {65536, 0, 10, 127}, {0, 1, 6, 0x80},     {125, 1, 6, 0x80 | 125}, {126, 1, 8, 0x80 | 126},
        {65535, 1, 8, 0x80 | 126}, {70000, 1, 14, 0x80 | 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        Encoded e = encode(pattern(c.len), 1, c.mask);
        EXPECT_EQ(c.header_len, e.header_len);
        EXPECT_EQ(0x81, e.frame()[0]);
        EXPECT_EQ(c.byte1, e.frame()[1]);
    }
}

TEST(WsFrame, MaskKeysAreRandom)
{
    std::set<std::vector<uint8_t>> keys;
    for (int i = 0; i < 8; i++) {
        Encoded e = encode(pattern(4), 2, 1);
        ASSERT_EQ(6, e.header_len);
        keys.insert(std::vector<uint8_t>(e.frame() + 2, e.frame() + 6));
    }
    EXPECT_GT(keys.size(), 1u);
}

// Every size, masked or not, decodes whole and fed byte by byte.
TEST(WsFrame, RoundTripWholeAndByteByByte)
{
    for (size_t len : {0u, 1u, 3u, 125u, 126u, 65535u, 65536u, 70000u}) {
        for (int mask : {0, 1}) {
            SCOPED_TRACE(testing::Message() << len << (mask ? " masked" : " unmasked"));
            const std::vector<uint8_t> payload = pattern(len);
            Encoded e = encode(payload, 2, mask);
            ASSERT_GT(e.header_len, 0);

            std::vector<uint8_t> whole(e.frame(), e.frame() + e.frame_len());
            WS_FRAME f;
            memset(&f, 0, sizeof(f));
            f.data = whole.data();
            f.avail_len = static_cast<uint32_t>(whole.size());
            ASSERT_EQ(1, ws_decode_data(&f));
            EXPECT_EQ(1u, f.fin);
            EXPECT_EQ(2u, f.opcode);
            EXPECT_EQ(static_cast<uint32_t>(e.header_len), f.header_len);
            EXPECT_EQ(len, f.payload_len);
            EXPECT_EQ(payload, std::vector<uint8_t>(whole.begin() + f.header_len, whole.end()));

            // Byte by byte: 0 until the last byte is there, then 1.
            std::vector<uint8_t> fed(e.frame(), e.frame() + e.frame_len());
            WS_FRAME g;
            memset(&g, 0, sizeof(g));
            g.data = fed.data();
            for (size_t avail = 0; avail < fed.size(); avail++) {
                g.avail_len = static_cast<uint32_t>(avail);
                ASSERT_EQ(0, ws_decode_data(&g)) << avail;
            }
            g.avail_len = static_cast<uint32_t>(fed.size());
            ASSERT_EQ(1, ws_decode_data(&g));
            EXPECT_EQ(payload, std::vector<uint8_t>(fed.begin() + g.header_len, fed.end()));
        }
    }
}

TEST(WsFrame, SmallUnmaskedFramesDecodeAtOnce)
{
    // An empty ping and a close with a status code from a server: complete frames.
    uint8_t ping[] = {0x89, 0x00};
    WS_FRAME f;
    memset(&f, 0, sizeof(f));
    f.data = ping;
    f.avail_len = 2;
    EXPECT_EQ(1, ws_decode_data(&f));
    EXPECT_EQ(9u, f.opcode);
    EXPECT_EQ(0u, f.payload_len);
    EXPECT_EQ(2u, f.header_len);

    uint8_t close[] = {0x88, 0x02, 0x03, 0xE8};
    memset(&f, 0, sizeof(f));
    f.data = close;
    f.avail_len = 4;
    EXPECT_EQ(1, ws_decode_data(&f));
    EXPECT_EQ(8u, f.opcode);
    EXPECT_EQ(0x03, close[2]); // unmasked payload untouched

    // An unmasked 3-byte payload is complete with its 5 bytes.
    uint8_t three[] = {0x82, 0x03, 'a', 'b', 'c'};
    memset(&f, 0, sizeof(f));
    f.data = three;
    f.avail_len = 4;
    EXPECT_EQ(0, ws_decode_data(&f));
    EXPECT_EQ(3u, f.payload_len); // header known, payload still short
    f.avail_len = 5;
    EXPECT_EQ(1, ws_decode_data(&f));

    // A fragment without FIN keeps FIN clear.
    uint8_t fragment[] = {0x01, 0x01, 'x'};
    memset(&f, 0, sizeof(f));
    f.data = fragment;
    f.avail_len = 3;
    EXPECT_EQ(1, ws_decode_data(&f));
    EXPECT_EQ(0u, f.fin);
    EXPECT_EQ(1u, f.opcode);
}

class WsFrameLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_ = dir_.file("ws");
        ASSERT_EQ(0, log_time_init(base_.c_str()));
        log_set_level(LL_TRACE);
    }
    void TearDown() override
    {
        log_close();
        log_set_level(LL_ERROR);
    }
    vxtest::TempDir dir_;
    std::string base_;
};

TEST_F(WsFrameLog, OversizedFramesFail)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> header;
    } cases[] = {
        {"2 MiB", {0x82, 127, 0, 0, 0, 0, 0x00, 0x20, 0x00, 0x00}},
        {"limit exactly", {0x82, 127, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x00}},
        {"high 32 bits set, low bits small", {0x82, 127, 0, 0, 0, 1, 0, 0, 0, 5}},
        {"top bit set", {0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = c.header;
        WS_FRAME f;
        memset(&f, 0, sizeof(f));
        f.data = data.data();
        f.avail_len = static_cast<uint32_t>(data.size());
        EXPECT_EQ(-1, ws_decode_data(&f));
    }
    std::string log = vxtest::read_file(base_ + ".log");
    EXPECT_NE(std::string::npos, log.find("ws_decode_data, Message received was bigger than WS_MAXMESSAGE"));

    // Just under the limit is accepted and waits for its payload.
    uint8_t under[] = {0x82, 127, 0, 0, 0, 0, 0x00, 0x0F, 0xFF, 0xFF};
    WS_FRAME f;
    memset(&f, 0, sizeof(f));
    f.data = under;
    f.avail_len = sizeof(under);
    EXPECT_EQ(0, ws_decode_data(&f));
    EXPECT_EQ(0xFFFFFu, f.payload_len);
}

TEST(WsFrame, NullFrame)
{
    EXPECT_EQ(-1, ws_decode_data(nullptr));
    WS_FRAME f;
    memset(&f, 0, sizeof(f));
    f.avail_len = 4;
    EXPECT_EQ(-1, ws_decode_data(&f));
    EXPECT_EQ(-1, ws_encode_data(nullptr, 0, 1, 0));
}

} // namespace
