#!/usr/bin/env bash
# Our Pack/UnPack beside ncompress's compress -b12 (12-bit codes, like ours) and uncompress, on the same 1 MB inputs
# (XML and random bytes), and prints how many times as fast ours is at packing and at unpacking.
#
# usage: bench/common/compare_ncompress.sh [build-dir] [runs]
#
# Both coders run the same way: as a process over a file, output to /dev/null, timed by the child's CPU time (user +
# system, so other work on the machine does not count). Start-up is left out of both: each is timed on the input
# once and on the input 17 times over, and the difference is the time of 16 MB in steady state. Every run is the
# best of `runs`, and the runs of the two coders alternate, so a busy moment of the machine falls on both alike.
# Before timing, each coder's round trip must give the input back.
set -euo pipefail

build=${1:-build}
runs=${2:-9}
bench="$build/bin/bench_common"
[ -x "$bench" ] || { echo "no $bench: build the target bench_common first" >&2; exit 1; }
command -v compress >/dev/null || { echo "compress not found (Debian package ncompress)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-samples="$work"

python3 - "$bench" "$work" "$runs" <<'PY'
import os, subprocess, sys

bench, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
REPEAT = 17

# compress exits with 2 when its output is not smaller than its input (random bytes); it has still written it.
def succeeded(cmd, status):
    return status == 0 or (cmd[0] == "compress" and status == 2)

def cpu_ns(cmd, stdin_path):
    """CPU time of one run of cmd with stdin from a file and stdout to /dev/null."""
    with open(stdin_path, "rb") as src, open(os.devnull, "wb") as null:
        child = subprocess.Popen(cmd, stdin=src, stdout=null)
        _, status, usage = os.wait4(child.pid, 0)
    if not succeeded(cmd, os.waitstatus_to_exitcode(status)):
        sys.exit(f"{' '.join(cmd)} failed")
    return int((usage.ru_utime + usage.ru_stime) * 1e9)

def output_of(cmd, stdin_path):
    with open(stdin_path, "rb") as src:
        run = subprocess.run(cmd, stdin=src, stdout=subprocess.PIPE)
    if not succeeded(cmd, run.returncode):
        sys.exit(f"{' '.join(cmd)} failed")
    return run.stdout

coders = {
    "ours": {"pack": [bench, "--pack"], "unpack": [bench, "--unpack"]},
    "ncompress": {"pack": ["compress", "-c", "-b12"], "unpack": ["uncompress", "-c"]},
}

print(f"{'input':8} {'step':8} {'ours MB/s':>10} {'ncompress MB/s':>15} {'ours faster':>12}")
for name in ("xml", "random"):
    plain = os.path.join(work, name + ".bin")
    with open(plain, "rb") as f:
        data = f.read()
    mb = len(data) * (REPEAT - 1) / 1048576
    files = {}  # (coder, step, repeat) -> the file fed to that step
    for repeat in (1, REPEAT):
        whole = os.path.join(work, f"{name}.x{repeat}")
        with open(whole, "wb") as f:
            f.write(data * repeat)
        for coder, cmds in coders.items():
            packed = whole + "." + coder
            with open(packed, "wb") as f:
                f.write(output_of(cmds["pack"], whole))
            if output_of(cmds["unpack"], packed) != data * repeat:
                sys.exit(f"{coder}: unpacking {name} x{repeat} does not give the input back")
            files[(coder, "pack", repeat)] = whole
            files[(coder, "unpack", repeat)] = packed

    for step in ("pack", "unpack"):
        best = {}
        for _ in range(runs):
            for coder, cmds in coders.items():
                for repeat in (1, REPEAT):
                    t = cpu_ns(cmds[step], files[(coder, step, repeat)])
                    key = (coder, repeat)
                    best[key] = min(best.get(key, t), t)
        speed = {}
        for coder in coders:
            steady = best[(coder, REPEAT)] - best[(coder, 1)]
            speed[coder] = mb / (steady / 1e9) if steady > 0 else float("inf")
        print(f"{name:8} {step:8} {speed['ours']:10.1f} {speed['ncompress']:15.1f} "
              f"{speed['ours'] / speed['ncompress']:11.2f}x")
PY
