#!/usr/bin/env bash
# Runs every fuzz target once over its seed corpus (fuzz/corpus/<target>/), a check of seconds that the targets start,
# read their seeds and find nothing there. Usage: fuzz/smoke.sh [build-dir]  (the clang build with -DT7_FUZZ=ON)
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
passed=0
failed=0
for bin in "$BUILD"/bin/fuzz_*; do
  name=$(basename "$bin")
  [ "$name" = fuzz_seeds ] && continue
  corpus=fuzz/corpus/$name
  if [ ! -d "$corpus" ]; then
    echo "$name: no seed corpus in $corpus"
    failed=$((failed + 1))
    continue
  fi
  # The server's targets keep caches and pooled connections for the whole run: no leak check for them.
  leaks=1
  case $name in fuzz_session|fuzz_pos_*|fuzz_transport|fuzz_ini|fuzz_menu_files) leaks=0 ;; esac
  if ASAN_OPTIONS=detect_leaks=$leaks timeout 300 "$bin" -runs=0 -detect_leaks=$leaks "$corpus" >/tmp/smoke-$name.log 2>&1; then
    passed=$((passed + 1))
  else
    echo "$name failed over its seeds:"
    tail -30 /tmp/smoke-$name.log
    failed=$((failed + 1))
  fi
done
echo "smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
