#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the full suite, then the kit tests again under AddressSanitizer and UBSan,
# then each fuzz target for a short bounded run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== build and test (build/)"
cmake -S . -B build -G Ninja -DVX_BUILD_FUZZ=OFF
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --timeout 300

echo "== kit tests under ASan and UBSan (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=address,undefined \
  -DVX_BUILD_BENCH=OFF -DVX_BUILD_FUZZ=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L kit -j "$jobs" --timeout 600

if [ -x scripts/fuzz.sh ]; then
  echo "== short fuzz runs"
  bash scripts/fuzz.sh 20
fi
