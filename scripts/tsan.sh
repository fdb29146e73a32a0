#!/usr/bin/env bash
# Builds the test suite under ThreadSanitizer (build-tsan/) and runs it, or the
# tests whose labels match the first argument (e.g. kit-base). Run by hand when
# threads change: a change of threads lands only once this runs to its end with no
# report in our code. CI does not run it (TSan builds and runs several times slower).
#   bash scripts/tsan.sh            # every test
#   bash scripts/tsan.sh kit-base   # one layer
# VX_BUILD_JOBS bounds the build's jobs and VX_TEST_JOBS the tests run at once (both
# default to the core count; on a shared machine give each about half of it).
# Every process writes its reports to build-tsan/tsan-logs/tsan.<pid>; at the end
# scripts/tsan_count.py groups them by their top project frames and prints the
# number of distinct reports. The status is ctest's (a test with a report fails).
set -euo pipefail
cd "$(dirname "$0")/.."

build_jobs=${VX_BUILD_JOBS:-$(nproc)}
test_jobs=${VX_TEST_JOBS:-$build_jobs}
label=${1:-}

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=thread \
  -DVX_BUILD_TESTS=ON -DVX_BUILD_BENCH=OFF -DVX_BUILD_FUZZ=OFF
cmake --build build-tsan -j "$build_jobs"
# No processor-specific variants in a sanitizer build (VX_MULTIVERSION): an ifunc
# resolver of ours would run before TSan's runtime is up and crash the process at load.
while IFS= read -r exe; do
  if readelf -Ws "$exe" 2>/dev/null | awk '$4 == "IFUNC"' | grep -q .; then
    echo "tsan.sh: $exe has ifunc symbols (target_clones not kept out of sanitizer builds)" >&2
    exit 1
  fi
done < <(find build-tsan/tests build-tsan/tools -maxdepth 2 -type f -executable)

logs=$PWD/build-tsan/tsan-logs
rm -rf "$logs"
mkdir -p "$logs"

# Each test runs to its end so that every report of the run is seen: a stop at
# the first report hides the rest, and a child forked by a test (the peers, the
# application started as a process) must not die at the fork. The suppressions
# name only code of libraries that are not instrumented, never the project's.
export TSAN_OPTIONS="halt_on_error=0 die_after_fork=0 report_signal_unsafe=0 second_deadlock_stack=1 \
log_path=$logs/tsan suppressions=$PWD/scripts/tsan.supp"
export CTEST_OUTPUT_ON_FAILURE=1
# Long tests first, as in scripts/test.sh.
mkdir -p build-tsan/Testing/Temporary
[ -f build-tsan/Testing/Temporary/CTestCostData.txt ] ||
  cp tests/ctest_costs.txt build-tsan/Testing/Temporary/CTestCostData.txt
status=0
if [ -n "$label" ]; then
  ctest --test-dir build-tsan -L "$label" -j "$test_jobs" --timeout 900 || status=$?
else
  ctest --test-dir build-tsan -j "$test_jobs" --timeout 900 || status=$?
fi
/usr/bin/python3 scripts/tsan_count.py "$logs"
exit "$status"
