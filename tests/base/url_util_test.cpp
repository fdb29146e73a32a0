// URL splitting and percent encoding.
#include "base/url_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Split {
    char scheme[16];
    char user[32];
    char password[32];
    char host[64];
    int port;
    char path[64];
};

Split split(const char* url)
{
    Split s;
    memset(&s, 'x', sizeof(s));
    url_split(url, s.scheme, sizeof(s.scheme), s.user, sizeof(s.user), s.password, sizeof(s.password),
              s.host, sizeof(s.host), &s.port, s.path, sizeof(s.path));
    return s;
}

struct SplitCase {
    const char* url;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* path;
};

TEST(UrlUtil, SplitTable)
{
    const SplitCase cases[] = {
        {"rtsp://admin:a%20b@192.168.1.10:554/stream1", "rtsp", "admin", "a b", "192.168.1.10", 554, "/stream1"},
        {"rtsp://admin@cam:554/a", "rtsp", "", "", "cam", 554, "/a"},
        {"http://[fe80::1%25en0]:80/onvif", "http", "", "", "fe80::1%en0", 80, "/onvif"},
        {"http://[::1]/onvif/device_service", "http", "", "", "::1", -1, "/onvif/device_service"},
        {"rtsp://[2001:db8::5]:8554", "rtsp", "", "", "2001:db8::5", 8554, ""},
        {"/just/a/path", "", "", "", "", -1, "/just/a/path"},
        {"rtsp://u%3Aser:p%40ss%2Bx+y@h:1?q=1", "rtsp", "u:ser", "p@ss+x y", "h", 1, "?q=1"},
        {"http://host", "http", "", "", "host", -1, ""},
        {"http://host:8080", "http", "", "", "host", 8080, ""},
        {"http://host?x=1/y", "http", "", "", "host", -1, "?x=1/y"},
        {"rtsp:/host:10/p", "rtsp", "", "", "host", 10, "/p"},
        {"rtsp:host:10/p", "rtsp", "", "", "host", 10, "/p"},
        {"http://user:pw@", "http", "user", "pw", "", -1, ""},
        {"http://h:/p", "http", "", "", "h", -1, "/p"},
        {"http://h:99999/p", "http", "", "", "h", -1, "/p"},
        {"http://h:12ab/p", "http", "", "", "h", 12, "/p"},
        {"http://[fe80::1%25zz%25/p", "http", "", "", "[fe80", -1, "/p"},
        {"http://[not-ipv6%25x]:1/", "http", "", "", "not-ipv6%25x", 1, "/"},
        {"http://[fe80::1]x:5/", "http", "", "", "fe80::1", -1, "/"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.url);
        Split s = split(c.url);
        EXPECT_STREQ(c.scheme, s.scheme);
        EXPECT_STREQ(c.user, s.user);
        EXPECT_STREQ(c.password, s.password);
        EXPECT_STREQ(c.host, s.host);
        EXPECT_EQ(c.port, s.port);
        EXPECT_STREQ(c.path, s.path);
    }
}

TEST(UrlUtil, SplitOutputsAreOptionalAndCut)
{
    char host[5];
    char user[3];
    int port = 0;
    url_split("rtsp://longuser:pw@longhostname:554/x", nullptr, 0, user, sizeof(user), nullptr, 0, host,
              sizeof(host), &port, nullptr, 0);
    EXPECT_STREQ("lo", user);
    EXPECT_STREQ("long", host);
    EXPECT_EQ(554, port);

    char path[4] = "abc";
    url_split("http://h/p", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, path, 0);
    EXPECT_STREQ("abc", path); // size 0: not touched
    url_split(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, host, sizeof(host), &port, nullptr, 0);
    EXPECT_STREQ("", host);
    EXPECT_EQ(-1, port);
}

TEST(UrlUtil, Encode)
{
    char out[64];
    const char* text = "a b*-._/~&\xff";
    EXPECT_EQ(19, url_encode(text, static_cast<int>(strlen(text)), out, sizeof(out)));
    EXPECT_STREQ("a+b*-._%2F%7E%26%FF", out);
    // 19 characters need 20 bytes; an escape that does not fit gives 0.
    EXPECT_EQ(19, url_encode(text, static_cast<int>(strlen(text)), out, 20));
    EXPECT_EQ(0, url_encode(text, static_cast<int>(strlen(text)), out, 19));
    EXPECT_EQ(0, url_encode("ab", 2, out, 2));
}

TEST(UrlUtil, DecodeRoundTrip)
{
    char decoded[64];
    EXPECT_EQ(5, url_decode(decoded, "a+b%2Fc", 7));
    EXPECT_STREQ("a b/c", decoded);
    // '%' without two hex digits is copied as it stands.
    EXPECT_EQ(4, url_decode(decoded, "x%4g", 4));
    EXPECT_STREQ("x%4g", decoded);
    EXPECT_EQ(3, url_decode(decoded, "x%4", 3));
    EXPECT_STREQ("x%4", decoded);

    std::string all;
    for (int c = 1; c < 256; c++)
        all += static_cast<char>(c);
    char encoded[1024];
    int len = url_encode(all.data(), static_cast<int>(all.size()), encoded, sizeof(encoded));
    ASSERT_GT(len, 0);
    char back[1024];
    EXPECT_EQ(static_cast<int>(all.size()), url_decode(back, encoded, len));
    EXPECT_EQ(all, std::string(back));
}

} // namespace

TEST(UrlUtil, AddressesForLogsMaskThePassword)
{
    const struct {
        const char* url;
        const char* shown;
    } rows[] = {
        {"rtsp://admin:s3cret@10.0.0.5:554/live", "rtsp://admin:***@10.0.0.5:554/live"},
        {"rtspx://admin:s3cret@cam/x?y=1", "rtspx://admin:***@cam/x?y=1"},
        {"http://u:p@ss:w@[fe80::1]:80/onvif", "http://u:***@[fe80::1]:80/onvif"}, // '@' in the password
        {"rtsp://admin@cam/live", "rtsp://admin@cam/live"},                         // no password
        {"rtsp://cam:554/a:b@c", "rtsp://cam:554/a:b@c"},                           // '@' in the path only
        {"rtsp://10.0.0.5/live", "rtsp://10.0.0.5/live"},
        {"user:pw@host/path", "user:***@host/path"},
        {"", ""},
    };
    for (const auto& row : rows) {
        char out[128];
        EXPECT_STREQ(url_for_log(row.url, out, sizeof(out)), row.shown) << row.url;
    }
    char small[12];
    EXPECT_STREQ(url_for_log("rtsp://a:secret@h/p", small, sizeof(small)), "rtsp://a:**"); // cut, never the password
    EXPECT_STREQ(url_for_log(nullptr, small, sizeof(small)), "");
    EXPECT_STREQ(url_for_log("x", nullptr, 0), "");
}
