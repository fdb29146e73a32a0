// Shared by the benchmarks: running a reference program such as ffmpeg.
#pragma once

#include <string>
#include <vector>

// Runs a program with arguments (no shell; a bare name is looked up in PATH)
// and waits; its exit status, -1 when it could not run.
int bench_run(const std::vector<std::string>& args);
