// WS-Security headers: the digest against OpenSSL, the camera-clock Created time
// with its midnight re-read, and when headers are written at all.
#include "onvif/core/onvif_wsse.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <string>

namespace {

// EVP_EncodeBlock writes four characters for every three input bytes, rounded up, and then a NUL,
// so the 256-byte buffer holds the text of at most 189 input bytes. The callers here pass a
// 20-byte SHA-1, which becomes 28 characters.
std::string openssl_b64(const unsigned char* data, int len)
{
    unsigned char out[256];
    int n = EVP_EncodeBlock(out, data, len);
    return std::string(reinterpret_cast<char*>(out), size_t(n));
}

// Undoes base64 and then drops the padding. EVP_DecodeBlock counts whole groups of three bytes,
// with zero bytes where the "=" signs stood: a 16-byte nonce arrives as 24 characters ending in
// "==", decodes to 18, and 18 minus 2 gives back 16.
std::string openssl_unb64(const std::string& text)
{
    unsigned char out[256];
    int n = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    // Bad base64 comes back as an empty string, which then fails the caller's pattern check for 16
    // hex digits.
    if (n < 0)
        return "";
    int pad = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; i--)
        pad++;
    return std::string(reinterpret_cast<char*>(out), size_t(n - pad));
}

// The expected WS-Security password digest: base64 of SHA-1 over nonce, Created and password,
// joined in that order with nothing between them. It is built on OpenSSL alone, so a mistake in
// the code under test cannot hide in the expected value as well.
std::string openssl_digest(const std::string& nonce, const std::string& created, const std::string& pw)
{
    std::string all = nonce + created + pw;
    unsigned char sha[20];
    SHA1(reinterpret_cast<const unsigned char*>(all.data()), all.size(), sha);
    return openssl_b64(sha, 20);
}

// Switches the token on as well as filling in the name, because the header builder writes a token
// only when wsSecurity is set and the user name is not empty. snprintf cuts an overlong value to
// its field and still ends it with a NUL.
void set_credentials(ONVIF_DEVICE* dev, const char* user, const char* pw)
{
    snprintf(dev->username, sizeof(dev->username), "%s", user);
    snprintf(dev->password, sizeof(dev->password), "%s", pw);
    dev->wsSecurity = 1;
}

// Returns the first bracketed group of the first match, so the pattern must contain a group. No
// match gives an empty string, which lets the caller's own comparison report the failure.
std::string capture(const std::string& text, const char* pattern)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern)))
        return "";
    return m[1];
}

TEST(OnvifWsse, DigestMatchesOpenSSL)
{
    // The text is 18 characters long but the call passes a length of 16, so the expected digest
    // takes the first 16 too. A digest that ran on to the NUL would include the final "34" and
    // differ.
    const char nonce[] = "00a1b2c3100012ab34"; // as the nonce text, hashed as is
    const char created[] = "2024-03-01T10:20:30Z";
    const char pw[] = "s3cret!";
    unsigned char out[20];
    onvif_calc_digest(created, nonce, 16, pw, out);
    EXPECT_EQ(openssl_digest(std::string(nonce, 16), created, pw), openssl_b64(out, 20));
}

TEST(OnvifWsse, NonceText)
{
    // Sixteen hex digits and the NUL need 17 bytes, so 20 is enough. The pattern check below reads
    // the buffer as a C string and therefore also depends on the NUL being there.
    char a[20], b[20];
    int la = onvif_calc_nonce(a);
    int lb = onvif_calc_nonce(b);
    EXPECT_EQ(16, la);
    EXPECT_EQ(16, lb);
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{16}")));
    EXPECT_STRNE(a, b); // the counter moves on
}

// Plays the camera's part: takes the nonce, Created and digest out of the finished header and
// computes the digest again from them. The password holds markup characters on purpose, since it
// must be hashed as typed and not in an escaped form.
TEST(OnvifWsse, HeaderTokenVerifiesIndependently)
{
    ONVIF_DEVICE dev = {};
    set_credentials(&dev, "admin", "pass<word>");
    char buf[2048];
    int len = build_onvif_req_header(buf, sizeof(buf), &dev, nullptr, 1);
    ASSERT_GT(len, 0);
    std::string h(buf);
    // The returned length counts the text without its NUL.
    EXPECT_EQ(size_t(len), h.size());
    EXPECT_EQ(0u, h.find("<s:Header><wsse:Security><wsse:UsernameToken><wsse:Username>admin</wsse:Username>"));
    EXPECT_NE(std::string::npos, h.find("#PasswordDigest\">"));
    EXPECT_NE(std::string::npos, h.find("#Base64Binary\">"));
    EXPECT_EQ(std::string::npos, h.find("wsa:To"));
    std::string digest = capture(h, "#PasswordDigest\">([^<]*)<");
    std::string nonce = capture(h, "#Base64Binary\">([^<]*)<");
    std::string created = capture(h, "<wsu:Created>([^<]*)<");
    EXPECT_TRUE(std::regex_match(created, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")));
    // The header carries the nonce in base64, but the digest covers the decoded nonce text, so it
    // has to be decoded before hashing.
    std::string raw_nonce = openssl_unb64(nonce);
    EXPECT_TRUE(std::regex_match(raw_nonce, std::regex("[0-9a-f]{16}")));
    EXPECT_EQ(openssl_digest(raw_nonce, created, "pass<word>"), digest);
}

// The Username is the operator's text, not one read from a camera: every markup
// character is escaped, "&" always, so the camera reads back the name typed.
TEST(OnvifWsse, UsernameIsEscapedInFull)
{
    const struct {
        const char* user;
        const char* written;
    } cases[] = {
        {"admin", "admin"},
        {"op&1", "op&amp;1"},
        {"a&amp;b", "a&amp;amp;b"},
        {"<x>\"y\"", "&lt;x&gt;&quot;y&quot;"},
        {"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"", // 31, the longest name kept
         "&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;"
         "&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;&quot;"},
    };
    // A fresh record for each row keeps one name from leaking into the next. The last row is the
    // longest result: 31 quotes at six characters each make 186, so room for 31 characters would
    // not be enough for the escaped name.
    for (const auto& c : cases) {
        ONVIF_DEVICE dev = {};
        set_credentials(&dev, c.user, "pw");
        char buf[2048];
        ASSERT_GT(build_onvif_req_header(buf, sizeof(buf), &dev, nullptr, 1), 0);
        EXPECT_NE(std::string::npos, std::string(buf).find(std::string("<wsse:Username>") + c.written + "</wsse:Username>"))
            << buf;
    }
}

TEST(OnvifWsse, HeaderWithoutTokenAndWithTo)
{
    ONVIF_DEVICE dev = {};
    char buf[512];
    // With neither a token nor a To address, no empty Header element is written: the length is 0
    // and the buffer is set to an empty string.
    EXPECT_EQ(0, build_onvif_req_header(buf, sizeof(buf), &dev, nullptr, 1));
    EXPECT_STREQ("", buf);
    int len = build_onvif_req_header(buf, sizeof(buf), &dev, "http://cam/sub", 1);
    EXPECT_STREQ("<s:Header><wsa:To>http://cam/sub</wsa:To></s:Header>", buf);
    EXPECT_EQ(int(strlen(buf)), len);
    // WS-Security on but no user name: no token either.
    dev.wsSecurity = 1;
    EXPECT_EQ(0, build_onvif_req_header(buf, sizeof(buf), &dev, nullptr, 1));
}

TEST(OnvifWsse, FirstClockReadGoesWithoutHeader)
{
    ONVIF_DEVICE dev = {};
    set_credentials(&dev, "admin", "x");
    char buf[2048];
    // A fetchTime of zero means the camera clock has not been read yet. The first clock request
    // therefore goes out bare and sets fetchTime as it does so, and the same call made again
    // already carries the token.
    EXPECT_EQ(0, build_onvif_req_header(buf, sizeof(buf), &dev, nullptr, kOnvifActionGetSystemDateAndTime));
    EXPECT_NE(0, dev.fetchTime);
    EXPECT_GT(build_onvif_req_header(buf, sizeof(buf), &dev, nullptr, kOnvifActionGetSystemDateAndTime), 0);
    EXPECT_NE(nullptr, strstr(buf, "<wsse:Username>admin</wsse:Username>"));
}

TEST(OnvifWsse, HeaderIsCutToTheBuffer)
{
    ONVIF_DEVICE dev = {};
    set_credentials(&dev, "admin", "x");
    char buf[64];
    // The buffer is larger than the 40 bytes the builder is told about, and the fill shows any
    // write past that limit. A cut header has 39 characters with the NUL at index 39, and the
    // result is the length kept.
    memset(buf, 'Z', sizeof(buf));
    int len = build_onvif_req_header(buf, 40, &dev, "http://cam/to", 1);
    EXPECT_EQ(39, len);
    EXPECT_EQ('\0', buf[39]);
    EXPECT_EQ('Z', buf[40]);
}

// A device whose camera clock read h:m:s UTC at host time fetch. Type 2 makes the Created time the
// camera's reading plus the host seconds gone by since fetch.
ONVIF_DEVICE device_read_at(int h, int m, int s, time_t fetch)
{
    ONVIF_DEVICE dev = {};
    dev.timeType = 2;
    dev.devTime.Date = {2024, 2, 29};
    dev.devTime.Time = {h, m, s};
    dev.fetchTime = fetch;
    return dev;
}

TEST(OnvifWsse, CreatedCarriesTheCameraClockForward)
{
    // 23:59:30 plus 20 seconds is 23:59:50, still the same day, so the clock is not read again and
    // the type stays 2.
    ONVIF_DEVICE dev = device_read_at(23, 59, 30, time(nullptr) - 20);
    char buf[64];
    onvif_get_created_time(&dev, buf, sizeof(buf));
    // One second may tick between setting fetchTime and the call.
    EXPECT_TRUE(!strcmp(buf, "2024-02-29T23:59:50Z") || !strcmp(buf, "2024-02-29T23:59:51Z")) << buf;
    EXPECT_EQ(2, dev.timeType);

    // 3601 seconds is one hour and one second, so 10:59:59 becomes 12:00:00 and the carry runs
    // through seconds, minutes and hours.
    dev = device_read_at(10, 59, 59, time(nullptr) - 3601);
    onvif_get_created_time(&dev, buf, sizeof(buf));
    EXPECT_TRUE(!strcmp(buf, "2024-02-29T12:00:00Z") || !strcmp(buf, "2024-02-29T12:00:01Z")) << buf;
}

TEST(OnvifWsse, LocalTimeDeviceUsesHostUtc)
{
    ONVIF_DEVICE dev = device_read_at(3, 0, 0, time(nullptr));
    // Type 1 means the camera gave only local time, so its 03:00:00 must not show up in the
    // result.
    dev.timeType = 1;
    char buf[64], expect[64];
    time_t before = time(nullptr);
    onvif_get_created_time(&dev, buf, sizeof(buf));
    struct tm tm;
    gmtime_r(&before, &tm);
    // The expected text stops at the minute, so the seconds are not compared.
    strftime(expect, sizeof(expect), "%Y-%m-%dT%H:%M", &tm);
    EXPECT_EQ(0, strncmp(buf, expect, strlen(expect))) << buf;
}

// What the hook saw in the device record at the moment it was called. The -1 defaults differ from
// the expected 0, so a hook that never ran cannot pass for one that saw cleared flags.
struct RereadSeen {
    int calls = 0;
    int timeType = -1;
    int wsSecurity = -1;
};
// Global because the hook is a plain function that gets the device and nothing else.
RereadSeen g_seen;

// Stands in for a successful clock read: it stores a reading taken just now, so nothing is added
// to it, and returns 1 for success.
int reread_ok(ONVIF_DEVICE* dev)
{
    g_seen.calls++;
    g_seen.timeType = dev->timeType;
    g_seen.wsSecurity = dev->wsSecurity;
    dev->timeType = 2;
    dev->devTime.Date = {2024, 3, 1};
    dev->devTime.Time = {0, 0, 5};
    dev->fetchTime = time(nullptr);
    return 1;
}

TEST(OnvifWsse, MidnightRereadsTheClockAndRestoresWsSecurity)
{
    g_seen = {};
    onvif_set_clock_reread_hook(reread_ok);
    // 23:59:30 plus 40 seconds falls on the next day, which sets off the re-read. Carrying on by
    // sums alone would give 00:00:10, so the 00:00:05 expected below can only come from the hook's
    // reading.
    ONVIF_DEVICE dev = device_read_at(23, 59, 30, time(nullptr) - 40);
    set_credentials(&dev, "admin", "x");
    char buf[64];
    onvif_get_created_time(&dev, buf, sizeof(buf));
    // The hook is shared by the whole process, so it is cleared before the checks.
    onvif_set_clock_reread_hook(nullptr);
    EXPECT_EQ(1, g_seen.calls);
    EXPECT_EQ(0, g_seen.timeType);   // the re-read takes the host clock
    EXPECT_EQ(0, g_seen.wsSecurity); // and goes without a token
    EXPECT_EQ(1, dev.wsSecurity);    // restored afterwards
    EXPECT_STREQ("2024-03-01T00:00:05Z", buf);
}

TEST(OnvifWsse, FailedRereadFallsBackToTheHostClock)
{
    onvif_set_clock_reread_hook(nullptr); // the default fails
    ONVIF_DEVICE dev = device_read_at(23, 59, 30, time(nullptr) - 40);
    set_credentials(&dev, "admin", "x");
    char buf[64], expect[64];
    time_t now = time(nullptr);
    onvif_get_created_time(&dev, buf, sizeof(buf));
    // The type is set to 0 before the re-read and a failed one leaves it there, which selects the
    // host clock. wsSecurity is put back on failure as well.
    EXPECT_EQ(0, dev.timeType);
    EXPECT_EQ(1, dev.wsSecurity);
    struct tm tm;
    gmtime_r(&now, &tm);
    strftime(expect, sizeof(expect), "%Y-%m-%dT%H:%M", &tm);
    EXPECT_EQ(0, strncmp(buf, expect, strlen(expect))) << buf;
    // Later tokens keep using the host clock, and still carry the token.
    char header[2048];
    EXPECT_GT(build_onvif_req_header(header, sizeof(header), &dev, nullptr, 1), 0);
    EXPECT_NE(nullptr, strstr(header, "<wsse:Security>"));
}

TEST(OnvifWsse, ExtendedHeader)
{
    ONVIF_DEVICE dev = {};
    char buf[4096];
    // An action alone is not enough for a header: without a token, a To address or extra content
    // the result is empty.
    EXPECT_EQ(0, build_onvif_req_header_ex(buf, sizeof(buf), &dev, nullptr, "act", nullptr));
    EXPECT_STREQ("", buf);

    int len = build_onvif_req_header_ex(buf, sizeof(buf), &dev, "http://cam/s", "urn:act", "<p>1</p>");
    std::string h(buf, size_t(len));
    EXPECT_TRUE(std::regex_match(h,
        std::regex("<s:Header><wsa:Action>urn:act</wsa:Action><wsa:MessageID>urn:uuid:"
                   "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}</wsa:MessageID>"
                   "<wsa:ReplyTo><wsa:Address>http://www.w3.org/2005/08/addressing/anonymous"
                   "</wsa:Address></wsa:ReplyTo><wsa:To>http://cam/s</wsa:To><p>1</p></s:Header>")))
        << h;

    set_credentials(&dev, "op", "pw");
    len = build_onvif_req_header_ex(buf, sizeof(buf), &dev, nullptr, "urn:act", "");
    h.assign(buf, size_t(len));
    EXPECT_EQ(std::string::npos, h.find("wsa:To"));
    // The token follows the addressing elements here, whereas the plain header starts with it. The
    // last check makes sure that nothing comes after the closing tag.
    size_t sec = h.find("<wsse:Security>");
    ASSERT_NE(std::string::npos, sec);
    EXPECT_GT(sec, h.find("</wsa:ReplyTo>"));
    EXPECT_EQ(h.size() - strlen("</s:Header>"), h.rfind("</s:Header>"));
}

} // namespace
