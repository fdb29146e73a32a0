// MD5, SHA-1 and SHA-256: published vectors, block boundaries, streaming and OpenSSL as oracle.
#include "base/md5.h"
#include "base/sha1.h"
#include "base/sha256.h"

// The low-level OpenSSL contexts are used only to start the oracle from a given
// byte count (the length carry test); they are deprecated in OpenSSL 3.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The records keep their members in this order: byte count, chaining state, block.
static_assert(offsetof(md5_context, total) == 0 && offsetof(md5_context, state) == 8 &&
              offsetof(md5_context, buffer) == 24 && sizeof(md5_context) == 88);
static_assert(offsetof(sha1_context, total) == 0 && offsetof(sha1_context, state) == 8 &&
              offsetof(sha1_context, buffer) == 28 && sizeof(sha1_context) == 92);
static_assert(offsetof(sha256_context, total) == 0 && offsetof(sha256_context, state) == 8 &&
              offsetof(sha256_context, buffer) == 40 && sizeof(sha256_context) == 104);

namespace {

using Bytes = std::vector<unsigned char>;

std::string to_hex(const unsigned char* data, size_t len)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < len; i++) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// The bit count OpenSSL's low-level context holds after bytes_high:bytes_low bytes.
void oracle_count(uint32_t bytes_low, uint32_t bytes_high, uint32_t* nl, uint32_t* nh)
{
    *nl = bytes_low << 3;
    *nh = bytes_high << 3 | bytes_low >> 29;
}

// One of the kit's digests, each use on a context of its own.
template <typename Ctx, void (*Starts)(Ctx*), void (*Update)(Ctx*, const unsigned char*, uint32_t),
          void (*Finish)(Ctx*, unsigned char*), void (*Process)(Ctx*, const unsigned char*), size_t OutLen>
struct Kit {
    // Over a message cut into the given pieces (the last piece takes whatever is left).
    static std::string digest(const Bytes& msg, const std::vector<size_t>& pieces)
    {
        Ctx ctx;
        memset(&ctx, 0xa5, sizeof(ctx)); // no reliance on a zeroed record
        Starts(&ctx);
        size_t pos = 0;
        for (size_t piece : pieces) {
            size_t n = std::min(piece, msg.size() - pos);
            Update(&ctx, msg.data() + pos, static_cast<uint32_t>(n));
            pos += n;
        }
        Update(&ctx, msg.data() + pos, static_cast<uint32_t>(msg.size() - pos));
        unsigned char out[OutLen + 1];
        out[OutLen] = 0x5a;
        Finish(&ctx, out);
        EXPECT_EQ(0x5a, out[OutLen]) << "digest written past its length";
        return to_hex(out, OutLen);
    }
    // Of msg, on a context started again after it finished with first.
    static std::string restarted(const Bytes& first, const Bytes& msg)
    {
        unsigned char out[OutLen];
        Ctx ctx;
        Starts(&ctx);
        Update(&ctx, first.data(), static_cast<uint32_t>(first.size()));
        Finish(&ctx, out);
        Starts(&ctx);
        Update(&ctx, msg.data(), static_cast<uint32_t>(msg.size()));
        Finish(&ctx, out);
        return to_hex(out, OutLen);
    }
    // After an update with a null pointer and a length.
    static std::string of_null(uint32_t len)
    {
        unsigned char out[OutLen];
        Ctx ctx;
        Starts(&ctx);
        Update(&ctx, nullptr, len);
        Finish(&ctx, out);
        return to_hex(out, OutLen);
    }
    // Of msg[0, len), the byte count starting at bytes_high:bytes_low.
    static std::string carried(uint32_t bytes_low, uint32_t bytes_high, const Bytes& msg, uint32_t len)
    {
        unsigned char out[OutLen];
        Ctx ctx;
        Starts(&ctx);
        ctx.total[0] = bytes_low;
        ctx.total[1] = bytes_high;
        Update(&ctx, msg.data(), len);
        Finish(&ctx, out);
        return to_hex(out, OutLen);
    }
    // Whether starts plus one process call leave the chaining state update leaves
    // after the same 64 bytes; *first_word is the first word after process.
    static bool process_like_update(const unsigned char* block, uint32_t* first_word)
    {
        Ctx a, b;
        Starts(&a);
        Starts(&b);
        Process(&a, block);
        Update(&b, block, 64);
        *first_word = a.state[0];
        return memcmp(a.state, b.state, sizeof(a.state)) == 0;
    }
};

// OpenSSL's digest of msg[0, len) from a low-level context whose count starts at
// bytes_high:bytes_low.
template <typename Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, size_t),
          int (*Final)(unsigned char*, Ctx*), size_t OutLen>
std::string oracle_carried(uint32_t bytes_low, uint32_t bytes_high, const Bytes& msg, uint32_t len)
{
    unsigned char out[OutLen];
    Ctx ctx;
    Init(&ctx);
    oracle_count(bytes_low, bytes_high, &ctx.Nl, &ctx.Nh);
    Update(&ctx, msg.data(), len);
    Final(out, &ctx);
    return to_hex(out, OutLen);
}

struct Algorithm {
    const char* name;
    size_t out_len;
    const EVP_MD* (*evp)();
    std::string (*kit)(const Bytes&, const std::vector<size_t>&);
    std::string (*kit_restarted)(const Bytes& first, const Bytes& msg);
    std::string (*kit_of_null)(uint32_t len);
    std::string (*kit_carried)(uint32_t bytes_low, uint32_t bytes_high, const Bytes& msg, uint32_t len);
    std::string (*oracle_carried)(uint32_t bytes_low, uint32_t bytes_high, const Bytes& msg, uint32_t len);
    bool (*kit_process_like_update)(const unsigned char* block, uint32_t* first_word);
    uint32_t first_initial_word; // the first chaining word starts sets
};

template <typename K, std::string (*Oracle)(uint32_t, uint32_t, const Bytes&, uint32_t)>
constexpr Algorithm algorithm(const char* name, size_t out_len, const EVP_MD* (*evp)(), uint32_t first_initial_word)
{
    return {name, out_len, evp, K::digest, K::restarted, K::of_null, K::carried, Oracle, K::process_like_update,
            first_initial_word};
}

using Md5Kit = Kit<md5_context, md5_starts, md5_update, md5_finish, md5_process, 16>;
using Sha1Kit = Kit<sha1_context, sha1_starts, sha1_update, sha1_finish, sha1_process, 20>;
using Sha256Kit = Kit<sha256_context, sha256_starts, sha256_update, sha256_finish, sha256_process, 32>;
const Algorithm kMd5 =
    algorithm<Md5Kit, oracle_carried<MD5_CTX, MD5_Init, MD5_Update, MD5_Final, 16>>("MD5", 16, EVP_md5, 0x67452301u);
const Algorithm kSha1 =
    algorithm<Sha1Kit, oracle_carried<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final, 20>>("SHA1", 20, EVP_sha1, 0x67452301u);
const Algorithm kSha256 = algorithm<Sha256Kit, oracle_carried<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final, 32>>(
    "SHA256", 32, EVP_sha256, 0x6a09e667u);
const Algorithm* const kAlgorithms[] = {&kMd5, &kSha1, &kSha256};

std::string oracle_digest(const Algorithm& algo, const Bytes& msg)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(1, EVP_Digest(msg.data(), msg.size(), out, &len, algo.evp(), nullptr));
    EXPECT_EQ(algo.out_len, len);
    return to_hex(out, len);
}

// Shown in test names and failure messages instead of a pointer value.
void PrintTo(const Algorithm* algo, std::ostream* os) { *os << algo->name; }

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string k896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                         "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
const std::string kMillionA(1000000, 'a');

struct PublishedVector {
    const Algorithm* algo;
    const std::string* message;
    const char* digest;
};

// Published with RFC 1321 and FIPS 180-4 (and their example documents).
const std::string kEmpty;
const std::string kAbc = "abc";
const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz";
const std::string kDigits80 = "1234567890123456789012345678901234567890"
                              "1234567890123456789012345678901234567890";
const PublishedVector kPublished[] = {
    {&kMd5, &kEmpty, "d41d8cd98f00b204e9800998ecf8427e"},
    {&kMd5, &kAbc, "900150983cd24fb0d6963f7d28e17f72"},
    {&kMd5, &kAlphabet, "c3fcd3d76192e4007dfb496cca67e13b"},
    {&kMd5, &kDigits80, "57edf4a22be3c955ac49da2e2107b67a"},
    {&kMd5, &k448, "8215ef0796a20bcaaae116d3876c664a"},
    {&kMd5, &k896, "03dd8807a93175fb062dfb55dc7d359c"},
    {&kMd5, &kMillionA, "7707d6ae4e027c70eea2a935c2296f21"},
    {&kSha1, &kEmpty, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {&kSha1, &kAbc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {&kSha1, &k448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {&kSha1, &k896, "a49b2446a02c645bf419f995b67091253a04a259"},
    {&kSha1, &kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {&kSha256, &kEmpty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {&kSha256, &kAbc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {&kSha256, &k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {&kSha256, &k896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {&kSha256, &kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Digest, PublishedVectorsWholeAndByteByByte)
{
    for (const PublishedVector& v : kPublished) {
        SCOPED_TRACE(std::string(v.algo->name) + " of " + std::to_string(v.message->size()) + " bytes");
        Bytes msg = bytes_of(*v.message);
        EXPECT_EQ(v.digest, v.algo->kit(msg, {}));
        // One byte at a time through the buffer; kept short for the million-byte message.
        if (msg.size() <= 1000) {
            EXPECT_EQ(v.digest, v.algo->kit(msg, std::vector<size_t>(msg.size(), 1)));
        } else {
            EXPECT_EQ(v.digest, v.algo->kit(msg, {1, 63, 64, 65, 999, 4096, 7}));
        }
    }
}

class DigestAlgorithm : public ::testing::TestWithParam<const Algorithm*> {};

// Lengths around the point where the bit count no longer fits in the last block
// (55 fits, 56 needs another block) and around whole blocks.
TEST_P(DigestAlgorithm, BlockBoundaryLengthsMatchOracle)
{
    const Algorithm& algo = *GetParam();
    for (size_t len : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u}) {
        SCOPED_TRACE(len);
        Bytes msg(len);
        for (size_t i = 0; i < len; i++)
            msg[i] = static_cast<unsigned char>('a' + i % 26);
        std::string expected = oracle_digest(algo, msg);
        EXPECT_EQ(expected, algo.kit(msg, {}));
        for (size_t piece : {1u, 63u, 64u, 65u})
            EXPECT_EQ(expected, algo.kit(msg, std::vector<size_t>(len, piece))) << "pieces of " << piece;
    }
}

TEST_P(DigestAlgorithm, RandomMessagesWholeAndInRandomPiecesMatchOracle)
{
    const Algorithm& algo = *GetParam();
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<size_t> piece(0, 140);
    for (size_t len = 0; len <= 300; len++) {
        SCOPED_TRACE(len);
        Bytes msg(len);
        for (auto& b : msg)
            b = static_cast<unsigned char>(byte(rng));
        std::vector<size_t> pieces;
        for (size_t total = 0; total < len;) {
            pieces.push_back(piece(rng));
            total += pieces.back();
        }
        std::string expected = oracle_digest(algo, msg);
        EXPECT_EQ(expected, algo.kit(msg, {}));
        EXPECT_EQ(expected, algo.kit(msg, pieces));
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, DigestAlgorithm, ::testing::Values(&kMd5, &kSha1, &kSha256),
                         [](const auto& info) { return std::string(info.param->name); });

// A context can be started again after finish and gives a fresh result.
TEST(Digest, RestartAfterFinishGivesFreshDigest)
{
    const char* const expected[] = {"900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
                                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"};
    Bytes noise = {1, 2, 3};
    noise.resize(100);
    for (size_t i = 0; i < std::size(kAlgorithms); i++)
        EXPECT_EQ(expected[i], kAlgorithms[i]->kit_restarted(noise, bytes_of("abc"))) << kAlgorithms[i]->name;
}

// A null pointer with a length is ignored rather than read.
TEST(Digest, NullDataIsIgnored)
{
    const char* const expected[] = {"d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
                                    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"};
    for (size_t i = 0; i < std::size(kAlgorithms); i++)
        EXPECT_EQ(expected[i], kAlgorithms[i]->kit_of_null(10)) << kAlgorithms[i]->name;
}

// The byte count carries into its high word past 4 GiB, and the bit count's high
// word takes the top bits of both. Hashing that much is too slow for a test, so
// the kit and OpenSSL both start from the same state with the count already near
// the carry (a whole number of blocks, so neither holds buffered bytes).
struct CarryStart {
    uint32_t bytes_low;
    uint32_t bytes_high;
};
const CarryStart kCarryStarts[] = {{0xffffffc0u, 0}, {0xffffff00u, 0x1f}, {0x1fffffc0u, 3}, {0xffffffc0u, 0x1fffffffu}};

TEST(Digest, LengthCarriesPastFourGigabytes)
{
    Bytes msg(200);
    for (size_t i = 0; i < msg.size(); i++)
        msg[i] = static_cast<unsigned char>(i * 7 + 3);
    for (const CarryStart& start : kCarryStarts) {
        for (uint32_t len : {1u, 64u, 200u}) {
            SCOPED_TRACE(testing::Message() << std::hex << start.bytes_high << ":" << start.bytes_low << " + "
                                            << std::dec << len);
            for (const Algorithm* algo : kAlgorithms)
                EXPECT_EQ(algo->oracle_carried(start.bytes_low, start.bytes_high, msg, len),
                          algo->kit_carried(start.bytes_low, start.bytes_high, msg, len))
                    << algo->name;
        }
    }
}

// md5_process and friends compress exactly one block: after starts plus one
// process call, the state matches what update leaves after the same 64 bytes.
TEST(Digest, ProcessCompressesOneBlockLikeUpdate)
{
    unsigned char block[64];
    for (int i = 0; i < 64; i++)
        block[i] = static_cast<unsigned char>(255 - i);

    for (const Algorithm* algo : kAlgorithms) {
        uint32_t first_word = 0;
        EXPECT_TRUE(algo->kit_process_like_update(block, &first_word)) << algo->name;
        EXPECT_NE(algo->first_initial_word, first_word) << algo->name;
    }
}

// A block compression, both the portable one and the one in force (the processor's
// SHA extensions where present), against OpenSSL's own block transform from random
// chaining values over runs of one to nine blocks.
template <size_t Words, typename OracleCtx>
void checkCompressionsAgainstOracle(bool accelerated, void (*portable)(uint32_t*, const unsigned char*, size_t),
    void (*inForce)(uint32_t*, const unsigned char*, size_t), int (*oracleInit)(OracleCtx*),
    void (*oracleTransform)(OracleCtx*, const unsigned char*), uint32_t* (*oracleWords)(OracleCtx&))
{
    struct Compression {
        const char* name;
        void (*compress)(uint32_t*, const unsigned char*, size_t);
    };
    const Compression compressions[] = {
        {"portable", portable},
        {accelerated ? "SHA extensions" : "portable (in force)", inForce},
    };
    std::mt19937 rng(716);
    for (const Compression& c : compressions) {
        SCOPED_TRACE(c.name);
        for (size_t blocks = 1; blocks <= 9; blocks++) {
            SCOPED_TRACE(blocks);
            Bytes data(64 * blocks);
            for (auto& b : data)
                b = static_cast<unsigned char>(rng());
            OracleCtx oracle;
            oracleInit(&oracle);
            uint32_t* oracleState = oracleWords(oracle);
            uint32_t state[Words];
            for (size_t i = 0; i < Words; i++)
                state[i] = oracleState[i] = static_cast<uint32_t>(rng());
            for (size_t i = 0; i < blocks; i++)
                oracleTransform(&oracle, data.data() + 64 * i);
            c.compress(state, data.data(), blocks);
            for (size_t i = 0; i < Words; i++)
                EXPECT_EQ(oracleState[i], state[i]) << "word " << i;
        }
    }
}

TEST(Digest, Sha256CompressionsMatchOracleFromAnyState)
{
    checkCompressionsAgainstOracle<8, SHA256_CTX>(sha256_accelerated(), sha256_compress_portable, sha256_compress,
        SHA256_Init, SHA256_Transform, [](SHA256_CTX& c) -> uint32_t* { return c.h; });
}

TEST(Digest, Sha1CompressionsMatchOracleFromAnyState)
{
    // OpenSSL keeps SHA-1's five chaining values as h0 .. h4, one after the other.
    static_assert(offsetof(SHA_CTX, h4) == offsetof(SHA_CTX, h0) + 4 * sizeof(uint32_t));
    checkCompressionsAgainstOracle<5, SHA_CTX>(sha1_accelerated(), sha1_compress_portable, sha1_compress, SHA1_Init,
        SHA1_Transform, [](SHA_CTX& c) -> uint32_t* { return &c.h0; });
}

} // namespace
