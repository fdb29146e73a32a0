// Throughput of the kit's MD5, SHA-1 and SHA-256 beside OpenSSL's on small and large messages.
#include "base/md5.h"
#include "base/sha1.h"
#include "base/sha256.h"

#include <openssl/evp.h>

#include "bench/bench_pairs.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> make_message(size_t len)
{
    std::vector<unsigned char> msg(len);
    for (size_t i = 0; i < len; i++)
        msg[i] = static_cast<unsigned char>(i * 131 + 7);
    return msg;
}

template <typename Ctx, void (*Starts)(Ctx*), void (*Update)(Ctx*, const unsigned char*, uint32_t),
          void (*Finish)(Ctx*, unsigned char*)>
void kit_digest(benchmark::State& state)
{
    std::vector<unsigned char> msg = make_message(static_cast<size_t>(state.range(0)));
    unsigned char out[32];
    for (auto _ : state) {
        Ctx ctx;
        Starts(&ctx);
        Update(&ctx, msg.data(), static_cast<uint32_t>(msg.size()));
        Finish(&ctx, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The algorithm is fetched once, outside the loop, so the figures show the hashing
// rather than OpenSSL's provider look-up on every call.
template <const char* Name>
void openssl_digest(benchmark::State& state)
{
    std::vector<unsigned char> msg = make_message(static_cast<size_t>(state.range(0)));
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_MD* md = EVP_MD_fetch(nullptr, Name, nullptr);
    if (md == nullptr) {
        state.SkipWithError("EVP_MD_fetch failed");
        return;
    }
    for (auto _ : state) {
        if (EVP_Digest(msg.data(), msg.size(), out, &len, md, nullptr) != 1) {
            state.SkipWithError("EVP_Digest failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_free(md);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

constexpr char kMd5Name[] = "MD5";
constexpr char kSha1Name[] = "SHA1";
constexpr char kSha256Name[] = "SHA256";

} // namespace

// Each kit/OpenSSL pair sits next to the other, on 64 B and 64 KB messages.
BENCHMARK(kit_digest<md5_context, md5_starts, md5_update, md5_finish>)->Name("MD5/kit")->Arg(64)->Arg(64 << 10);
BENCHMARK(openssl_digest<kMd5Name>)->Name("MD5/openssl")->Arg(64)->Arg(64 << 10);
BENCHMARK(kit_digest<sha1_context, sha1_starts, sha1_update, sha1_finish>)->Name("SHA1/kit")->Arg(64)->Arg(64 << 10);
BENCHMARK(openssl_digest<kSha1Name>)->Name("SHA1/openssl")->Arg(64)->Arg(64 << 10);
BENCHMARK(kit_digest<sha256_context, sha256_starts, sha256_update, sha256_finish>)
    ->Name("SHA256/kit")
    ->Arg(64)
    ->Arg(64 << 10);
BENCHMARK(openssl_digest<kSha256Name>)->Name("SHA256/openssl")->Arg(64)->Arg(64 << 10);

// The kit's time per message over OpenSSL's (which uses the CPU's SHA instructions
// where it has them): at most 3 x.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::vector<BenchPairReporter::Pair> pairs;
    for (const char* algorithm : {"MD5", "SHA1", "SHA256"}) {
        for (const char* size : {"64", "65536"}) {
            const std::string a = algorithm;
            pairs.push_back({a + "/kit/" + size, a + "/openssl/" + size,
                a + " of " + size + " bytes, kit over OpenSSL (time)", 3.0});
        }
    }
    BenchPairReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
