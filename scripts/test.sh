#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the application, tools and benchmarks with the release flags (build/), every test
# under AddressSanitizer and UBSan (build-asan/), then each fuzz target for a short
# bounded run (build-fuzz/). The suite runs once, in the sanitizer build, which checks
# more than a plain run would; building it twice would double the time on small
# CI machines.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== include rules of the ONVIF layer"
python3 scripts/check_onvif_includes.py

jobs=$(nproc)
# Most tests spend their time waiting on peers, sockets and timers, not on a core, so
# the suite runs more tests at once than there are cores; on a 2-core machine one test
# per core would take about three quarters of an hour.
test_jobs=${VX_TEST_JOBS:-$(( jobs < 8 ? 8 : jobs ))}
export CTEST_OUTPUT_ON_FAILURE=1

echo "== build (build/)"
cmake -S . -B build -G Ninja -DVX_BUILD_TESTS=OFF -DVX_BUILD_FUZZ=OFF
cmake --build build -j "$jobs"

echo "== every test under ASan and UBSan (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=address,undefined \
  -DVX_BUILD_TESTS=ON -DVX_BUILD_BENCH=OFF -DVX_BUILD_FUZZ=OFF
cmake --build build-asan -j "$jobs"
# CTest starts the tests it knows to be long first; a new build directory learns
# their times from the list kept with the tests, so no long test starts last.
mkdir -p build-asan/Testing/Temporary
[ -f build-asan/Testing/Temporary/CTestCostData.txt ] ||
  cp tests/ctest_costs.txt build-asan/Testing/Temporary/CTestCostData.txt
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$test_jobs" --timeout 600

if [ -x scripts/fuzz.sh ]; then
  echo "== short fuzz runs"
  bash scripts/fuzz.sh 20
fi
