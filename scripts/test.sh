#!/usr/bin/env bash
# Sets up the machine, builds the programs and tests with the address and undefined-behaviour sanitizers and runs
# every test under them. Usage: scripts/test.sh [build-dir]   (default build-test; the demo and the benchmarks' figures
# use the optimised build in build/). JOBS limits the parallel compilers and tests (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${1:-build-test}
JOBS=${JOBS:-$(nproc)}
# Line tables are all the sanitizers need for their reports, and build in much less time than full debug data. The
# benchmarks are built too: each runs once, briefly, as a test of its own (label bench), so that none can rot unseen.
cmake -S . -B "$BUILD" -DT7_SANITIZE=ON -DT7_BENCH=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$BUILD" -j "$JOBS"
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
