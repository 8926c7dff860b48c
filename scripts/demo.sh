#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole system on one machine: the POS simulator with the demo
# restaurant, the order server WBX7 and a handheld client. Ctrl-C stops everything.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
exec "$BUILD/bin/t7demo" "$@"
