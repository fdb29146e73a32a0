// ONVIF value utilities: address lists, URI un-escaping, float texts, uuids and
// date-time conversions.
#include "onvif/model/onvif_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>

namespace {

// Shared by the single-address and the list test. For a refused input only result and host are
// compared, so path, port and https in those rows have no effect.
struct XAddrCase {
    const char* input;
    int result;
    const char* host;
    const char* path;
    int port;
    int https;
};

// The scheme supplies the default port, 80 or 443, and the https flag. Brackets are stripped from
// an IPv6 host and %25 becomes %, a query stays in the path, and an address without a path gives
// an empty one.
TEST(OnvifUtil, ParseOneUrl)
{
    const XAddrCase cases[] = {
        {"http://192.168.1.10/onvif/device_service", 1, "192.168.1.10", "/onvif/device_service", 80, 0},
        {"https://cam.local/onvif/device_service", 1, "cam.local", "/onvif/device_service", 443, 1},
        {"http://[fe80::1%25en0]:8080/onvif/x?a=1", 1, "fe80::1%en0", "/onvif/x?a=1", 8080, 0},
        {"http://[2001:db8::2]/p", 1, "2001:db8::2", "/p", 80, 0},
        {"http://10.0.0.1:0/p", 0, "", "", 80, 0},      // bad port
        {"http://10.0.0.1:70000/p", 0, "", "", 80, 0},  // bad port
        {"http://10.0.0.1:/p", 0, "", "", 80, 0},       // no port number
        {"http://10.0.0.1:554", 1, "10.0.0.1", "", 554, 0},
        {"rtsp://10.0.0.1/p", 0, "", "", 80, -1},       // unknown scheme
        {"http://", 0, "", "", 80, -1},                 // shorter than 8
        {"http://[fe80::1/p", 0, "", "", 80, 0},        // unterminated bracket
        {"http://10.0.0.1/p\r\nX-Injected: 1", 0, "", "", 80, 0}, // control characters
        {"http://10.0.0.1\n/p", 0, "", "", 80, 0},
        {"http://10.0.0.1/p\x7f", 0, "", "", 80, 0},
    };
    for (const XAddrCase& c : cases) {
        SCOPED_TRACE(c.input);
        // Filled with junk so that the host check below also proves that a failed parse empties
        // the host instead of leaving old text.
        char host[128] = "junk", path[128] = "junk";
        int port = -7, https = -1;
        EXPECT_EQ(c.result, onvif_parse_xaddr_(c.input, host, sizeof(host), path, sizeof(path), &port, &https));
        EXPECT_STREQ(c.host, host);
        if (c.result) {
            EXPECT_STREQ(c.path, path);
            EXPECT_EQ(c.port, port);
            EXPECT_EQ(c.https, https);
        }
    }
}

// Host and path are treated differently: 127 characters and the NUL fit, a longer host is refused,
// a longer path is cut. A shortened host would name another machine.
TEST(OnvifUtil, HostLongerThanItsFieldFails)
{
    std::string url = "http://" + std::string(127, 'h') + "/p";
    char host[128], path[128];
    int port, https;
    EXPECT_EQ(1, onvif_parse_xaddr_(url.c_str(), host, sizeof(host), path, sizeof(path), &port, &https));
    EXPECT_EQ(127u, strlen(host));
    url = "http://" + std::string(128, 'h') + "/p";
    EXPECT_EQ(0, onvif_parse_xaddr_(url.c_str(), host, sizeof(host), path, sizeof(path), &port, &https));
    // The call before left 127 characters here, so the failure must have cleared them.
    EXPECT_STREQ("", host);
    // The path is cut to its field.
    url = "http://h/" + std::string(300, 'p');
    EXPECT_EQ(1, onvif_parse_xaddr_(url.c_str(), host, sizeof(host), path, sizeof(path), &port, &https));
    // The slash and 300 letters make 301 characters, of which 127 are kept.
    EXPECT_EQ(127u, strlen(path));
}

// In these rows an entry followed by a separator is taken only if its host is numeric and not a
// 169.254 address; otherwise the next is tried. The last entry, with nothing after it, is taken as
// it is. So cam.local wins at the end of a list but fails when a space follows.
TEST(OnvifUtil, ParseAddressList)
{
    const XAddrCase cases[] = {
        {"http://cam.local/onvif/d http://192.168.0.5/onvif/d", 1, "192.168.0.5", "/onvif/d", 80, 0},
        {"http://169.254.3.4/onvif/d http://cam.local/onvif/d", 1, "cam.local", "/onvif/d", 80, 0},
        {"http://cam.local/onvif/d ", 0, "", "", 80, 0},
        {"http://10.1.1.1/a   http://10.1.1.2/b", 1, "10.1.1.1", "/a", 80, 0},
        {"http://[fe80::5%25eth0]:81/a http://cam/b", 1, "fe80::5%eth0", "/a", 81, 0},
        // Line breaks and tabs separate entries like spaces; none stays in an address.
        {"http://10.1.1.1/a\r\nhttp://10.1.1.2/b", 1, "10.1.1.1", "/a", 80, 0},
        {"http://cam.local/a\r\n\thttp://10.1.1.2/b", 1, "10.1.1.2", "/b", 80, 0},
        {"http://10.1.1.1/a\r\n", 1, "10.1.1.1", "/a", 80, 0},
        {"http://cam.local/onvif/d\r\n", 0, "", "", 80, 0},
    };
    for (const XAddrCase& c : cases) {
        SCOPED_TRACE(c.input);
        char host[128], path[128];
        int port = 0, https = 0;
        EXPECT_EQ(c.result, onvif_parse_xaddr(c.input, host, sizeof(host), path, sizeof(path), &port, &https));
        EXPECT_STREQ(c.host, host);
        if (c.result) {
            EXPECT_STREQ(c.path, path);
            EXPECT_EQ(c.port, port);
        }
    }
    onvif_XAddr x = {};
    // The record form fills the same four values into one onvif_XAddr, here with an explicit port
    // instead of 443.
    EXPECT_EQ(1, onvif_parse_xaddr_rec("https://10.2.2.2:8443/onvif/media", &x));
    EXPECT_STREQ("10.2.2.2", x.host);
    EXPECT_STREQ("/onvif/media", x.path);
    EXPECT_EQ(8443, x.port);
    EXPECT_EQ(1, x.https);
    EXPECT_EQ(0, onvif_parse_xaddr(nullptr, x.host, 128, x.path, 128, &x.port, &x.https));
}

// Each escaped ampersand is undone once. An ampersand that was escaped twice comes out still
// escaped once, so the result is never scanned again.
TEST(OnvifUtil, UriUnescaping)
{
    char out[64];
    EXPECT_EQ(0, onvif_parse_uri("rtsp://h/s?a=1&amp;b=2&amp;c=3", out, sizeof(out)));
    EXPECT_STREQ("rtsp://h/s?a=1&b=2&c=3", out);
    EXPECT_EQ(0, onvif_parse_uri("rtsp://h/&amp;&amp;amp;x", out, sizeof(out)));
    EXPECT_STREQ("rtsp://h/&&amp;x", out);
    strcpy(out, "keep");
    // Texts under 8 characters are refused before anything is written, so the buffer keeps its
    // content.
    EXPECT_EQ(-1, onvif_parse_uri("rtsp://", out, sizeof(out))); // 7 characters
    EXPECT_STREQ("keep", out);
    // The text has 14 characters and needs 15 bytes. It is refused, not cut.
    EXPECT_EQ(-1, onvif_parse_uri("rtsp://h/12345", out, 14)); // no room for the NUL
    EXPECT_EQ(0, onvif_parse_uri("rtsp://h/12345", out, 15));
    // Source and target may be the same buffer: un-escaping only shortens the text, so writing
    // never overtakes reading.
    char inplace[64] = "http://x/?a&amp;b";
    EXPECT_EQ(0, onvif_parse_uri(inplace, inplace, sizeof(inplace)));
    EXPECT_STREQ("http://x/?a&b", inplace);
}

// Halves round away from zero: 2.125 is exact in binary and gives 2.13, where rounding to even
// would give 2.12. A carry reaches the whole part, as 0.9999996 becomes 1.000000, and with no
// decimals the point is left out.
TEST(OnvifUtil, FloatFormatting)
{
    struct {
        float value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.5f, 6, "0.500000"}, {-0.25f, 2, "-0.25"}, {-1.5f, 1, "-1.5"}, {0.9999996f, 6, "1.000000"},
        {2.125f, 2, "2.13"}, {-2.125f, 2, "-2.13"}, {100.0f, 2, "100.00"}, {0.0f, 2, "0.00"},
        {7.6f, 0, "8"}, {0.05f, 1, "0.1"},
    };
    for (const auto& c : cases) {
        char buf[32];
        EXPECT_STREQ(c.text, onvif_format_float_num(c.value, c.decimals, buf, sizeof(buf)))
            << c.value << " with " << c.decimals;
    }
    // Room for three characters and the NUL, so "123.46" is cut to "123".
    char small[4];
    onvif_format_float_num(123.456f, 2, small, sizeof(small));
    EXPECT_STREQ("123", small);
}

TEST(OnvifUtil, UuidText)
{
    std::set<std::string> seen;
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    for (int i = 0; i < 200; i++) {
        char buf[100];
        std::string u = onvif_uuid_create(buf, sizeof(buf));
        EXPECT_TRUE(std::regex_match(u, form)) << u;
        // Without the dashes the 32 digits fall into eight groups of four, and none of them may be
        // ffff.
        std::string digits = std::regex_replace(u, std::regex("-"), "");
        for (size_t g = 0; g < 32; g += 4)
            EXPECT_NE("ffff", digits.substr(g, 4));
        seen.insert(u);
    }
    // A set drops duplicates, so 200 members means that no two uuids were equal.
    EXPECT_EQ(200u, seen.size());
    // With no buffer given, the function still returns a text, from storage of its own.
    EXPECT_TRUE(std::regex_match(std::string(onvif_uuid_create(nullptr, 0)), form));
}

TEST(OnvifUtil, TimeTexts)
{
    char buf[64];
    // The last argument is added in seconds: 10:20:30 and 10 give 10:20:40.
    EXPECT_STREQ("2024-03-01T10:20:40Z", onvif_get_time_str_s(buf, sizeof(buf), 1709288430, 10));
    EXPECT_STREQ("2024-03-01T10:20:30Z",
        onvif_format_datetime_str(1709288430, 1, "%Y-%m-%dT%H:%M:%SZ", buf, sizeof(buf)));
    EXPECT_STREQ("2024-03-01", onvif_format_datetime_str(1709288430, 1, "%Y-%m-%d", nullptr, 0));

    onvif_DateTime dt = {};
    ASSERT_NE(0, onvif_time_t_to_datetime(1709288430, &dt));
    EXPECT_EQ(2024, dt.Date.Year);
    EXPECT_EQ(3, dt.Date.Month);
    EXPECT_EQ(1, dt.Date.Day);
    EXPECT_EQ(10, dt.Time.Hour);
    EXPECT_EQ(20, dt.Time.Minute);
    EXPECT_EQ(30, dt.Time.Second);

    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
    struct tm tm = {};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 0; // normalised to 29 February
    tm.tm_hour = 23;
    tm.tm_min = 30;
    EXPECT_EQ(1709249400, onvif_timegm(&tm));
    // The conversion also writes the normalised date back, so the caller's struct changes.
    EXPECT_EQ(29, tm.tm_mday);
}

// An empty host name passes, while an underscore or a space does not. A time zone needs an offset
// after its name: "CST-8" passes, "UTC" alone fails.
TEST(OnvifUtil, HostnameAndTimezoneChecks)
{
    EXPECT_EQ(1, onvif_is_valid_hostname("cam-01.example"));
    EXPECT_EQ(1, onvif_is_valid_hostname(""));
    EXPECT_EQ(0, onvif_is_valid_hostname("cam_01"));
    EXPECT_EQ(0, onvif_is_valid_hostname("a b"));
    EXPECT_EQ(1, onvif_is_valid_timezone("CST-8"));
    EXPECT_EQ(0, onvif_is_valid_timezone("UTC"));
    char tz[64];
    // Neither 0 nor 1, so the check below fails if the call leaves it unset.
    char dst = 9;
    EXPECT_GT(onvif_get_timezone(tz, sizeof(tz), &dst), 0);
    EXPECT_TRUE(dst == 0 || dst == 1);
    // The zone depends on the machine, so only the shape is checked: UTC with signed hours and
    // two-digit minutes inside angle brackets escaped for XML, then a whole number that may be
    // negative.
    EXPECT_TRUE(std::regex_match(std::string(tz), std::regex("&lt;UTC[-+]?\\d+:\\d\\d&gt;-?\\d+"))) << tz;
}

} // namespace
