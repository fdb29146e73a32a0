// H.264 RTP depacketising throughput beside a raw copy of the same payload bytes.
#include "media/rtp/h264_rtp_rx.h"

#include "bench/bench_pairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Packet = std::vector<uint8_t>;

Packet rtp_header(uint16_t seq, bool marker, uint32_t ts)
{
    return {0x80, uint8_t((marker ? 0x80 : 0) | 96), uint8_t(seq >> 8), uint8_t(seq), uint8_t(ts >> 24),
            uint8_t(ts >> 16), uint8_t(ts >> 8), uint8_t(ts), 0x12, 0x34, 0x56, 0x78};
}

// frames access units of unit_bytes each: a STAP-A with SPS and PPS, then the slice
// in FU-A fragments of at most 1400 bytes, as a camera sends them.
std::vector<Packet> make_stream(int frames, size_t unit_bytes, size_t* payload_bytes)
{
    std::vector<Packet> packets;
    uint16_t seq = 1;
    *payload_bytes = 0;
    for (int f = 0; f < frames; f++) {
        uint32_t ts = uint32_t(f) * 3600;
        Packet stap = rtp_header(seq++, false, ts);
        const uint8_t body[] = {0x18, 0, 4, 0x67, 0x42, 0x00, 0x1E, 0, 3, 0x68, 0xCE, 0x38};
        stap.insert(stap.end(), body, body + sizeof(body));
        packets.push_back(stap);

        for (size_t offset = 0; offset < unit_bytes; offset += 1400) {
            size_t chunk = unit_bytes - offset < 1400 ? unit_bytes - offset : 1400;
            bool start = offset == 0;
            bool end = offset + chunk >= unit_bytes;
            Packet p = rtp_header(seq++, end, ts);
            p.push_back(0x7C);
            p.push_back(uint8_t((start ? 0x80 : 0) | (end ? 0x40 : 0) | 5));
            for (size_t i = 0; i < chunk; i++)
                p.push_back(uint8_t((offset + i) * 31 + 1));
            packets.push_back(p);
        }
    }
    for (const Packet& p : packets)
        *payload_bytes += p.size() - 12;
    return packets;
}

// Payload bytes taken in per iteration, for the MB/s line of the reporter below.
void report_rate(benchmark::State& state, size_t payload_bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload_bytes));
    state.counters["payload_bytes"] = double(payload_bytes);
}

// The console table, then one line per run with its throughput in MB/s (10^6 bytes),
// and the depacketiser's time over the raw copy's (goal: at most 2 x).
class RateReporter : public BenchPairReporter {
public:
    RateReporter()
        : BenchPairReporter({{"h264_depacketise/20480", "raw_copy/20480", "H.264 depacketise, 20 KB units, over a raw copy", 2.0},
              {"h264_depacketise/204800", "raw_copy/204800", "H.264 depacketise, 200 KB units, over a raw copy", 2.0}})
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        BenchPairReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto bytes = run.counters.find("payload_bytes");
            double seconds = run.GetAdjustedRealTime() / 1e9;  // per iteration, in ns by default
            if (bytes != run.counters.end() && seconds > 0)
                printf("%-28s %10.1f MB/s\n", run.benchmark_name().c_str(), bytes->second.value / seconds / 1e6);
        }
    }
};

int count_unit(uint8_t* data, int len, uint32_t, uint32_t, void* user)
{
    *static_cast<int64_t*>(user) += len;
    return 0;
}

void h264_depacketise(benchmark::State& state)
{
    size_t payload_bytes = 0;
    std::vector<Packet> packets = make_stream(30, size_t(state.range(0)), &payload_bytes);
    int64_t delivered = 0;
    h264_rtp_rx_info rx;
    if (h264_rxi_init(&rx, count_unit, &delivered) != 0) {
        state.SkipWithError("no memory for the receiver");
        return;
    }
    for (auto _ : state) {
        for (Packet& p : packets)
            h264_rtp_rx(&rx, p.data(), int(p.size()));
        benchmark::DoNotOptimize(delivered);
    }
    h264_rxi_deinit(&rx);
    report_rate(state, payload_bytes);
}

// The floor: copying the same payload bytes into one 2 MiB area, unit by unit.
void raw_copy(benchmark::State& state)
{
    size_t payload_bytes = 0;
    std::vector<Packet> packets = make_stream(30, size_t(state.range(0)), &payload_bytes);
    std::vector<uint8_t> area(H26X_RTP_BLOCK_SIZE);
    for (auto _ : state) {
        size_t used = 0;
        for (const Packet& p : packets) {
            memcpy(area.data() + used, p.data() + 12, p.size() - 12);
            used += p.size() - 12;
            if (p[1] & 0x80)
                used = 0;
        }
        benchmark::DoNotOptimize(area.data());
        benchmark::ClobberMemory();
    }
    report_rate(state, payload_bytes);
}

} // namespace

BENCHMARK(h264_depacketise)->Arg(20 * 1024)->Arg(200 * 1024);
BENCHMARK(raw_copy)->Arg(20 * 1024)->Arg(200 * 1024);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
