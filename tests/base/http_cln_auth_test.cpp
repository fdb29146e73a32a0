// Authorization values shared by the HTTP and RTSP clients: choosing a Digest
// challenge, and writing Basic and Digest values within the caller's size.
#include "base/http_cln_auth.h"

#include "base/kit_startup.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Realm, nonce and the other fields start as empty strings, so a test can tell whether a challenge
// filled them in.
http_digest_auth_info credentials()
{
    http_digest_auth_info auth;
    memset(&auth, 0, sizeof(auth));
    snprintf(auth.username, sizeof(auth.username), "%s", "admin");
    snprintf(auth.password, sizeof(auth.password), "%s", "secret");
    return auth;
}

// Takes the hash from the test helper, so expected values do not depend on the functions under
// test.
std::string md5_hex(const std::string& text)
{
    return vxtest::openssl_hex_digest("MD5", text);
}

TEST(HttpAuthValue, TakesOnlyAnswerableDigestChallenges)
{
    // The scheme name matches in any case and a missing algorithm is accepted, but a nonce is
    // required. An algorithm the client cannot compute makes the whole challenge unusable.
    const struct {
        const char* value;
        int ok;
    } cases[] = {
        {"Digest realm=\"r\", nonce=\"n\"", 1},
        {"digest realm=\"r\", nonce=\"n\", algorithm=MD5-sess", 1},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256", 1},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-512-256", 0},
        {"Digest realm=\"r\"", 0},
        {"Basic realm=\"r\"", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        http_digest_auth_info auth = credentials();
        char value[128];
        // The challenge is copied into a writable array; a new case has to stay below 128
        // characters or it would be cut.
        snprintf(value, sizeof(value), "%s", c.value);
        EXPECT_EQ(http_digest_take_challenge(value, &auth), c.ok) << c.value;
        EXPECT_STREQ(auth.realm, c.ok ? "r" : "") << c.value; // unchanged when refused
        EXPECT_STREQ(auth.username, "admin");
    }
    http_digest_auth_info auth = credentials();
    EXPECT_EQ(http_digest_take_challenge(nullptr, &auth), 0);
}

TEST(HttpAuthValue, BasicAndDigestValues)
{
    http_digest_auth_info auth = credentials();
    char value[512];
    // The 12 bytes of user, colon and password become 16 Base64 characters, and the 6 of the
    // scheme name with its space make 22.
    EXPECT_EQ(http_build_auth_value(&auth, 0, "GET", value, sizeof(value)), 22);
    EXPECT_STREQ(value, "Basic YWRtaW46c2VjcmV0");
    // 22 characters and the NUL need 23 bytes. With 20 the call returns 0 and leaves an empty
    // string, not a truncated value.
    EXPECT_EQ(http_build_auth_value(&auth, 0, "GET", value, 20), 0); // does not fit
    EXPECT_STREQ(value, "");
    // The method argument is 0 for Basic and 1 for Digest; other numbers such as 2 yield nothing.
    EXPECT_EQ(http_build_auth_value(&auth, 2, "GET", value, sizeof(value)), 0);

    char challenge[] = "Digest realm=\"cam\", nonce=\"abc\"";
    ASSERT_EQ(http_digest_take_challenge(challenge, &auth), 1);
    snprintf(auth.uri, sizeof(auth.uri), "%s", "/onvif/device_service");
    // The challenge offers no qop, so the response is the short form: MD5 over ha1, the nonce and
    // the hash of method and URI, with no nonce count or cnonce.
    std::string ha1 = md5_hex("admin:cam:secret");
    std::string response = md5_hex(ha1 + ":abc:" + md5_hex("POST:/onvif/device_service"));
    std::string expected = "Digest username=\"admin\", realm=\"cam\", nonce=\"abc\", uri=\"/onvif/device_service\", "
                           "response=\"" + response + "\"";
    EXPECT_EQ(http_build_auth_value(&auth, 1, "POST", value, sizeof(value)), static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(value), expected);
    // The size equals the text length, which leaves no byte for the NUL, so this is the largest
    // size that must still fail.
    EXPECT_EQ(http_build_auth_value(&auth, 1, "POST", value, static_cast<int>(expected.size())), 0);
    EXPECT_STREQ(value, "");
}

// A user name is written as an RFC 7616 quoted-string ('"' and '\\' escaped) while
// the response is computed over the name itself; one holding a control character
// (a CR LF would start a header line of its own) is refused for Digest and Basic,
// and so are a Basic password with one and a Basic user name with ':'.
TEST(HttpAuthValue, UserNamesAreQuotedOrRefused)
{
    // Each pair is judged separately for the two schemes. A colon in the user name rules out
    // Basic, because the server splits user and password at the first colon, while Digest sends
    // the name in a field of its own.
    const struct {
        const char* user;
        const char* password;
        const char* quoted; // the username parameter; null: refused for Digest
        bool basic;         // Basic accepts the pair
    } cases[] = {
        {"admin", "secret", "\"admin\"", true},
        {"op&1", "secret", "\"op&1\"", true},
        {"adm\"in", "secret", "\"adm\\\"in\"", true},
        {"dom\\user", "secret", "\"dom\\\\user\"", true},
        {"a\"\\\"b", "secret", "\"a\\\"\\\\\\\"b\"", true},
        {"user:x", "secret", "\"user:x\"", false},
        {"adm\"in\r\nX-Injected: yes", "secret", nullptr, false},
        {"admin\n", "secret", nullptr, false},
        {"ad\tmin", "secret", nullptr, false},
        {"ad\x7fmin", "secret", nullptr, false},
        {"admin", "sec\r\nret", "\"admin\"", false}, // a Digest password never goes on the wire
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        http_digest_auth_info auth;
        memset(&auth, 0, sizeof(auth));
        snprintf(auth.username, sizeof(auth.username), "%s", c.user);
        snprintf(auth.password, sizeof(auth.password), "%s", c.password);
        char challenge[] = "Digest realm=\"cam\", nonce=\"abc\"";
        // Accepting a challenge does not look at the user name, so this succeeds for the refused
        // names as well; the refusal comes when the value is built.
        ASSERT_EQ(http_digest_take_challenge(challenge, &auth), 1);
        snprintf(auth.uri, sizeof(auth.uri), "%s", "/onvif/device_service");
        char value[512];
        int n = http_build_auth_value(&auth, 1, "POST", value, sizeof(value));
        if (c.quoted == nullptr) {
            EXPECT_EQ(n, 0);
            EXPECT_STREQ(value, "");
        } else {
            // The hash takes the name as the user typed it. Hashing the escaped form would give a
            // response that the server cannot match.
            std::string ha1 = md5_hex(std::string(c.user) + ":cam:" + c.password);
            std::string response = md5_hex(ha1 + ":abc:" + md5_hex("POST:/onvif/device_service"));
            std::string expected = std::string("Digest username=") + c.quoted +
                                   ", realm=\"cam\", nonce=\"abc\", uri=\"/onvif/device_service\", response=\"" +
                                   response + "\"";
            EXPECT_EQ(std::string(value), expected);
            EXPECT_EQ(n, static_cast<int>(expected.size()));
        }
        // Checked for accepted and refused pairs alike, as a line break in the value would end the
        // header early.
        EXPECT_EQ(strpbrk(value, "\r\n"), nullptr);
        n = http_build_auth_value(&auth, 0, "GET", value, sizeof(value));
        EXPECT_EQ(n > 0, c.basic) << value;
        // The separate check must agree with the builder for both schemes, since a caller may rely
        // on either one to reject a pair.
        EXPECT_EQ(http_auth_credentials_allowed(c.user, c.password, 1, "test"), c.quoted != nullptr ? 1 : 0);
        EXPECT_EQ(http_auth_credentials_allowed(c.user, c.password, 0, "test"), c.basic ? 1 : 0);
    }
}

TEST(HttpAuthValue, QuotingFitsOrWritesNothing)
{
    char buf[8];
    // Four characters, one backslash and two quotes make 7; with the NUL they fill the 8 bytes
    // exactly.
    EXPECT_EQ(http_auth_quote("ab\"c", buf, sizeof(buf)), 7);
    EXPECT_STREQ(buf, "\"ab\\\"c\"");
    EXPECT_EQ(http_auth_quote("ab\"cd", buf, sizeof(buf)), 0); // 8 characters and the NUL
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(http_auth_quote("a\rb", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "");
    // An empty name is valid and gives just the two quotes, so a result of 0 always means refusal
    // here.
    EXPECT_EQ(http_auth_quote("", buf, sizeof(buf)), 2);
    EXPECT_STREQ(buf, "\"\"");
    EXPECT_EQ(http_auth_quote(nullptr, buf, sizeof(buf)), 0);
    EXPECT_EQ(http_auth_quote("a", nullptr, 4), 0);
}

// Globals, because counting_pool is a plain function and has no other place to record its calls.
int pool_calls = 0;
int pool_size_seen = 0;

int counting_pool(int n)
{
    pool_calls++;
    pool_size_seen = n;
    return 1;
}

// Stands for a pool that cannot be created.
int failing_pool(int)
{
    return 0;
}

TEST(KitStartup, HigherLayerPoolTakesItsPlace)
{
    EXPECT_EQ(kit_startup_with(counting_pool), 1);
    // The given function is called once and receives the standard pool size, so a replacement has
    // to provide at least what the kit asks for.
    EXPECT_EQ(pool_calls, 1);
    EXPECT_EQ(pool_size_seen, KIT_MESSAGE_POOL_SIZE);
    // A failing pool makes the whole startup fail instead of continuing without messages.
    EXPECT_EQ(kit_startup_with(failing_pool), 0);
    // Startup with the default pool still works after a failed attempt in the same process.
    EXPECT_EQ(kit_startup(), 1);
}

} // namespace
