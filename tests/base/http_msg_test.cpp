// HTTP message parser: start lines, header lines, framing headers, look-up,
// Digest Authorization of requests, building and the record pool.
#include "base/http_msg.h"

#include "base/http_digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A record holding a copy of text, parsed with http_msg_parse (or part1).
class Parsed {
public:
    // Takes a record from the pool with one byte more than the text for the terminator, then
    // parses it in place. With head_only set, parsing stops after the blank line and leaves the
    // body to http_msg_parse_part2.
    explicit Parsed(const std::string& text, bool head_only = false)
    {
        msg = http_get_msg_buf(static_cast<int>(text.size()) + 1);
        if (msg == nullptr)
            return;
        memcpy(msg->msg_data, text.data(), text.size());
        msg->msg_data[text.size()] = '\0';
        int len = static_cast<int>(text.size());
        result = head_only ? http_msg_parse_part1(msg->msg_data, len, msg) : http_msg_parse(msg->msg_data, len, msg);
    }
    ~Parsed() { http_free_msg(msg); }
    // Copying is disabled because two objects holding the same record would both return it to the
    // pool.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    HTTPMSG* msg = nullptr;
    // Stays at -2 when no record could be taken, which keeps that apart from the -1 of a refused
    // message.
    int result = -2;
};

// The code field holds the status for a response and the method constant for a request, with 0 for
// an unknown method. A null word means the start word is not compared.
struct StartLineCase {
    std::string text;
    int ok;
    int kind;
    int code;
    const char* word;
    const char* rest;
};

TEST(HttpMsg, StartLineTable)
{
    // The two rows of A's mark the limit for the first word: 30 characters pass and 31 are
    // refused. An unknown method such as BREW is still a valid request, while a status that is not
    // a number fails the whole message.
    const StartLineCase cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 1, HTTP_KIND_RESPONSE, 200, "HTTP/1.1", "200 OK"},
        {"HTTP/1.0 401 Unauthorized\r\n\r\n", 1, HTTP_KIND_RESPONSE, 401, "HTTP/1.0", "401 Unauthorized"},
        {"http/1.1 404 x\r\n\r\n", 1, HTTP_KIND_RESPONSE, 404, "http/1.1", "404 x"},
        {"POST /onvif/device_service HTTP/1.1\r\n\r\n", 1, HTTP_KIND_REQUEST, HTTP_MT_POST, "POST",
         "/onvif/device_service HTTP/1.1"},
        {"notify /ev HTTP/1.1\r\n\r\n", 1, HTTP_KIND_REQUEST, HTTP_MT_NOTIFY, "notify", "/ev HTTP/1.1"},
        {"BREW /pot HTTP/1.1\r\n\r\n", 1, HTTP_KIND_REQUEST, 0, "BREW", "/pot HTTP/1.1"},
        {std::string(30, 'A') + " / HTTP/1.1\r\n\r\n", 1, HTTP_KIND_REQUEST, 0, nullptr, "/ HTTP/1.1"},
        {std::string(31, 'A') + " / HTTP/1.1\r\n\r\n", 0, HTTP_KIND_NONE, 0, nullptr, nullptr},
        {"HTTP/1.1\r\n\r\n", 0, HTTP_KIND_NONE, 0, nullptr, nullptr},
        {"HTTP/1.1 2x0 OK\r\n\r\n", 0, HTTP_KIND_NONE, 0, nullptr, nullptr},
        {"HTTP/1.1 OK\r\n\r\n", 0, HTTP_KIND_NONE, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Parsed p(c.text);
        ASSERT_NE(nullptr, p.msg);
        if (!c.ok) {
            EXPECT_EQ(-1, p.result);
            EXPECT_EQ(HTTP_KIND_NONE, p.msg->kind);
            continue;
        }
        // The return value counts the bytes consumed, which is the whole text here because no body
        // follows the head.
        EXPECT_EQ(static_cast<int>(c.text.size()), p.result);
        EXPECT_EQ(c.kind, p.msg->kind);
        EXPECT_EQ(c.code, p.msg->code);
        if (c.word != nullptr) {
            EXPECT_STREQ(c.word, p.msg->start_word);
        }
        ASSERT_NE(nullptr, p.msg->start_rest);
        EXPECT_STREQ(c.rest, p.msg->start_rest);
    }
}

TEST(HttpMsg, RequestTargetAlone)
{
    Parsed p("POST /onvif/device_service HTTP/1.1\r\nHost: cam\r\n\r\n");
    ASSERT_EQ(1, p.msg->kind == HTTP_KIND_REQUEST);
    char uri[64];
    // The target is cut out of start_rest, which still carries " HTTP/1.1" behind it. It has 21
    // characters, so a 21-byte buffer fails for want of the terminator and 22 bytes just fit.
    ASSERT_EQ(1, http_get_headline_uri(p.msg, uri, sizeof(uri)));
    EXPECT_STREQ("/onvif/device_service", uri);
    char small[21];
    EXPECT_EQ(0, http_get_headline_uri(p.msg, small, sizeof(small))); // needs 22 bytes
    char exact[22];
    EXPECT_EQ(1, http_get_headline_uri(p.msg, exact, sizeof(exact)));
}

TEST(HttpMsg, HeaderLinesAndLookUp)
{
    // Three challenges share one name in differing case. The second ends its line with a comma and
    // goes on in an indented line, which must join its value rather than count as a header of its
    // own.
    Parsed p("HTTP/1.1 401 Unauthorized\r\n"
             "Server: cam\r\n"
             "WWW-Authenticate: Basic realm=\"a\"\r\n"
             "www-authenticate:   Digest realm=\"b\", nonce=\"n\",\r\n"
             "  qop=\"auth\"\r\n"
             "WWW-Authenticate: Digest realm=\"c\"\r\n"
             "X-" + std::string(40, 'N') + ": long name\r\n"
             "\r\n");
    ASSERT_GT(p.result, 0);
    EXPECT_STREQ("cam", http_get_headline(p.msg, "SERVER"));
    HDRV* first = http_find_headline(p.msg, "WWW-Authenticate");
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("Basic realm=\"a\"", first->value_string);
    // Passing the previous hit resumes the search behind it, which is how a caller walks through
    // several challenges in order.
    HDRV* second = http_find_headline_next(p.msg, "WWW-Authenticate", first);
    ASSERT_NE(nullptr, second);
    // The line continued after its comma.
    EXPECT_NE(nullptr, strstr(second->value_string, "qop=\"auth\""));
    HDRV* third = http_find_headline_next(p.msg, "WWW-Authenticate", second);
    ASSERT_NE(nullptr, third);
    EXPECT_STREQ("Digest realm=\"c\"", third->value_string);
    EXPECT_EQ(nullptr, http_find_headline_next(p.msg, "WWW-Authenticate", third));
    // A node that is not in the message's list gives null; the search does not start over from the
    // first line.
    HDRV stranger = {};
    EXPECT_EQ(nullptr, http_find_headline_next(p.msg, "WWW-Authenticate", &stranger));
    EXPECT_EQ(nullptr, http_get_headline(p.msg, "Missing"));
    EXPECT_EQ(nullptr, http_get_headline(nullptr, "Server"));
    EXPECT_EQ(nullptr, http_get_headline(p.msg, nullptr));
    // A name over 31 characters is cut.
    EXPECT_STREQ("long name", http_get_headline(p.msg, ("X-" + std::string(29, 'N')).c_str()));
}

TEST(HttpMsg, HeaderLineCountIsBounded)
{
    auto message = [](int lines) {
        std::string text = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < lines; i++)
            text += "a: b\r\n";
        return text + "\r\n";
    };
    // Taken before any record exists. The inner block makes the three destructors run before the
    // count is compared again, so a node lost on a refused message would show up as a lower
    // number.
    uint32_t idle_nodes = hdrv_buf_idle_num();
    {
        Parsed within(message(HTTP_MAX_HEADER_LINES));
        EXPECT_GT(within.result, 0);
        Parsed beyond(message(HTTP_MAX_HEADER_LINES + 1));
        EXPECT_EQ(-1, beyond.result);
        Parsed flood(message(5000)); // more than the shared pool holds
        EXPECT_EQ(-1, flood.result);
        // Checked while all three records are still alive: the refused flood must not leave the
        // shared pool empty for other messages.
        EXPECT_GT(hdrv_buf_idle_num(), 0u);
    }
    EXPECT_EQ(idle_nodes, hdrv_buf_idle_num()); // every node went back
}

TEST(HttpMsg, MalformedHeaderLinesFail)
{
    // Refused are a line without a colon, an empty name and a name of 300 characters. The last
    // differs from the 42-character name in the look-up test, which is cut to 31 and accepted.
    const std::string cases[] = {
        "HTTP/1.1 200 OK\r\nNo separator here\r\n\r\n",
        "HTTP/1.1 200 OK\r\n: empty name\r\n\r\n",
        "HTTP/1.1 200 OK\r\n" + std::string(300, 'N') + ": over-long name\r\n\r\n",
    };
    for (const auto& text : cases) {
        Parsed p(text);
        EXPECT_EQ(-1, p.result) << text.substr(0, 40);
    }
}

// The last three fields are compared for rows with err 0; in the others they are not checked.
struct FramingCase {
    std::string headers;
    int err;
    int has_len;
    int len;
    int chunked;
};

TEST(HttpMsg, FramingHeadersTable)
{
    // 2147483647 is the largest int, so one more is refused instead of wrapping. Repeating the
    // same Content-Length is accepted, but 7 followed by 8 is an error. With chunked, a
    // Content-Length beside it is ignored and has_ctt_len stays 0, while identity leaves the
    // length in force. Codings such as gzip are refused, also when combined with chunked.
    const FramingCase cases[] = {
        {"Content-Length: 300\r\n", 0, 1, 300, 0},
        {"Content-Length:  42 \r\n", 0, 1, 42, 0},
        {"Content-Length: 0\r\n", 0, 1, 0, 0},
        {"Content-Length: 2147483647\r\n", 0, 1, 2147483647, 0},
        {"Content-Length: 2147483648\r\n", 1, 0, 0, 0},
        {"Content-Length: 99999999999999999999\r\n", 1, 0, 0, 0},
        {"Content-Length: -1\r\n", 1, 0, 0, 0},
        {"Content-Length: +1\r\n", 1, 0, 0, 0},
        {"Content-Length: 1 2\r\n", 1, 0, 0, 0},
        {"Content-Length: 0x10\r\n", 1, 0, 0, 0},
        {"Content-Length:\r\n", 1, 0, 0, 0},
        {"Content-Length: 7\r\nContent-Length: 7\r\n", 0, 1, 7, 0},
        {"Content-Length: 7\r\nContent-Length: 8\r\n", 1, 1, 7, 0},
        {"Transfer-Encoding: chunked\r\n", 0, 0, 0, 1},
        {"Transfer-Encoding: Chunked\r\nContent-Length: 12\r\n", 0, 0, 0, 1},
        {"Transfer-Encoding: identity, chunked\r\n", 0, 0, 0, 1},
        {"Transfer-Encoding: identity\r\nContent-Length: 3\r\n", 0, 1, 3, 0},
        {"Transfer-Encoding: gzip\r\n", 1, 0, 0, 0},
        {"Transfer-Encoding: gzip, chunked\r\n", 1, 0, 0, 0},
        {"Transfer-Encoding: chunked, gzip\r\n", 1, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        // Parses the head alone, because rows such as Content-Length 300 come without a body and a
        // full parse would refuse them for that reason.
        Parsed p("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + c.headers + "\r\n", true);
        EXPECT_EQ(c.err, p.msg->framing_err);
        // A good result is the length of the head, which varies by row, so it is reduced to 1 or
        // -1 before the comparison.
        EXPECT_EQ(c.err ? -1 : 1, p.result > 0 ? 1 : -1); // part1 refuses bad framing
        if (!c.err) {
            EXPECT_EQ(c.has_len, p.msg->has_ctt_len);
            EXPECT_EQ(c.len, p.msg->ctt_len);
            EXPECT_EQ(c.chunked, p.msg->chunked);
        }
    }
}

TEST(HttpMsg, ContentTypeTable)
{
    // Types are matched without regard to case, and parameters after the semicolon do not disturb
    // the match. The image/png row stands for a type without a mapping, which gives CTT_NULL.
    const std::pair<const char*, int> cases[] = {
        {"application/sdp", CTT_SDP},
        {"text/plain; charset=utf-8", CTT_TXT},
        {"TEXT/HTML", CTT_HTM},
        {"application/soap+xml; charset=utf-8; action=\"x\"", CTT_XML},
        {"application/soap+xml;charset=utf-8", CTT_XML},
        {"text/xml", CTT_XML},
        {"application/xml", CTT_XML},
        {"application/octet-stream", CTT_BIN},
        {"image/jpeg", CTT_JPG},
        {"application/x-rtsp-tunnelled", CTT_RTSP_TUNNELLED},
        {"multipart/x-mixed-replace; boundary=--myboundary", CTT_MULTIPART},
        {"video/x-flv", CTT_FLV},
        {"application/json", CTT_JSON},
        {"image/png", CTT_NULL},
    };
    for (const auto& [type, value] : cases) {
        // The two-byte body agrees with its Content-Length, so the type alone decides what
        // http_ctt_parse returns.
        Parsed p(std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type + "\r\nContent-Length: 2\r\n\r\nok");
        EXPECT_EQ(value, p.msg->ctt_type) << type;
        EXPECT_EQ(value != CTT_NULL ? 1 : 0, http_ctt_parse(p.msg)) << type;
    }
    Parsed multi("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=--myboundary\r\n\r\n");
    // The two leading dashes of the header value are dropped, so "--myboundary" is stored as
    // "myboundary".
    EXPECT_STREQ("myboundary", multi.msg->boundary);
    Parsed long_boundary("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=" +
                         std::string(400, 'b') + "\r\n\r\n");
    // A boundary of 400 characters is cut to 255 and terminated, and the message is not checked
    // for failure.
    EXPECT_EQ(255u, strlen(long_boundary.msg->boundary));
}

TEST(HttpMsg, BodyEntryNeedsTypeAndLength)
{
    Parsed with("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 7\r\n\r\n<a>b</a>", false);
    // Content-Length 7 of an 8-byte text: parsed, the mismatch only logged.
    EXPECT_EQ(static_cast<int>(strlen("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 7\r\n\r\n")) + 7,
              with.result);
    ASSERT_NE(nullptr, http_get_ctt(with.msg));
    EXPECT_EQ(0, strncmp("<a>b</a", http_get_ctt(with.msg), 7));

    // Without a Content-Length the body entry stays null, although the text holds bytes after the
    // blank line.
    Parsed no_length("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<a/>");
    EXPECT_EQ(nullptr, http_get_ctt(no_length.msg));
    EXPECT_EQ(0, http_ctt_parse(no_length.msg));

    Parsed beyond("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 50\r\n\r\n<a/>");
    EXPECT_EQ(-1, beyond.result); // the body would run past the text
}

TEST(HttpMsg, HeadOnlyThenBody)
{
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: Keep-Alive\r\nContent-Length: 5\r\n\r\n";
    // The text already contains "hello", yet the result is the head's size: the first step reads
    // ctt_len and keep_alive but sets no body.
    Parsed p(head + "hello", true);
    ASSERT_EQ(static_cast<int>(head.size()), p.result);
    EXPECT_EQ(1, p.msg->keep_alive);
    EXPECT_EQ(5, p.msg->ctt_len);
    EXPECT_EQ(nullptr, http_get_ctt(p.msg));
    // Points into the record's own buffer, just past the head, where a receiver would have placed
    // the body bytes.
    char* body = p.msg->msg_data + head.size();
    EXPECT_EQ(5, http_msg_parse_part2(body, 5, p.msg));
    EXPECT_STREQ("hello", http_get_ctt(p.msg));

    Parsed bin("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\n\r\n", true);
    EXPECT_EQ(0, bin.msg->keep_alive);
    // The zero bytes are deliberate: a string length would stop at 1, while the binary path must
    // report the 4 bytes it was given. This head also has no Content-Length to fall back on.
    char data[4] = {1, 0, 2, 0};
    EXPECT_EQ(4, http_msg_parse_part2(data, 4, bin.msg)); // binary: length as given
}

TEST(HttpMsg, RecognitionAndHeadEnd)
{
    // Recognition is stricter than parsing: "get" is rejected here by its case, whereas the
    // start-line table accepts "notify" and "http/1.1". Other versions and protocols, such as
    // HTTP/2 and RTSP, give 0 as well.
    const std::pair<const char*, int> starts[] = {
        {"GET / HTTP/1.1", 1}, {"POST /x", 1},         {"HTTP/1.0 200", 1}, {"HTTP/1.1 200", 1},
        {"M-SEARCH * HTTP/1.1", 1}, {"UNSUBSCRIBE /", 1}, {"get / HTTP/1.1", 0}, {"HTTP/2 200", 0},
        {"RTSP/1.0 200 OK", 0}, {"", 0},
    };
    for (const auto& [text, is_http] : starts)
        EXPECT_EQ(is_http, http_is_http_msg(text)) << text;

    // The value is the offset just behind the first blank line, or 0 when there is none. Both
    // line-end styles count and the earlier one wins: in "a\n\nb\r\n\r\n" the head ends at 3,
    // although a CRLF pair follows.
    const std::pair<const char*, int> ends[] = {
        {"a\r\n\r\n", 5}, {"a\n\n", 3}, {"a\r\nb\r\n", 0}, {"a\n\nb\r\n\r\n", 3}, {"a\r\n\r\nb\n\n", 5}, {"", 0},
    };
    for (const auto& [text, end] : ends)
        EXPECT_EQ(end, http_pkt_find_end(text)) << text;
}

// Refused rows carry null strings, which are not compared because the test looks at the fields
// only when ok is 1.
struct AuthCase {
    const char* header;
    int ok;
    const char* username;
    const char* qop;
    int nc;
};

TEST(HttpMsg, DigestAuthorizationOfARequestTable)
{
    // The count is read as hexadecimal, so 0000000a gives 10 and the "g" in 00g00001 fails the
    // header. A missing count is tolerated and read as 0, even with qop=auth, but a missing
    // username or the Basic scheme is refused.
    const AuthCase cases[] = {
        {"Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/e\", response=\"abc\", qop=auth, nc=0000000a, "
         "cnonce=\"c\"",
         1, "u", "auth", 10},
        {"digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/e\", response=\"abc\"", 1, "u", "", 0},
        {"Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/e\", response=\"abc\", qop=auth, nc=00g00001", 0,
         nullptr, nullptr, 0},
        {"Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/e\", response=\"abc\", qop=auth", 1, "u", "auth", 0},
        {"Digest realm=\"r\", nonce=\"n\", uri=\"/e\", response=\"abc\"", 0, nullptr, nullptr, 0},
        {"Basic dTpw", 0, nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        Parsed p(std::string("NOTIFY /e HTTP/1.1\r\nAuthorization: ") + c.header + "\r\n\r\n");
        ASSERT_GT(p.result, 0);
        http_digest_auth_info info;
        memset(&info, 0, sizeof(info));
        EXPECT_EQ(c.ok, http_get_auth_digest_info(p.msg, &info));
        if (c.ok) {
            EXPECT_STREQ(c.username, info.username);
            EXPECT_STREQ(c.qop, info.qop);
            EXPECT_EQ(c.nc, info.nc);
            EXPECT_STREQ("/e", info.uri);
        }
    }
    // A user name of 200 characters is cut to 63 and the header is still accepted, so a caller can
    // receive a shortened name.
    Parsed long_user(std::string("NOTIFY /e HTTP/1.1\r\nAuthorization: Digest username=\"") + std::string(200, 'u') +
                     "\", realm=\"r\", nonce=\"n\", uri=\"/e\", response=\"abc\"\r\n\r\n");
    http_digest_auth_info info;
    ASSERT_EQ(1, http_get_auth_digest_info(long_user.msg, &info));
    EXPECT_EQ(63u, strlen(info.username));
}

TEST(HttpMsg, AppendedLinesShareTheirSpace)
{
    HTTPMSG* msg = http_get_msg_buf(100);
    ASSERT_NE(nullptr, msg);
    http_add_tx_line(msg, "Content-Type", "%s", "text/xml");
    http_add_tx_line(msg, "Content-Length", "%d", 42);
    EXPECT_STREQ("text/xml", http_get_headline(msg, "content-type"));
    EXPECT_STREQ("42", http_get_headline(msg, "Content-Length"));
    // Values are packed one after another with their terminators: 8 + 1 for "text/xml" and 2 + 1
    // for "42" make 12. The header names do not count towards this space.
    EXPECT_EQ(static_cast<int>(strlen("text/xml") + 1 + strlen("42") + 1), msg->msg_data_used);
    std::string big(2000, 'v');
    http_add_tx_line(msg, "X-Big", "%s", big.c_str()); // cut to the space left
    char* value = http_get_headline(msg, "X-Big");
    ASSERT_NE(nullptr, value);
    // Of the shared space, 12 bytes are already taken and one goes to the terminator; the rest is
    // what remains of the 2000 characters.
    EXPECT_EQ(static_cast<size_t>(HTTP_TX_LINE_SPACE - 12 - 1), strlen(value));
    EXPECT_EQ(HTTP_TX_LINE_SPACE, msg->msg_data_used);
    http_add_tx_line(msg, "X-After", "%s", "none"); // nothing left
    // With the space used up, the line is left out entirely, so the look-up finds no header
    // instead of one with an empty value.
    EXPECT_EQ(nullptr, http_get_headline(msg, "X-After"));
    http_free_msg(msg);
}

TEST(HttpMsg, LogCopyHidesCredentials)
{
    // The log copy replaces the whole value, whatever the scheme, and finds the names in any case,
    // writing them back in their usual spelling. The hint line must survive, which shows that the
    // full name is matched and not a part of it.
    const std::string head = "GET / HTTP/1.1\r\nHost: cam\r\n"
                             "Authorization: Digest username=\"admin\", response=\"0123abcd\"\r\n"
                             "proxy-authorization: Basic YWRtaW46c2VjcmV0\r\n"
                             "X-Authorization-Hint: keep\r\n\r\n";
    char out[512];
    std::string logged = http_head_for_log(head.c_str(), static_cast<int>(head.size()), out, sizeof(out));
    EXPECT_EQ("GET / HTTP/1.1\r\nHost: cam\r\nAuthorization: ***\r\nProxy-Authorization: ***\r\n"
              "X-Authorization-Hint: keep\r\n\r\n",
              logged);
    // A short buffer cuts the copy to 9 characters plus the terminator instead of failing.
    char tiny[10];
    EXPECT_EQ(9u, strlen(http_head_for_log(head.c_str(), static_cast<int>(head.size()), tiny, sizeof(tiny))));
}

TEST(HttpMsg, PoolRecordsAndBuffers)
{
    uint32_t idle = http_idle_msg_buf_num();
    // An assertion, not an expectation, since the unsigned idle - 2 below would wrap round with
    // fewer than two records.
    ASSERT_GT(idle, 2u);
    HTTPMSG* small = http_get_msg_buf(100);
    HTTPMSG* large = http_get_msg_buf(5000);
    ASSERT_NE(nullptr, small);
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(idle - 2, http_idle_msg_buf_num());
    memset(large->msg_data, 'x', 5000); // the heap block holds the size asked for
    http_free_msg(small);
    http_free_msg(large);
    http_free_msg(nullptr);
    EXPECT_EQ(idle, http_idle_msg_buf_num());
    EXPECT_EQ(1, http_msg_buf_init(400)); // exists already

    std::vector<HTTPMSG*> taken;
    HTTPMSG* m;
    // Takes records until the pool refuses, keeping every pointer so that all of them can be
    // handed back afterwards.
    while ((m = http_get_msg_buf(10)) != nullptr)
        taken.push_back(m);
    // A failed expectation does not leave the test, so the loop below still returns the records
    // and later tests find a full pool.
    EXPECT_GE(taken.size(), 100u); // ran dry (records or buffers) without a crash
    for (HTTPMSG* t : taken)
        http_free_msg(t);
    EXPECT_EQ(idle, http_idle_msg_buf_num());
}

TEST(HttpMsg, ContentLengthValues)
{
    // Blanks and tabs around the digits are accepted, but a sign, an inner blank, trailing letters
    // or a value above the int range is not.
    const struct {
        const char* text;
        int ok;
        int value;
    } cases[] = {
        {"0", 1, 0},       {" 42 ", 1, 42},  {"\t7", 1, 7},          {"2147483647", 1, 2147483647},
        {"2147483648", 0, 0}, {"12ab", 0, 0}, {"-5", 0, 0},           {"", 0, 0},
        {"+3", 0, 0},      {"1 2", 0, 0},    {"99999999999999999999", 0, 0},
    };
    for (const auto& c : cases) {
        // The -9 is a marker that no row yields; finding it afterwards proves that a refused text
        // leaves the caller's variable untouched.
        int value = -9;
        EXPECT_EQ(http_parse_content_length(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -9) << c.text;
    }
    int value = 0;
    EXPECT_EQ(http_parse_content_length(nullptr, &value), 0);
}

TEST(HttpMsg, FindsLinesInAnyList)
{
    Parsed p("HTTP/1.1 200 OK\r\nX-A: 1\r\nx-b: 2\r\nX-a: 3\r\n\r\n");
    ASSERT_GT(p.result, 0);
    // The search works on a bare header list without its message. A null third argument starts at
    // the first line, a node continues behind it, so "X-A" finds 1, then 3, then nothing, skipping
    // x-b.
    HDRV* first = hdrv_ctx_find(&p.msg->headers, "x-a", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->value_string, "1");
    HDRV* second = hdrv_ctx_find(&p.msg->headers, "X-A", first);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->value_string, "3");
    EXPECT_EQ(hdrv_ctx_find(&p.msg->headers, "X-A", second), nullptr);
    EXPECT_EQ(hdrv_ctx_find(nullptr, "X-A", nullptr), nullptr);
    EXPECT_EQ(hdrv_ctx_find(&p.msg->headers, nullptr, nullptr), nullptr);
}

} // namespace
