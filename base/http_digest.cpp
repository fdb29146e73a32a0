// HTTP Digest authentication computations (RFC 7616, RFC 2617).
#include "base/http_digest.h"

#include "base/md5.h"
#include "base/sha256.h"
#include "base/word_analyse.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// One hash over the pieces joined by ':' as lower-case hexadecimal.
template <typename Ctx, void (*Starts)(Ctx*), void (*Update)(Ctx*, const unsigned char*, uint32_t),
          void (*Finish)(Ctx*, unsigned char*), int DigestLen>
std::string hash_hex(std::initializer_list<const char*> pieces)
{
    // The pieces go into the hash one after another, so no joined string is built: {"a", "b"}
    // hashes the bytes a:b. An empty piece keeps its separators, so {"u", "", "p"} hashes u::p.
    // Pieces must not be null, as strlen reads them.
    Ctx ctx;
    Starts(&ctx);
    bool first = true;
    for (const char* piece : pieces) {
        if (!first)
            Update(&ctx, reinterpret_cast<const unsigned char*>(":"), 1);
        first = false;
        Update(&ctx, reinterpret_cast<const unsigned char*>(piece), static_cast<uint32_t>(strlen(piece)));
    }
    unsigned char digest[DigestLen];
    Finish(&ctx, digest);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < DigestLen; i++) {
        // High half first: byte 0xA5 becomes "a5". The case matters because this text is itself
        // hashed again as part of the response.
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}

// Gives the finish call the exact signature that the Finish template parameter requires.
void md5_finish_cb(md5_context* ctx, unsigned char* out)
{
    md5_finish(ctx, out);
}

void sha256_finish_cb(sha256_context* ctx, unsigned char* out)
{
    sha256_finish(ctx, out);
}

std::string md5_hex(std::initializer_list<const char*> pieces)
{
    return hash_hex<md5_context, md5_starts, md5_update, md5_finish_cb, 16>(pieces);
}

std::string sha256_hex(std::initializer_list<const char*> pieces)
{
    return hash_hex<sha256_context, sha256_starts, sha256_update, sha256_finish_cb, 32>(pieces);
}

// Compares the whole name, whereas is_md5 and is_sha256 compare only the prefix. "MD5-sess"
// therefore selects MD5 there and the session step here.
bool has_sess_suffix(const char* algorithm)
{
    return strcasecmp(algorithm, "MD5-sess") == 0 || strcasecmp(algorithm, "SHA-256-sess") == 0;
}

// Combines a hash of the credentials (ha1) with a hash of the request (ha2), using whichever hash
// function is passed in. nc_text and cnonce must already be set, which http_calc_auth_digest does
// before it gets here.
template <typename Hash>
void compute_response(http_digest_auth_info* auth, const char* method, Hash hash)
{
    std::string ha1 = hash({auth->username, auth->realm, auth->password});
    // The session forms hash the first result again together with the nonce and cnonce, binding it
    // to this challenge.
    if (has_sess_suffix(auth->algorithm))
        ha1 = hash({ha1.c_str(), auth->nonce, auth->cnonce});
    std::string ha2 = hash({method, auth->uri});
    // Without a qop the older three-part form applies. http_build_auth_value tests the same field
    // before writing qop, cnonce and nc, so the server is told which form was hashed.
    std::string response = auth->qop[0] != '\0'
                               ? hash({ha1.c_str(), auth->nonce, auth->nc_text, auth->cnonce, auth->qop, ha2.c_str()})
                               : hash({ha1.c_str(), auth->nonce, ha2.c_str()});
    snprintf(auth->response, sizeof(auth->response), "%s", response.c_str());
}

bool is_md5(const char* algorithm)
{
    // A challenge without an algorithm means MD5, hence the empty case.
    return algorithm[0] == '\0' || strncasecmp(algorithm, "MD5", 3) == 0;
}

bool is_sha256(const char* algorithm)
{
    return strncasecmp(algorithm, "SHA-256", 7) == 0;
}

} // namespace

// Reduces the server's list in place to "auth" or to nothing. "auth,auth-int" gives "auth";
// "auth-int" alone gives an empty text, because the '-' after the match shows it is a different
// word.
void http_choose_qop(char* qop, int size)
{
    if (qop == nullptr || size < 1)
        return;
    const char* found = strstr(qop, "auth");
    bool whole = false;
    if (found != nullptr) {
        // A match at the very start counts as following a comma, which avoids reading before the
        // buffer. The fifth character is at worst the closing NUL.
        char before = found == qop ? ',' : found[-1];
        char after = found[4];
        whole = (before == ',' || before == ' ' || before == '\t') &&
                (after == '\0' || after == ',' || after == ' ' || after == '\t');
    }
    if (whole)
        snprintf(qop, static_cast<size_t>(size), "%s", "auth");
    else
        qop[0] = '\0';
}

// On success params points into value rather than to a copy, so it is usable only as long as value
// is.
int http_digest_scheme_params(char* value, char** params, int* params_len)
{
    if (value == nullptr || params == nullptr || params_len == nullptr)
        return 0;
    int value_len = static_cast<int>(strlen(value));
    char word[32];
    int next = 0;
    GetLineWord(value, 0, value_len, word, sizeof(word), &next, WORD_TYPE_STRING);
    if (strcasecmp(word, "digest") != 0)
        return 0;
    *params = value + next;
    *params_len = value_len - next;
    return 1;
}

// Realm and nonce are required. A failure may come after some fields were overwritten, so pass a
// scratch copy, as http_digest_take_challenge does.
int http_get_digest_params(char* text, int len, http_digest_auth_info* auth)
{
    if (text == nullptr || auth == nullptr)
        return 0;
    char value[128];
    if (!GetNameValuePair(text, len, "algorithm", value, sizeof(value)))
        value[0] = '\0';
    snprintf(auth->algorithm, sizeof(auth->algorithm), "%.31s", value);
    if (!GetNameValuePair(text, len, "realm", auth->realm, sizeof(auth->realm)))
        return 0;
    if (!GetNameValuePair(text, len, "nonce", auth->nonce, sizeof(auth->nonce)))
        return 0;
    if (!GetNameValuePair(text, len, "qop", value, sizeof(value)))
        value[0] = '\0';
    snprintf(auth->qop, sizeof(auth->qop), "%.31s", value);
    http_choose_qop(auth->qop, sizeof(auth->qop));
    if (GetNameValuePair(text, len, "opaque", auth->opaque, sizeof(auth->opaque))) {
        // The flag, not the text, decides whether the answer carries opaque, so an empty opaque
        // can be told from an absent one.
        auth->opaque_set = 1;
    } else {
        auth->opaque_set = 0;
        auth->opaque[0] = '\0';
    }
    return 1;
}

int http_calc_auth_md5_digest(http_digest_auth_info* auth, const char* method)
{
    if (auth == nullptr || method == nullptr)
        return 0;
    compute_response(auth, method, md5_hex);
    return 1;
}

int http_calc_auth_sha256_digest(http_digest_auth_info* auth, const char* method)
{
    if (auth == nullptr || method == nullptr)
        return 0;
    compute_response(auth, method, sha256_hex);
    return 1;
}

// Prepares nc_text and cnonce before hashing, because the response covers them and the header line
// must repeat the same texts. The count goes up first, so a new nonce with nc 0 starts at
// "00000001"; it is hexadecimal, so the tenth use is "0000000A".
int http_calc_auth_digest(http_digest_auth_info* auth, const char* method)
{
    if (auth == nullptr || method == nullptr)
        return 0;
    auth->nc++;
    snprintf(auth->nc_text, sizeof(auth->nc_text), "%08X", static_cast<unsigned int>(auth->nc));
    unsigned char random[8];
    // Without random bytes there is no cnonce, so no answer is produced; the count has already
    // moved on by then. Eight bytes give 16 hexadecimal characters.
    if (RAND_bytes(random, sizeof(random)) != 1)
        return 0;
    snprintf(auth->cnonce, sizeof(auth->cnonce), "%02X%02X%02X%02X%02X%02X%02X%02X", random[0], random[1], random[2],
             random[3], random[4], random[5], random[6], random[7]);
    if (is_md5(auth->algorithm))
        return http_calc_auth_md5_digest(auth, method);
    if (is_sha256(auth->algorithm))
        return http_calc_auth_sha256_digest(auth, method);
    // An unknown algorithm fails here, and http_build_auth_value then returns an empty line.
    return 0;
}
