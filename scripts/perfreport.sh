#!/usr/bin/env bash
# Runs every benchmark program (build/bin/bench_* and build/bin/*_bench) and prints one table of the ratios they
# measured side by side in this run: each of ours beside its peer or floor on the same input, the two timed in turns
# and their outputs checked by the benchmark itself. Every program's JSON and output stay in out/perf/.
#
# usage: bash scripts/perfreport.sh [--long]
#   --long   longer runs (2 s per benchmark, 5 repetitions, about a quarter of an hour) for steadier figures; the
#            default takes about a minute
# Environment: BUILD (build folder, default build), T7_NO_BUILD=1 (use what is built).
set -euo pipefail
cd "$(dirname "$0")/.."

MIN_TIME=0.2
REPETITIONS=1
REPEAT=()  # a program's own repetitions stand unless --long asks for more
case "${1:-}" in
  "") ;;
  --long) MIN_TIME=2 REPETITIONS=5 REPEAT=(--benchmark_repetitions=5) ;;
  *) echo "usage: bash scripts/perfreport.sh [--long]" >&2; exit 2 ;;
esac

BUILD=${BUILD:-build}
if [ -z "${T7_NO_BUILD:-}" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"
fi
BIN=$BUILD/bin
OUT=out/perf
rm -rf "$OUT"
mkdir -p "$OUT"

programs=$(cd "$BIN" && ls | grep -E '^bench_|_bench$' | sort)
[ -n "$programs" ] || { echo "no benchmark programs in $BIN: build them first" >&2; exit 1; }
for program in $programs; do
  echo "running $program" >&2
  if ! "$BIN/$program" --benchmark_min_time="$MIN_TIME" "${REPEAT[@]}" \
      --benchmark_out="$OUT/$program.json" --benchmark_out_format=json > "$OUT/$program.log" 2>&1; then
    echo "$program failed; its output: $OUT/$program.log" >&2
  fi
done

# The LZW rows come from bench_common, which runs our coder and ncompress's own, built in; this checks that the
# built-in ncompress writes what the installed compress -b12 writes (no timing rounds).
bash bench/common/compare_ncompress.sh "$BUILD" 0 > "$OUT/compare_ncompress.txt" 2>&1 ||
  echo "compare_ncompress.sh failed (is the built-in ncompress the installed one?): $OUT/compare_ncompress.txt" >&2

python3 - "$OUT" "$MIN_TIME" "$REPETITIONS" <<'PY'
import json, os, statistics, sys, time

out, min_time, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def runs(program, name):
    """The benchmark's runs: its median aggregate when it repeated, else its iterations' entries."""
    path = os.path.join(out, program + ".json")
    if not os.path.exists(path):
        return []
    try:
        benchmarks = json.load(open(path)).get("benchmarks", [])
    except ValueError:
        return []
    # A benchmark's own minimum time shows in its name ("BM_Pack/0/min_time:2.000").
    base = lambda b: "/".join(p for p in b.get("run_name", "").split("/") if not p.startswith("min_time:"))
    mine = [b for b in benchmarks if base(b) == name]
    medians = [b for b in mine if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"]
    return medians or [b for b in mine if b.get("run_type") == "iteration"]


def counter(bs, key):
    values = [b[key] for b in bs if key in b]
    return statistics.median(values) if values else None


def seconds(bs):
    values = [b["real_time"] * UNIT[b.get("time_unit", "ns")] for b in bs if "real_time" in b]
    return statistics.median(values) if values else None


rows = []  # what, ours, beside, ratio text, goal


def row(what, program, name, ours, beside, ratio, goal="", form="{:.2f}"):
    bs = runs(program, name)
    error = next((b.get("error_message", "error") for b in bs if b.get("error_occurred")), None)
    if not bs or error:
        rows.append((what, "not measured", f"{program} {name}: {error or 'no run'}", "", goal))
        return
    try:
        values = ours(bs), beside(bs), ratio(bs)
    except (TypeError, ZeroDivisionError):
        values = (None,)
    if None in values:
        rows.append((what, "not measured", f"{program} {name}: a counter is missing", "", goal))
        return
    failed = counter(bs, "failed")
    text = form.format(values[2]) + (f" ({failed:.0f} failed)" if failed else "")
    rows.append((what, values[0], values[1], text, goal))


def ms(key):
    return lambda bs: f"{counter(bs, key):.2f} ms" if counter(bs, key) is not None else None


def us(key):
    return lambda bs: f"{counter(bs, key):.1f} µs" if counter(bs, key) is not None else None


def key(name):
    return lambda bs: counter(bs, name)


def inverse(name):
    return lambda bs: 1 / counter(bs, name) if counter(bs, name) else None


for step, bench in (("packing", "BM_PackVsNcompress"), ("unpacking", "BM_UnPackVsNcompress")):
    for arg, label in ((0, "1 MB XML"), (1, "1 MB random bytes")):
        row(f"LZW {step}, {label}, beside ncompress (compress -b12)", "bench_common", f"{bench}/{arg}",
            ms("ours_ms"), lambda bs: f"ncompress {counter(bs, 'ncompress_ms'):.2f} ms", inverse("faster"), "≤ 0.67")

for thread, name in (("the main thread", "Main"), ("a session thread", "SessionThread")):
    row(f"small POS request through the transport, from {thread}, beside a raw loopback ping-pong",
        "bench_transport_small", f"BM_SmallRequestBesideRawPingPong_{name}/manual_time",
        us("transport_us"), lambda bs: f"raw {counter(bs, 'raw_us'):.1f} µs", key("ratio"), "≤ 2")

for handhelds in (1, 16, 64, 200):
    who = "1 handheld" if handhelds == 1 else f"{handhelds} handhelds at once"
    row(f"handheld request through WBX7 beside a raw server, {who}", "bench_server_echo",
        f"BM_EchoBesideRawServer/{handhelds}/manual_time",
        lambda bs: f"{counter(bs, 'wbx7_round_trips_per_s'):.0f} /s",
        lambda bs: f"raw {counter(bs, 'raw_round_trips_per_s'):.0f} /s", key("ratio"), "≤ 2")

for handhelds in (1, 50):
    who = "1 handheld" if handhelds == 1 else f"{handhelds} handhelds at once"
    row(f"SYNC of 3 tables: the server's own share beside the POS simulator's, {who}",
        "bench_sync", f"BM_SyncRoundTrips/{handhelds}/manual_time",
        ms("server_ms_per_sync"), lambda bs: f"simulator {counter(bs, 'sim_ms_per_sync'):.2f} ms",
        key("server_over_sim"), "≤ 1")

row("reference refresh of the large restaurant: the lock's share of the whole refresh", "refdata_bench",
    "BM_FullRefresh", us("lock_held_us"), lambda bs: f"refresh {seconds(bs) * 1e3:.1f} ms",
    lambda bs: counter(bs, "lock_held_us") * 1e-6 / seconds(bs) if seconds(bs) else None, form="{:.2%}")

row("handheld menu load (10,000 dishes) beside reading its files field by field", "client_models_bench",
    "BM_LoadBesideFieldFloor/manual_time", ms("load_ms"), lambda bs: f"read {counter(bs, 'floor_ms'):.2f} ms",
    key("ratio"))

row("order screen full repaint (480 x 640) beside composing one frame of the device screen",
    "client_controls2_bench", "BM_RepaintBesideFrame/manual_time", ms("repaint_ms"),
    lambda bs: f"frame {counter(bs, 'frame_ms'):.2f} ms", key("ratio"))

print(f"Measured {time.strftime('%Y-%m-%d %H:%M')} on {os.cpu_count()} processors, load average "
      f"{os.getloadavg()[0]:.1f}; at least {min_time} s per benchmark"
      + (f", median of {repetitions} repetitions" if repetitions > 1 else "") + ".")
print()
print("| measured | ours | beside | ratio | goal |")
print("|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
PY
