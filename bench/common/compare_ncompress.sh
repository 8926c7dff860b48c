#!/usr/bin/env bash
# Our Pack/UnPack beside ncompress's compress -b12 (12-bit codes, like ours) and uncompress, on the same 1 MB inputs
# (XML and random bytes), and prints how many times as fast ours is at packing and at unpacking.
#
# usage: bench/common/compare_ncompress.sh [build-dir] [rounds] [other-build-dir]
#
# ncompress's own compress() and decompress() are built into bench_common (bench/third_party/ncompress), so both
# coders run in one process, from memory to memory, with their tables kept from call to call: no start-up, no file
# handling. First the built-in ncompress is checked to write the very bytes the installed `compress -c -b12` writes.
# Then BM_PackVsNcompress and BM_UnPackVsNcompress run both coders in turns on the same input, each timed by its
# thread's processor time, every output checked (each side's unpacking must give the input back); a round gives
# the median of either side, and the figures printed are the medians over the rounds. With another build directory
# (say, of the code before a change), its bench_common runs in turns with this one, round by round, and both are
# printed.
set -euo pipefail

build=${1:-build}
rounds=${2:-5}
other=${3:-}
benches=("$build/bin/bench_common")
[ -n "$other" ] && benches+=("$other/bin/bench_common")
for bench in "${benches[@]}"; do
  [ -x "$bench" ] || { echo "no $bench: build the target bench_common first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${benches[0]}" --write-samples="$work"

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

for ((round = 0; round < rounds; ++round)); do
  for i in "${!benches[@]}"; do
    "${benches[$i]}" --benchmark_filter='VsNcompress' --benchmark_out="$work/result.$i.$round.json" \
      --benchmark_out_format=json >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  done
done

python3 - "$work" "${benches[@]}" <<'PY'
import glob, json, os, statistics, sys

work, benches = sys.argv[1], sys.argv[2:]
for i, bench in enumerate(benches):
    runs = {}
    for path in sorted(glob.glob(os.path.join(work, f"result.{i}.*.json"))):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("error_occurred"):
                sys.exit(f"{bench} {b['name']}: {b.get('error_message')}")
            step = "pack" if b["name"].startswith("BM_Pack") else "unpack"
            runs.setdefault((b["label"], step), []).append(b)
    if len(benches) > 1:
        print(f"\n{bench}")
    # MB/s of the unpacked 1 MB (2^20 bytes), for both steps
    print(f"{'input':8} {'step':8} {'ours MB/s':>10} {'ncompress MB/s':>15} {'ours faster':>12}")
    for (label, step), bs in runs.items():
        med = lambda k: statistics.median(b[k] for b in bs)
        print(f"{label:8} {step:8} {1000 / med('ours_ms'):10.1f} {1000 / med('ncompress_ms'):15.1f} "
              f"{med('faster'):11.2f}x")
PY
