#!/usr/bin/env bash
# Packs and unpacks the same 1 MB inputs with our Pack/UnPack (bench_common) and with ncompress's compress and
# uncompress, and prints the speeds side by side in MB/s (1 MB = 2^20 bytes, counted on the unpacked input).
#
# usage: bench/common/compare_ncompress.sh [build-dir] [runs]
# ncompress is timed per process (least CPU time of `runs`), once on the 1 MB file as it stands and once on the
# same file 16 times over in one process ("x16"), where its start-up weighs little: the fairest figure for the
# tool. -b12 limits compress to 12-bit codes like ours. Needs python3 for the child's CPU time.
set -euo pipefail

build=${1:-build}
runs=${2:-15}
bench="$build/bin/bench_common"
[ -x "$bench" ] || { echo "no $bench: build the target bench_common first" >&2; exit 1; }
command -v compress >/dev/null || { echo "compress not found (Debian package ncompress)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-samples="$work"
# least CPU time (user + system, in nanoseconds) of a command run `runs` times, stdout to /dev/null; CPU time
# rather than wall time, so that other work on the machine does not count (Google Benchmark rates use CPU time too)
best_ns() {
  python3 - "$runs" "$@" <<'PY'
import os, subprocess, sys
runs, cmd = int(sys.argv[1]), sys.argv[2:]
best = None
for _ in range(runs):
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(cmd, stdout=null)
        _, _, usage = os.wait4(child.pid, 0)
    t = usage.ru_utime + usage.ru_stime
    best = t if best is None or t < best else best
print(int(best * 1e9))
PY
}

mbps() {  # bytes, nanoseconds
  awk -v b="$1" -v ns="$2" 'BEGIN { if (ns <= 0) print "-"; else printf "%.1f", b / 1048576 / (ns / 1e9) }'
}

# ours: the best of `runs` repetitions, as ncompress gets the best of `runs` processes
ours=$("$bench" --benchmark_filter='BM_(Pack|UnPack)/' --benchmark_format=csv --benchmark_repetitions="$runs" \
  2>/dev/null | grep -v -E '_(mean|median|stddev|cv)"' || true)
ours_speed() {  # BM_Pack|BM_UnPack, 0 xml | 1 random
  echo "$ours" | awk -F, -v n="\"$1/$2\"" '$1 == n && $6 / 1048576 > best { best = $6 / 1048576 }
    END { printf "%.1f", best }'
}

printf '%-8s %-28s %12s %12s\n' input coder "pack MB/s" "unpack MB/s"
for which in 0 1; do
  name=$([ "$which" = 0 ] && echo xml || echo random)
  file="$work/$name.bin"
  size=$(stat -c %s "$file")
  printf '%-8s %-28s %12s %12s\n' "$name" "Pack / UnPack (ours)" "$(ours_speed BM_Pack $which)" \
    "$(ours_speed BM_UnPack $which)"
  for i in $(seq 16); do cat "$file"; done > "$work/$name.x16.bin"
  for bits in 12 16; do
    compress -c -b$bits < "$file" > "$work/$name.$bits.Z" || true
    compress -c -b$bits < "$work/$name.x16.bin" > "$work/$name.x16.$bits.Z" || true
    c=$(best_ns compress -c -b$bits "$file")
    u=$(best_ns uncompress -c "$work/$name.$bits.Z")
    c16=$(best_ns compress -c -b$bits "$work/$name.x16.bin")
    u16=$(best_ns uncompress -c "$work/$name.x16.$bits.Z")
    printf '%-8s %-28s %12s %12s\n' "$name" "compress -b$bits" "$(mbps "$size" "$c")" "$(mbps "$size" "$u")"
    printf '%-8s %-28s %12s %12s\n' "$name" "compress -b$bits, x16" "$(mbps $((size * 16)) "$c16")" \
      "$(mbps $((size * 16)) "$u16")"
  done
done
