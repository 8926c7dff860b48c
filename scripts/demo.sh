#!/usr/bin/env bash
# The whole system on this machine, as a restaurant runs it: the POS simulator with the demo restaurant, the card
# server simulator, the watchdog Sentiro7 keeping the order server WBX7 running from its own program folder, and the
# handheld FerranoQL7 in its device window on a display. Without a display (or with --once) a two-waiter shift is
# played headless through the handheld's screens (waitershift), a second order server in export mode copies every
# bill to the kitchen display simulator, and what happened is printed. The servers run until Ctrl-C; --once stops
# them after the shift.
#
# usage: bash scripts/demo.sh [--once] [--kitchen] [--screen 240x320|480x640]
#   --once      play the shift headless, print what happened and stop
#   --kitchen   WBX7 exports the bills to its Bills folder and the kitchen display (kds) instead of the POS server
#   --screen    the handheld's screen (default 480x640)
# Environment: BUILD (build folder, default build), T7_NO_BUILD=1 (use what is built), JOBS (parallel compilers,
# default: the number of cores), POS_PORT (2233), WBX_PORT (6610), KITCHEN_WBX_PORT (6612), CARD_PORT (6620),
# KDS_PORT (11900).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

ONCE=0
KITCHEN=0
SCREEN=${SCREEN:-480x640}
while [ $# -gt 0 ]; do
  case "$1" in
    --once) ONCE=1 ;;
    --kitchen) KITCHEN=1 ;;
    --screen) SCREEN=${2:?--screen needs 240x320 or 480x640}; shift ;;
    *) echo "usage: bash scripts/demo.sh [--once] [--kitchen] [--screen 240x320|480x640]" >&2; exit 2 ;;
  esac
  shift
done

BUILD=${BUILD:-build}
if [ -z "${T7_NO_BUILD:-}" ]; then
  bash scripts/setup.sh
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  # Only what the demo runs: the servers, the peers, the handheld with its printer library and the shift's player
  # (scripts/test.sh builds and runs the tests, bench/ the benchmarks).
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target WBX7 Lumora MarrowGate Sentiro7 vq7sim vq7order cards kds \
    FerranoQL7 BixolonPrn handheld waitershift
fi
BIN=$ROOT/$BUILD/bin
POS_PORT=${POS_PORT:-2233}
WBX_PORT=${WBX_PORT:-6610}
CARD_PORT=${CARD_PORT:-6620}
KDS_PORT=${KDS_PORT:-11900}
KITCHEN_WBX_PORT=${KITCHEN_WBX_PORT:-6612}
REST_CODE=7001

ON_DISPLAY=0
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "$ONCE" = 0 ] && ON_DISPLAY=1

# A new day: the POS simulator starts from the demo restaurant, so every folder of the last run goes.
RUN=$ROOT/out/demo
rm -rf "$RUN"
mkdir -p "$RUN"
# Windows are found by caption across processes; the demo's own folder keeps other runs' windows out of sight.
export T7_WINDOW_REGISTRY=$RUN/windows

# An order server's program folder, as it is installed: WBX7 with its libraries and WBX7.ini.
#   server_folder DIR TITLE PORT EXPORT   (EXPORT 1: bills go to DIR/Bills and the kitchen display, not the POS)
server_folder() {
  local dir=$1 title=$2 port=$3 export=$4
  mkdir -p "$dir"
  cp -f "$BIN/WBX7" "$BIN/libLumora.so" "$BIN/libMarrowGate.so" "$dir/"
  # The texts WBX7 sends the waiters, in Russian as the demo handhelds are.
  cp -f "$ROOT/data/demo/WBX7.po" "$dir/"
  cat > "$dir/WBX7.ini" <<INI
[WBX]
Title=$title
Port=$port
[VQ7SERV]
ServAddr=127.0.0.1:$POS_PORT
StationCode=1
StationID=1
RefUpdateTime=60
PayStationID=1
[PAYOFF]
ReceiptMaketCode=1
PaymentCode=1
[Kadrion]
Addr=127.0.0.1:$CARD_PORT
[LOG]
Answer=1
TableCheck=1
INI
  [ "$export" = 1 ] || return 0
  # Bills go to the export folder and, through libLumora.so, to kitchen display 1 (kds) on this machine.
  cat >> "$dir/WBX7.ini" <<INI
VDU=1
[EXTSAVE]
Dir=Bills
[VDU]
VDUID=1
RestCode=$REST_CODE
Waiter=Kitchen pass
INI
  printf '[Broadcast]\nAddress=127.0.0.1\nPort=%s\n' "$KDS_PORT" > "$dir/libLumora.ini"
}

# WBX7 and its watchdog side by side.
server_folder "$RUN" WBX7 "$WBX_PORT" "$KITCHEN"
cp -f "$BIN/Sentiro7" "$RUN/"
# The headless shift also feeds the kitchen: a second order server, in export mode, gets a copy of every bill the
# handhelds send (one WBX7 sends its bills either to the POS server or to the kitchen displays).
KITCHEN_PASS=0
[ "$ON_DISPLAY" = 0 ] && [ "$KITCHEN" = 0 ] && [ -x "$BIN/waitershift" ] && KITCHEN_PASS=1
KITCHEN_RUN=$RUN/kitchen
[ "$KITCHEN_PASS" = 1 ] && server_folder "$KITCHEN_RUN" "WBX7 kitchen" "$KITCHEN_WBX_PORT" 1

# The handheld: its program folder (program, bitmaps, registry) and its device folder (\Telvra\, \TEMP\) with the
# settings that name the demo's WBX7, the hall plan, and the portable printer on COM8, whose library writes what it
# prints into \Telvra\COM8.txt. The demo's menu is bilingual: the Russian language slot (LANG 0) sends its names to
# the printer in Windows-1251, and the printer is set to that code table (CHRST 46), so the bills print every name.
HANDHELD_PROGRAM=$RUN/FerranoQL7
HANDHELD=$RUN/handheld
mkdir -p "$HANDHELD_PROGRAM" "$HANDHELD/Telvra" "$HANDHELD/TEMP"
cp -f "$BIN/FerranoQL7" "$HANDHELD_PROGRAM/"
cp -rf "$BIN/bitmaps" "$HANDHELD_PROGRAM/"
cp -f "$BIN/libBixolonPrn.so" "$HANDHELD/Telvra/"
cat > "$HANDHELD/Telvra/frqsettings7.xml" <<XML
<?xml version="1.0" standalone="yes"?>
<SETTINGS>
<SERV IP="127.0.0.1" PORT="$WBX_PORT"/>
<PING IP="127.0.0.1" WaitTime="10" TryNumber="3"/>
<LANG Use="0"/>
<CAN CC="1" QOS="0" CLC="2" DDQ="1"/>
<WINCE>
<Plan Use="1"/>
<PlanNR Use="1"/>
<EXTDEV Use="3" COM="8" CHRST="46"/>
</WINCE>
</SETTINGS>
XML
PRINTER_FILE=$HANDHELD/Telvra/COM8.txt
# The demo's print.xml: saving an order prints only the lines that save added (What other than "All"), so that a
# kitchen reading the tickets never cooks a dish twice; the whole bill prints from the order's top bar. The handheld
# uses the file only when it names the port IRDA or BT, which it reads and does not use: the bills still go to the
# printer on COM8 of the settings.
PRINT_FILE=$ROOT/data/demo/print.xml
cp -f "$PRINT_FILE" "$HANDHELD/Telvra/print.xml"

pids=()
stop() {
  trap - EXIT INT TERM
  # Sentiro7 closes WBX7 as it ends; the others end on SIGTERM.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for _ in $(seq 1 50); do
    "$BIN/handheld" --port "$WBX_PORT" --timeout 500 connect close >/dev/null 2>&1 || break
    sleep 0.2
  done
}
trap stop EXIT INT TERM

echo "== POS simulator vq7sim on port $POS_PORT with the demo restaurant (data/demo/restaurant.xml)"
"$BIN/vq7sim" --port "$POS_PORT" --data "$ROOT/data/demo/restaurant.xml" > "$RUN/vq7sim.out" 2>&1 &
pids+=($!)
echo "== card server simulator cards on port $CARD_PORT (data/demo/cards.txt)"
"$BIN/cards" --port "$CARD_PORT" > "$RUN/cards.out" 2>&1 &
pids+=($!)
if [ "$KITCHEN" = 1 ] || [ "$KITCHEN_PASS" = 1 ]; then
  echo "== kitchen display simulator kds on UDP port $KDS_PORT"
  "$BIN/kds" --rest-code "$REST_CODE" --port "$KDS_PORT" --bind 127.0.0.1 > "$RUN/kds.out" 2>&1 &
  pids+=($!)
fi
for _ in $(seq 1 50); do
  grep -q listening "$RUN/vq7sim.out" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q listening "$RUN/vq7sim.out"; then
  echo "the POS simulator did not start (is port $POS_PORT taken? POS_PORT chooses another):" >&2
  cat "$RUN/vq7sim.out" >&2
  exit 1
fi

echo "== watchdog Sentiro7 in $RUN, which starts WBX7 there (handheld port $WBX_PORT)"
( cd "$RUN" && exec ./Sentiro7 ) > "$RUN/Sentiro7.out" 2>&1 &
pids+=($!)

# Waits until the order server on PORT knows the demo's waiter 1: its reference data is in.
await_server() {
  local port=$1 log=$2
  for _ in $(seq 1 150); do
    "$BIN/handheld" --port "$port" --timeout 2000 "waiter 1" "send REGIS 71" 2>/dev/null | grep -q "Anna Berg" &&
      return 0
    sleep 0.2
  done
  echo "the order server on port $port did not answer with the demo restaurant's waiters; see $log" >&2
  exit 1
}
await_server "$WBX_PORT" "$RUN/Sentiro7.out and $RUN/WBX7.LOG"

if [ "$KITCHEN_PASS" = 1 ]; then
  echo "== the kitchen's order server WBX7 in $KITCHEN_RUN (port $KITCHEN_WBX_PORT), exporting to kds"
  ( cd "$KITCHEN_RUN" && exec ./WBX7 ) > "$KITCHEN_RUN/WBX7.out" 2>&1 &
  pids+=($!)
  await_server "$KITCHEN_WBX_PORT" "$KITCHEN_RUN/WBX7.out and $KITCHEN_RUN/WBX7.LOG"
fi

show_results() {
  echo
  echo "== the orders as the POS server holds them, paid ones too: $BIN/vq7order --all 127.0.0.1:$POS_PORT"
  "$BIN/vq7order" --all "127.0.0.1:$POS_PORT" || true
  local bills
  bills=$(find "$RUN" -name 'COM*.txt' -path '*Telvra*' 2>/dev/null | sort)
  if [ -n "$bills" ]; then
    for f in $bills; do
      echo "== the printed bills: $f"
      cat "$f"
    done
  fi
  if [ "$KITCHEN" = 1 ] || [ "$KITCHEN_PASS" = 1 ]; then
    echo "== the kitchen display (kds): $RUN/kds.out; the exported bills: $([ "$KITCHEN" = 1 ] && echo "$RUN" ||
      echo "$KITCHEN_RUN")/Bills"
    cat "$RUN/kds.out"
  fi
}

shift_failed=0
play_shift() {
  if [ -x "$BIN/waitershift" ] && [ "$KITCHEN" = 0 ]; then
    echo "== a two-waiter shift through the handhelds' screens, headless: waitershift"
    "$BIN/waitershift" --wbx "127.0.0.1:$WBX_PORT" --pos "127.0.0.1:$POS_PORT" --device-root "$RUN/shift" \
      --screen "$SCREEN" --kitchen-wbx "127.0.0.1:$KITCHEN_WBX_PORT" --restaurant "$ROOT/data/demo/restaurant.xml" \
      --print-file "$PRINT_FILE" || shift_failed=1
  else
    echo "== a waiter's shift from the scriptable handheld (data/demo/waiter-session.txt)"
    "$BIN/handheld" --port "$WBX_PORT" --script "$ROOT/data/demo/waiter-session.txt"
  fi
  show_results
}

if [ "$ON_DISPLAY" = 1 ]; then
  echo "== FerranoQL7 in its device window ($SCREEN), program folder $HANDHELD_PROGRAM, device folder $HANDHELD"
  "$HANDHELD_PROGRAM/FerranoQL7" --device-root "$HANDHELD" --screen "$SCREEN" > "$RUN/FerranoQL7.out" 2>&1 &
  pids+=($!)
  cat <<TEXT

Log in with waiter code 1 (Anna Berg; 1002 is Ivan Petrov). The plan button shows the hall plan: tap a table to
open it, enter dishes, send, pay, and print the whole bill from the order's top bar. Then look at:
  the POS side:        $BIN/vq7order --all 127.0.0.1:$POS_PORT
  the printed bill:    $PRINTER_FILE
TEXT
  if [ "$KITCHEN" = 1 ]; then
    echo "  the kitchen display: $RUN/kds.out (exported bills: $RUN/Bills)"
  else
    echo "  the kitchen display: bills reach it when WBX7 exports them instead: bash scripts/demo.sh --kitchen"
  fi
else
  play_shift
fi

cat <<TEXT

The order server's log: $RUN/WBX7.LOG, its requests and replies: $RUN/TMP, menu files: $RUN/XMLs,
the watchdog's and the server's output: $RUN/Sentiro7.out, the POS simulator's: $RUN/vq7sim.out.
TEXT
if [ "$ONCE" = 0 ]; then
  echo "The servers keep running; Ctrl-C stops them."
  wait
fi
exit "$shift_failed"
