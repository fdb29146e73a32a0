// The Google Benchmark executables' pairs: the console table as usual, then for
// each pair of ours beside a reference the ratio of their times per iteration
// (the fastest run of each: other load on the machine only slows a run down),
// printed beside its goal and the load as every benchmark prints it.
#pragma once

#include "bench/bench_process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class BenchPairReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string ours;      // full benchmark names, e.g. "MD5/kit/64"
        std::string reference; // e.g. "MD5/openssl/64"
        std::string what;      // the result line's text
        double goal;           // ours' time over the reference's, at most
    };
    explicit BenchPairReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double t = run.GetAdjustedCPUTime();
            auto it = best_.find(run.benchmark_name());
            // Repetitions carry a suffix-free name; the fastest one counts.
            if (it == best_.end())
                best_[run.benchmark_name()] = t;
            else
                it->second = std::min(it->second, t);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Pair& p : pairs_) {
            const auto a = best_.find(p.ours);
            const auto b = best_.find(p.reference);
            const bool both = a != best_.end() && b != best_.end() && b->second > 0;
            bench_print_ratio(p.what, both ? a->second / b->second : -1, p.goal);
        }
    }

private:
    std::vector<Pair> pairs_;
    std::map<std::string, double> best_;
};
