#!/usr/bin/env bash
# Our Pack/UnPack beside ncompress's compress -b12 (12-bit codes, like ours) and uncompress, on the same 1 MB inputs
# (XML and random bytes), and prints how many times as fast ours is at packing and at unpacking.
#
# usage: bench/common/compare_ncompress.sh [build-dir] [repetitions]
#
# ncompress's own compress() and decompress() are built into bench_common (bench/third_party/ncompress), so both
# coders run in one process, from memory to memory, with their tables kept from call to call: no start-up, no file
# handling. First the built-in ncompress is checked to write the very bytes the installed `compress -c -b12` writes.
# Then BM_PackVsNcompress and BM_UnPackVsNcompress run both coders in turns on the same input, each timed by its
# thread's processor time, every output checked (each side's unpacking must give the input back); each repetition
# gives the median of either side, and the figure printed is the median over the repetitions.
set -euo pipefail

build=${1:-build}
reps=${2:-5}
bench="$build/bin/bench_common"
[ -x "$bench" ] || { echo "no $bench: build the target bench_common first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-samples="$work"

if command -v compress >/dev/null; then
  for name in xml random; do
    compress -c -b12 <"$work/$name.bin" >"$work/$name.installed.Z" || [ $? -eq 2 ]  # 2: output not smaller
    cmp -s "$work/$name.Z" "$work/$name.installed.Z" ||
      { echo "the built-in ncompress packs $name unlike the installed compress -b12" >&2; exit 1; }
  done
  echo "built-in ncompress writes the same bytes as the installed compress -b12"
else
  echo "compress not found (Debian package ncompress): the built-in copy is not checked against it" >&2
fi

"$bench" --benchmark_filter='VsNcompress' --benchmark_repetitions="$reps" \
  --benchmark_out="$work/result.json" --benchmark_out_format=json >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }

python3 - "$work/result.json" <<'PY'
import json, statistics, sys

runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    if b.get("error_occurred"):
        sys.exit(f"{b['name']}: {b.get('error_message')}")
    step = "pack" if b["name"].startswith("BM_Pack") else "unpack"
    runs.setdefault((b["label"], step), []).append(b)

print(f"{'input':8} {'step':8} {'ours ms':>8} {'ncompress ms':>13} {'ours faster':>12}")
for (label, step), bs in runs.items():
    med = lambda k: statistics.median(b[k] for b in bs)
    print(f"{label:8} {step:8} {med('ours_ms'):8.2f} {med('ncompress_ms'):13.2f} {med('faster'):11.2f}x")
PY
