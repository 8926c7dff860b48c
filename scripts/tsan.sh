#!/usr/bin/env bash
# The thread sanitizer over the server, channel, kitchen and watchdog tests and the handheld programs whose threads
# talk to servers (label clientthreads): a build of its own that makes only
# their test programs (and the programs they start, WBX7 among them), then those tests. Every process reports into
# the build's tsan/ folder, so a report of a WBX7 or simulator child counts as much as one of a test program.
# Usage: scripts/tsan.sh [build-dir]   (JOBS=n for the parallelism; the machine's cores by default)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-tsan}
JOBS=${JOBS:-$(nproc)}
AREAS=(server channel kitchen watchdog clientthreads)

# -O1 with line tables: fast enough to compile on CI's cores and to run, and reports that name file and line.
cmake -S . -B "$BUILD" -DT7_TSAN=ON -DT7_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${AREAS[@]/#/tests_}"

REPORTS=$PWD/$BUILD/tsan
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
labels=$(IFS='|'; echo "^(${AREAS[*]})\$")
status=0
TSAN_OPTIONS="log_path=$REPORTS/report second_deadlock_stack=1 suppressions=$PWD/.ci/tsan.supp" \
  ctest --test-dir "$BUILD" -L "$labels" --output-on-failure -j "$JOBS" || status=$?
if compgen -G "$REPORTS/report.*" >/dev/null; then
  echo "thread sanitizer reports:" >&2
  cat "$REPORTS"/report.* >&2
  status=1
fi
exit $status
