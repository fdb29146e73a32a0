// Digest authentication: RFC 7616 example values, -sess forms checked against
// OpenSSL, the qop rule and the challenge parameters.
#include "base/http_digest.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <strings.h>
#include <string>

namespace {

// Checks Digest calculations in two ways: against fixed example responses, and against hashes that
// this helper computes directly with OpenSSL as lower-case hex. The example credentials are the
// shared starting point, and tests change the algorithm, qop or count before asking for a
// response. The direct MD5 and SHA-256 calls use the nonce count and cnonce already in the struct,
// while http_calc_auth_digest replaces both before hashing. The last tests cover the input side,
// where a server's challenge is reduced to one usable qop and its parameters are stored.
std::string oracle_hex(const EVP_MD* md, const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, md, nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < len; i++) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

// Zeroing the struct first leaves the response, opaque and count fields empty, so a response seen
// later must come from the calculation under test.
http_digest_auth_info rfc7616_example(const char* algorithm)
{
    http_digest_auth_info auth;
    memset(&auth, 0, sizeof(auth));
    strcpy(auth.username, "Mufasa");
    strcpy(auth.password, "Circle of Life");
    strcpy(auth.realm, "http-auth@example.org");
    strcpy(auth.nonce, "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v");
    strcpy(auth.cnonce, "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
    strcpy(auth.uri, "/dir/index.html");
    strcpy(auth.qop, "auth");
    strcpy(auth.nc_text, "00000001");
    strcpy(auth.algorithm, algorithm);
    return auth;
}

TEST(HttpDigest, Rfc7616ExampleResponses)
{
    auto md5 = rfc7616_example("MD5");
    ASSERT_EQ(1, http_calc_auth_md5_digest(&md5, "GET"));
    EXPECT_STREQ("8ca523f5e9506fed4657c9700eebdbec", md5.response);
    auto sha = rfc7616_example("SHA-256");
    ASSERT_EQ(1, http_calc_auth_sha256_digest(&sha, "GET"));
    EXPECT_STREQ("753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1", sha.response);
}

TEST(HttpDigest, SessionFormsAndNoQopMatchTheOracle)
{
    struct Case {
        const char* algorithm;
        const char* qop;
        const EVP_MD* md;
    };
    // The odd-case "md5-SESS" row checks that the session suffix is matched without regard to
    // case, and the empty algorithm row that a challenge naming none is hashed with MD5.
    const Case cases[] = {
        {"MD5-sess", "auth", EVP_md5()}, {"SHA-256-sess", "auth", EVP_sha256()}, {"md5-SESS", "", EVP_md5()},
        {"", "", EVP_md5()},             {"SHA-256", "", EVP_sha256()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algorithm);
        auto auth = rfc7616_example(c.algorithm);
        strcpy(auth.qop, c.qop);
        // EVP_md5() returns the same static object on repeated calls, so comparing pointers is
        // enough to pick the function.
        if (c.md == EVP_md5()) {
            ASSERT_EQ(1, http_calc_auth_md5_digest(&auth, "POST"));
        } else {
            ASSERT_EQ(1, http_calc_auth_sha256_digest(&auth, "POST"));
        }
        std::string ha1 = oracle_hex(c.md, "Mufasa:http-auth@example.org:Circle of Life");
        // A session form hashes again: the hex text of the first HA1, not its raw bytes, is joined
        // with nonce and cnonce.
        if (strcasecmp(c.algorithm, "MD5-sess") == 0 || strcasecmp(c.algorithm, "SHA-256-sess") == 0)
            ha1 = oracle_hex(c.md, ha1 + ":" + auth.nonce + ":" + auth.cnonce);
        std::string ha2 = oracle_hex(c.md, "POST:/dir/index.html");
        // An empty qop selects the older formula HA1:nonce:HA2, which leaves out the count, cnonce
        // and qop.
        std::string expected = c.qop[0] != '\0'
                                   ? oracle_hex(c.md, ha1 + ":" + auth.nonce + ":00000001:" + auth.cnonce + ":auth:" + ha2)
                                   : oracle_hex(c.md, ha1 + ":" + auth.nonce + ":" + ha2);
        EXPECT_EQ(expected, auth.response);
    }
}

TEST(HttpDigest, EachResponseAdvancesTheCountWithANewCnonce)
{
    auto auth = rfc7616_example("SHA-256");
    auth.nc = 0;
    ASSERT_EQ(1, http_calc_auth_digest(&auth, "GET"));
    EXPECT_STREQ("00000001", auth.nc_text);
    EXPECT_EQ(16u, strlen(auth.cnonce));
    EXPECT_EQ(64u, strlen(auth.response));
    // A copy is needed because the next call overwrites auth.cnonce in place.
    std::string cnonce = auth.cnonce;
    ASSERT_EQ(1, http_calc_auth_digest(&auth, "GET"));
    EXPECT_STREQ("00000002", auth.nc_text);
    EXPECT_NE(cnonce, auth.cnonce);

    auto other = rfc7616_example("SHA-512-256");
    EXPECT_EQ(0, http_calc_auth_digest(&other, "GET"));
}

TEST(HttpDigest, QopRuleTable)
{
    // Position matters: "auth,auth-int" gives auth, but a list that starts with auth-int gives an
    // empty qop even when auth follows. An unknown token such as "x" is passed over, and "authx"
    // shows that a prefix does not match.
    const std::pair<const char*, const char*> cases[] = {
        {"auth", "auth"},         {"auth,auth-int", "auth"}, {"auth-int,auth", ""}, {"auth-int", ""},
        {" auth ", "auth"},       {"x, auth", "auth"},       {"authx", ""},         {"", ""},
        {"auth-int, auth", ""},
    };
    for (const auto& [in, out] : cases) {
        char qop[32];
        snprintf(qop, sizeof(qop), "%s", in);
        http_choose_qop(qop, sizeof(qop));
        EXPECT_STREQ(out, qop) << in;
    }
}

TEST(HttpDigest, ChallengeParameters)
{
    http_digest_auth_info auth;
    memset(&auth, 0, sizeof(auth));
    char text[] = "realm=\"cam\", nonce=\"n0nce\", qop=\"auth,auth-int\", opaque=\"op\", algorithm=MD5-sess";
    ASSERT_EQ(1, http_get_digest_params(text, static_cast<int>(strlen(text)), &auth));
    EXPECT_STREQ("cam", auth.realm);
    EXPECT_STREQ("n0nce", auth.nonce);
    EXPECT_STREQ("auth", auth.qop);
    EXPECT_EQ(1, auth.opaque_set);
    EXPECT_STREQ("op", auth.opaque);
    EXPECT_STREQ("MD5-sess", auth.algorithm);

    char no_nonce[] = "realm=\"cam\", qop=\"auth\"";
    // The struct still holds "n0nce" from the previous call, so the 0 also shows that an old nonce
    // does not stand in for a missing one.
    EXPECT_EQ(0, http_get_digest_params(no_nonce, static_cast<int>(strlen(no_nonce)), &auth));

    char long_nonce[400];
    snprintf(long_nonce, sizeof(long_nonce), "realm=\"r\", nonce=\"%s\"", std::string(300, 'n').c_str());
    ASSERT_EQ(1, http_get_digest_params(long_nonce, static_cast<int>(strlen(long_nonce)), &auth));
    EXPECT_EQ(127u, strlen(auth.nonce)); // cut, terminated
    // The first challenge set opaque and algorithm in this same struct, so these two checks prove
    // that a new parse clears what its own text does not carry.
    EXPECT_EQ(0, auth.opaque_set);
    EXPECT_STREQ("", auth.algorithm);
}

} // namespace
