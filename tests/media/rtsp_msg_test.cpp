// RTSP message records: the pool, recognition, the receive parser over whole,
// split, oversized and malformed input, and the line builders.
#include "media/rtsp/rtsp_msg.h"

#include "media/rtsp/rtsp_hdr.h"
#include "media/rtsp/rtsp_sdp.h"
#include "tests/base/kit_log_capture.h"
#include "tests/media/rtsp_fixture_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string value_of(hrtsp_msg_content* msg, const char* name)
{
    HDRV* node = rtsp_find_headline(msg, name);
    return node != nullptr && node->value_string != nullptr ? node->value_string : "<none>";
}

// Walks the record's body list in order and joins name and value with "=". The sign comes from
// this helper and not from the received text, so a body line "x: 1" also shows up as "x=1".
std::vector<std::string> body_lines(hrtsp_msg_content* msg)
{
    std::vector<std::string> lines;
    for (HDRV* node = static_cast<HDRV*>(pps_get_head_node(&msg->sdp_ctx)); node != nullptr;
         node = static_cast<HDRV*>(pps_get_next_node(&msg->sdp_ctx, node)))
        lines.push_back(std::string(node->header) + "=" + node->value_string);
    return lines;
}

TEST(RtspMsgPool, MadeAtStartUpAndRecordsGoBack)
{
    // The media start-up made the pool with the kit's pool size.
    EXPECT_EQ(rtsp_idle_msg_buf_num(), 400u);
    // A second init reports success although it asks for 5 records, and the count below stays at
    // 400. A caller therefore can't resize the pool by calling init again.
    EXPECT_EQ(rtsp_parse_buf_init(5), 1); // keeps the first pool
    EXPECT_EQ(rtsp_idle_msg_buf_num(), 400u);

    // The buffer and node pools are compared with their counts before the call, not with fixed
    // numbers, so the balance holds whatever else in the process has buffers or nodes out.
    uint32_t buffers = net_buf_idle_num();
    uint32_t nodes = hdrv_buf_idle_num();
    hrtsp_msg_content* msg = rtsp_get_msg_buf();
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->kind, RTSP_KIND_NONE);
    ASSERT_NE(msg->msg_buf, nullptr);
    EXPECT_EQ(rtsp_idle_msg_buf_num(), 399u);
    EXPECT_EQ(net_buf_idle_num(), buffers - 1);
    // The header line and the body line take one node each from the same node pool, which is why
    // the count below drops by two.
    rtsp_add_tx_msg_line(msg, "CSeq", "%u", 7u);
    rtsp_add_tx_msg_sdp_line(msg, "v", "%d", 0);
    EXPECT_EQ(hdrv_buf_idle_num(), nodes - 2);
    // One call must give back three things: the record, its network buffer and both line nodes. A
    // count that stays low afterwards means a leak on this path.
    rtsp_free_msg(msg);
    EXPECT_EQ(rtsp_idle_msg_buf_num(), 400u);
    EXPECT_EQ(net_buf_idle_num(), buffers);
    EXPECT_EQ(hdrv_buf_idle_num(), nodes);
    // There is nothing to check after this call; it passes if freeing a null record returns at
    // all.
    rtsp_free_msg(nullptr);
}

TEST(RtspMsgPool, ExhaustedPoolGivesNull)
{
    std::vector<hrtsp_msg_content*> taken;
    for (;;) {
        hrtsp_msg_content* msg = rtsp_get_msg_buf();
        if (msg == nullptr)
            break;
        taken.push_back(msg);
        // Bounds the loop. If the pool handed out records without end, the null that breaks the
        // loop would not come and the test would hang; with 400 records the 401st request must
        // give null.
        ASSERT_LE(taken.size(), 400u);
    }
    EXPECT_EQ(taken.size(), 400u);
    EXPECT_EQ(rtsp_idle_msg_buf_num(), 0u);
    // The pool is shared by the whole process, so a record kept here would be missing in later
    // tests.
    for (hrtsp_msg_content* msg : taken)
        rtsp_free_msg(msg);
    EXPECT_EQ(rtsp_idle_msg_buf_num(), 400u);
}

TEST(RtspMsg, RecognisesMessagesAtTheBufferHead)
{
    // The match is on the start of the text and is case-sensitive: a bare "PAUSE" counts with no
    // URL or line end behind it, while "play" and "rtsp/1.0" do not. No length is passed, so the
    // "$" row ends for the callee at its NUL.
    const struct {
        const char* text;
        int result;
    } cases[] = {
        {"RTSP/1.0 200 OK\r\n", 1}, {"DESCRIBE rtsp://h/ RTSP/1.0", 1}, {"ANNOUNCE x", 1},
        {"OPTIONS * RTSP/1.0", 1},  {"PAUSE", 1},                       {"PLAY", 1},
        {"RECORD", 1},              {"REDIRECT", 1},                    {"SETUP", 1},
        {"SET_PARAMETER", 1},       {"GET_PARAMETER", 1},               {"TEARDOWN", 1},
        {"rtsp/1.0 200 OK", 0},     {"play", 0},                        {"$\x00\x10", 0},
        {"HTTP/1.1 200 OK", 0},     {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtsp_is_rtsp_msg(c.text), c.result) << c.text;
    EXPECT_EQ(rtsp_is_rtsp_msg(nullptr), 0);
}

TEST(RtspMsg, FindsTheEndOfTheHead)
{
    // The result counts the bytes of the head including its blank line: "RTSP/1.0 200 OK" is 15
    // characters and two CRLF pairs make 19. Zero means that no end was found. The row with the
    // NUL is built with an explicit length, because a plain literal would be cut at that NUL.
    const struct {
        std::string text;
        int end;
    } cases[] = {
        {"RTSP/1.0 200 OK\r\n\r\nbody", 19},
        {"RTSP/1.0 200 OK\r\n\r\n", 19},
        {"RTSP/1.0 200 OK\n\n", 0},           // bare LF is not a head end
        {"RTSP/1.0 200 OK\r\n\r", 0},
        {std::string("RTSP/1.0\0 200\r\n\r\n", 18), 0}, // a NUL stops the search
        {"\r\n\r\n", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtsp_pkt_find_end(c.text.data(), static_cast<int>(c.text.size())), c.end) << c.text;
    // The text is 19 bytes long but only 18 are offered, so the last LF lies outside and the head
    // counts as unfinished, even though the byte is there in memory.
    EXPECT_EQ(rtsp_pkt_find_end("RTSP/1.0 200 OK\r\n\r\n", 18), 0); // outside len
    EXPECT_EQ(rtsp_pkt_find_end(nullptr, 10), 0);
}

struct ParseCase {
    const char* name;
    std::string text;
    int result; // -1, 0, or 1 for "the whole text"
};

TEST(RtspStreamMessage, ParseTable)
{
    // Left without its blank line, so that a case can add headers before ending the head. The
    // three results ask different things of a caller: 0 means keep the bytes and read more, -1
    // means the input can't become a message, and a positive number is how many bytes were used.
    const std::string ok_head = "RTSP/1.0 200 OK\r\nCSeq: 2\r\n";
    const ParseCase cases[] = {
        {"plain response", ok_head + "\r\n", 1},
        {"request", "OPTIONS rtsp://192.0.2.1/live RTSP/1.0\r\nCSeq: 1\r\n\r\n", 1},
        {"unknown method", "BREW rtsp://h/ RTSP/1.0\r\nCSeq: 1\r\n\r\n", 1},
        {"response with body", vxtest::rtsp_response(ok_head + "Content-Type: application/sdp\r\n", "v=0\r\n"), 1},
        {"too short", "RTS", 0},
        {"head not ended", ok_head, 0},
        {"LF only line ends", "RTSP/1.0 200 OK\nCSeq: 2\n\n", 0},
        {"body incomplete", ok_head + "Content-Length: 10\r\n\r\n12345", 0},
        {"status missing", "RTSP/1.0\r\nCSeq: 1\r\n\r\n", -1},
        {"status not a number", "RTSP/1.0 2x0 OK\r\n\r\n", -1},
        {"first word of 31 characters", std::string(31, 'A') + " x RTSP/1.0\r\n\r\n", -1},
        {"first word of 30 characters", std::string(30, 'A') + " x RTSP/1.0\r\n\r\n", 1},
        {"header without colon", ok_head + "Session 1234\r\n\r\n", -1},
        {"letters after Content-Length", ok_head + "Content-Length: 12ab\r\n\r\n", -1},
        {"negative Content-Length", ok_head + "Content-Length: -5\r\n\r\n", -1},
        {"Content-Length without digits", ok_head + "Content-Length: \r\n\r\n", -1},
        {"Content-Length beyond int", ok_head + "Content-Length: 2147483648\r\n\r\n", -1},
        {"absurd Content-Length", ok_head + "Content-Length: 99999999999999999999\r\n\r\n", -1},
        {"Content-Length past the limit", ok_head + "Content-Length: 16384\r\n\r\n", -1},
        {"two different Content-Lengths", ok_head + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", -1},
        {"two equal Content-Lengths", ok_head + "Content-Length: 4\r\nContent-Length: 4\r\n\r\nabcd", 1},
        {"null", "", -1},
    };
    for (const ParseCase& c : cases) {
        RtspStreamMessage m;
        int len = static_cast<int>(c.text.size());
        // The table writes 1 for success, but parse returns a byte count, so 1 becomes the length
        // of the text. A result shorter than the whole text would fail the case.
        int expected = c.result == 1 ? len : c.result;
        // An empty std::string still has a non-null data pointer, so the null row is picked out by
        // its name to get a real nullptr through.
        int r = std::string(c.name) == "null" ? m.parse(nullptr, 0) : m.parse(c.text.data(), len);
        EXPECT_EQ(r, expected) << c.name;
    }
}

TEST(RtspStreamMessage, ReadsStatusLineHeadersAndSdp)
{
    std::string text = vxtest::rtsp_response(
        "RTSP/1.0 200 OK\r\nCSeq: 3\r\nContent-Base: rtsp://192.0.2.10/live/\r\nContent-Type: application/sdp\r\n",
        vxtest::SDP_H264_AAC);
    // The explicit length of 4 keeps the two NUL bytes. These four bytes are taken off the
    // expected result below, so the caller finds the next data exactly at the returned offset.
    text += std::string("$\0\0\x10", 4); // interleaved data behind the message stays unread
    RtspStreamMessage m;
    int expected = static_cast<int>(text.size()) - 4;
    ASSERT_EQ(m.parse(text.data(), static_cast<int>(text.size())), expected);
    EXPECT_EQ(m.msg.kind, RTSP_KIND_RESPONSE);
    EXPECT_EQ(m.msg.code, 200u);
    EXPECT_STREQ(m.msg.first_word, "RTSP/1.0");
    EXPECT_STREQ(m.msg.first_rest, "200 OK");
    EXPECT_EQ(m.msg.ctt_type, RTSP_CTT_SDP);
    EXPECT_EQ(m.msg.ctt_len, static_cast<int>(strlen(vxtest::SDP_H264_AAC)));
    // The header was received as "Content-Base" and is asked for in lower case, so the lookup has
    // to ignore case.
    EXPECT_EQ(value_of(&m.msg, "content-base"), "rtsp://192.0.2.10/live/");
    std::vector<std::string> lines = body_lines(&m.msg);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "v=0");
    EXPECT_EQ(lines[7], "m=video 0 RTP/AVP 96");
    EXPECT_EQ(lines[15], "a=control:trackID=2");
    EXPECT_EQ(rtsp_msg_with_sdp(&m.msg), 1);
}

TEST(RtspStreamMessage, RequestLineGivesTheMethodCode)
{
    // Two rows are in lower case and still give their method's code, unlike the recognition at the
    // buffer head, which refuses lower case. "FETCH" parses as a request and only its code says
    // that the method is unknown, so a caller has to check the code.
    const struct {
        const char* line;
        uint32_t code;
    } cases[] = {
        {"DESCRIBE", RTSP_MT_DESCRIBE}, {"announce", RTSP_MT_ANNOUNCE}, {"OPTIONS", RTSP_MT_OPTIONS},
        {"PAUSE", RTSP_MT_PAUSE},       {"PLAY", RTSP_MT_PLAY},         {"RECORD", RTSP_MT_RECORD},
        {"REDIRECT", RTSP_MT_REDIRECT}, {"SETUP", RTSP_MT_SETUP},       {"SET_PARAMETER", RTSP_MT_SET_PARAMETER},
        {"get_parameter", RTSP_MT_GET_PARAMETER}, {"TEARDOWN", RTSP_MT_TEARDOWN}, {"FETCH", RTSP_MT_NULL},
    };
    for (const auto& c : cases) {
        std::string text = std::string(c.line) + " rtsp://h/x RTSP/1.0\r\nCSeq: 9\r\n\r\n";
        RtspStreamMessage m;
        ASSERT_EQ(m.parse(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size())) << c.line;
        EXPECT_EQ(m.msg.kind, RTSP_KIND_REQUEST);
        EXPECT_EQ(m.msg.code, c.code) << c.line;
        EXPECT_STREQ(m.msg.first_rest, "rtsp://h/x RTSP/1.0");
    }
}

// Fed one more byte at a time, a response is incomplete until its last byte,
// then parsed once; no line nodes are kept by the incomplete attempts.
TEST(RtspStreamMessage, SplitAcrossReads)
{
    std::string text = vxtest::rtsp_response("RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\n",
                                             vxtest::SDP_ONVIF_BACKCHANNEL);
    // Taken before the inner scope so that the last check also covers the nodes held by the
    // successful parses, which go back when the message object is destroyed.
    uint32_t nodes = hdrv_buf_idle_num();
    {
        RtspStreamMessage m;
        // Starts at zero bytes and stops one short of the full text. A result of -1 at any cut
        // would make a receiver drop a good connection just because a read ended there.
        for (size_t len = 0; len < text.size(); len++)
            ASSERT_EQ(m.parse(text.data(), static_cast<int>(len)), 0) << len;
        ASSERT_EQ(m.parse(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
        EXPECT_EQ(value_of(&m.msg, "CSeq"), "2");
        EXPECT_EQ(body_lines(&m.msg).size(), 22u);
        // Parsing again gives the same lines, not twice as many.
        ASSERT_EQ(m.parse(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
        EXPECT_EQ(body_lines(&m.msg).size(), 22u);
    }
    EXPECT_EQ(hdrv_buf_idle_num(), nodes);
}

TEST(RtspStreamMessage, OversizedInput)
{
    RtspStreamMessage m;
    // The padding alone is 16384 characters and no blank line follows, so the head can't end
    // within the limit. At 16383 bytes there is still room for an end and the answer is 0; at
    // 16384 there is none and it turns to -1.
    std::string no_end = "RTSP/1.0 200 OK\r\nX-Pad: " + std::string(RTSP_RX_MSG_MAX, 'a');
    EXPECT_EQ(m.parse(no_end.data(), RTSP_RX_MSG_MAX - 1), 0);
    EXPECT_EQ(m.parse(no_end.data(), RTSP_RX_MSG_MAX), -1);
    EXPECT_EQ(m.parse(no_end.data(), RTSP_RX_MSG_MAX + 1), -1);

    // Head and body together may take 16384 bytes, not one more.
    std::string head = "RTSP/1.0 200 OK\r\nContent-Length: ";
    for (int extra : {0, 1}) {
        // The 5 stands for the digits of the length and the 4 for the two CRLF pairs. The fixed
        // text is 33 bytes, so the head is 42 and the bodies are 16342 and 16343 bytes; both
        // lengths have five digits, which the assertion below confirms.
        int probe_head = static_cast<int>(head.size()) + 5 + 4;
        int body_len = RTSP_RX_MSG_MAX - probe_head + extra;
        std::string text = head + std::to_string(body_len) + "\r\n\r\n";
        ASSERT_EQ(static_cast<int>(text.size()), probe_head);
        text += std::string(static_cast<size_t>(body_len), 'b');
        // The parser is offered at most 16384 bytes. With one byte extra, the head declares a
        // message of 16385, and the answer must be -1 and not 0: waiting for a byte that can't fit
        // would stall the session.
        int len = static_cast<int>(text.size()) > RTSP_RX_MSG_MAX ? RTSP_RX_MSG_MAX : static_cast<int>(text.size());
        EXPECT_EQ(m.parse(text.data(), len), extra == 0 ? RTSP_RX_MSG_MAX : -1) << extra;
    }
}

TEST(RtspStreamMessage, TooManyHeaderLinesFailCleanly)
{
    // The 500 short lines come to about 4900 bytes, well under the size limit, so it is the number
    // of lines that makes the parse fail and not the length of the message.
    std::string text = "RTSP/1.0 200 OK\r\n";
    for (int i = 0; i < 500; i++)
        text += "X-" + std::to_string(i) + ": v\r\n";
    text += "\r\n";
    uint32_t nodes = hdrv_buf_idle_num();
    {
        RtspStreamMessage m;
        EXPECT_EQ(m.parse(text.data(), static_cast<int>(text.size())), -1);
    }
    // The parse fails part way through the headers, so this shows that nodes taken for the earlier
    // lines are returned too.
    EXPECT_EQ(hdrv_buf_idle_num(), nodes);
}

TEST(RtspStreamMessage, BodyKinds)
{
    const std::string head = "RTSP/1.0 200 OK\r\nCSeq: 4\r\n";
    // The lines field counts the nodes made from the body. A declared type decides first:
    // text/parameters gives none even when the body starts with "v=0". With no type, the content
    // decides, so "v=0" is read as SDP and "position: 10" is not.
    struct {
        const char* name;
        std::string text;
        size_t lines;
    } cases[] = {
        {"SDP without Content-Type", vxtest::rtsp_response(head, "v=0\r\ns=x\r\n"), 2},
        {"SDP type in other case", vxtest::rtsp_response(head + "Content-Type: Application/SDP\r\n", "v=0\r\n"), 1},
        {"parameters are not lines",
         vxtest::rtsp_response(head + "Content-Type: text/parameters\r\n", "v=0\r\nposition: 10\r\n"), 0},
        {"no type, not SDP", vxtest::rtsp_response(head, "position: 10\r\n"), 0},
        {"last line without CRLF", vxtest::rtsp_response(head + "Content-Type: application/sdp\r\n", "v=0\r\ns=x"), 2},
        {"colon lines read again", vxtest::rtsp_response(head + "Content-Type: application/sdp\r\n", "x: 1\r\ny:2\r\n"),
         2},
    };
    for (auto& c : cases) {
        RtspStreamMessage m;
        ASSERT_EQ(m.parse(c.text.data(), static_cast<int>(c.text.size())), static_cast<int>(c.text.size())) << c.name;
        EXPECT_EQ(body_lines(&m.msg).size(), c.lines) << c.name;
    }
    // Lines that fit neither reading fail the message.
    std::string mixed = vxtest::rtsp_response(head + "Content-Type: application/sdp\r\n", "v=0\r\nx: 1\r\n");
    // One object takes a failing message and then a good one. The two lines found afterwards show
    // that nothing of the failed parse stays in the list.
    RtspStreamMessage m;
    EXPECT_EQ(m.parse(mixed.data(), static_cast<int>(mixed.size())), -1);
    std::string colons = vxtest::rtsp_response(head + "Content-Type: application/sdp\r\n", "x: 1\r\ny:2\r\n");
    ASSERT_GT(m.parse(colons.data(), static_cast<int>(colons.size())), 0);
    std::vector<std::string> lines = body_lines(&m.msg);
    ASSERT_EQ(lines.size(), 2u);
    // The first line was sent with a space after its colon and the second without; both values
    // come out bare, so that space is not part of the value.
    EXPECT_EQ(lines[0], "x=1");
    EXPECT_EQ(lines[1], "y=2");
}

TEST(RtspStreamMessage, BinaryBodyIsRefused)
{
    std::string text = vxtest::rtsp_response("RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n",
                                             std::string("v=0\r\n\0\0s=x\r\n", 12));
    RtspStreamMessage m;
    EXPECT_EQ(m.parse(text.data(), static_cast<int>(text.size())), -1);
}

TEST(RtspMsgBuild, FirstLineHeadersAndCut)
{
    hrtsp_msg_content* msg = rtsp_get_msg_buf();
    ASSERT_NE(msg, nullptr);
    int n = rtsp_add_tx_msg_fline(msg, "DESCRIBE", "%s RTSP/1.0", "rtsp://192.0.2.1/live");
    // The result is the length of the formatted text without its NUL, 30 here; the space
    // calculation further down relies on that.
    EXPECT_EQ(n, static_cast<int>(strlen("rtsp://192.0.2.1/live RTSP/1.0")));
    EXPECT_STREQ(msg->first_word, "DESCRIBE");
    EXPECT_EQ(msg->code, static_cast<uint32_t>(RTSP_MT_DESCRIBE));
    EXPECT_STREQ(msg->first_rest, "rtsp://192.0.2.1/live RTSP/1.0");
    rtsp_add_tx_msg_line(msg, "CSeq", "%u", 12u);
    EXPECT_EQ(value_of(msg, "cseq"), "12");

    // Texts share 1600 bytes: a long value is cut to what is left, later ones are dropped.
    std::string big(3000, 'x');
    rtsp_add_tx_msg_line(msg, "X-Big", "%s", big.c_str());
    EXPECT_EQ(msg->buf_used, RTSP_TX_TEXT_SPACE);
    // The first line's text takes 30 + 1 bytes and "12" takes 2 + 1, which leaves 1566 of 1600.
    // The last 1 is the NUL of the cut value, so 1565 characters remain. Only value texts count
    // here; names take nothing from this space.
    EXPECT_EQ(value_of(msg, "X-Big").size(), static_cast<size_t>(RTSP_TX_TEXT_SPACE - n - 1 - 3 - 1));
    {
        vxtest::KitLogCapture log(LL_ERROR);
        rtsp_add_tx_msg_line(msg, "X-After", "%s", "none");
        EXPECT_EQ(value_of(msg, "X-After"), "<none>");
        EXPECT_TRUE(log.mentions("no room left for [X-After]"));
    }
    rtsp_free_msg(msg);

    // Without a record or a buffer nothing happens.
    EXPECT_EQ(rtsp_add_tx_msg_fline(nullptr, "PLAY", "%s", "x"), 0);
    rtsp_add_tx_msg_line(nullptr, "CSeq", "%d", 1);
    hrtsp_msg_content bare;
    // Zeroing leaves the record without a text buffer, so both builders have to check for the
    // buffer as well as for the record itself.
    memset(&bare, 0, sizeof(bare));
    EXPECT_EQ(rtsp_add_tx_msg_fline(&bare, "PLAY", "%s", "x"), 0);
    rtsp_add_tx_msg_line(&bare, "CSeq", "%d", 1);
    EXPECT_EQ(bare.buf_used, 0);
}

TEST(RtspMsgBuild, CopiesAHeaderFromAReceivedMessage)
{
    std::string text = "RTSP/1.0 200 OK\r\nCSeq: 5\r\nSession: 12345678;timeout=60\r\n\r\n";
    RtspStreamMessage received;
    ASSERT_GT(received.parse(text.data(), static_cast<int>(text.size())), 0);
    hrtsp_msg_content* msg = rtsp_get_msg_buf();
    ASSERT_NE(msg, nullptr);
    rtsp_copy_msg_line(&received.msg, msg, "session");
    rtsp_copy_msg_line(&received.msg, msg, "Range"); // absent: nothing
    EXPECT_EQ(value_of(msg, "Session"), "12345678;timeout=60");
    // One node proves that the absent Range left no empty header behind, which would otherwise go
    // out with the request.
    EXPECT_EQ(pps_node_count(&msg->hdr_ctx), 1u);
    rtsp_free_msg(msg);
}

} // namespace
