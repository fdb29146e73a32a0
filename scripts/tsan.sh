#!/usr/bin/env bash
# Builds the test suite under ThreadSanitizer (build-tsan/) and runs it, or the
# tests whose labels match the first argument (e.g. kit-base). Run by hand when
# threads change; CI does not run it (TSan builds and runs several times slower).
#   bash scripts/tsan.sh            # every test
#   bash scripts/tsan.sh kit-base   # one layer
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
label=${1:-}

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=thread \
  -DVX_BUILD_TESTS=ON -DVX_BUILD_BENCH=OFF -DVX_BUILD_FUZZ=OFF
cmake --build build-tsan -j "$jobs"

# FFmpeg, Qt and GLib run threads of their own that TSan cannot see into; the
# suppressions name only those libraries, never the project's code.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
export CTEST_OUTPUT_ON_FAILURE=1
if [ -n "$label" ]; then
  ctest --test-dir build-tsan -L "$label" -j "$jobs" --timeout 900
else
  ctest --test-dir build-tsan -j "$jobs" --timeout 900
fi
