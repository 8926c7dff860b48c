#!/usr/bin/env bash
# Sets up, builds, and runs the whole system on this machine: the POS simulator with the demo restaurant, the
# order server WBX7 and a handheld (the scriptable handheld plays a waiter's session), plus the card server. The servers keep running until Ctrl-C; with --once they stop after the session.
# On a display the handheld program FerranoQL7 starts as well, in its device window, talking to the demo's WBX7.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
ONCE=0
[ "${1:-}" = "--once" ] && ONCE=1
BUILD=${BUILD:-build}
if [ -z "${T7_NO_BUILD:-}" ]; then
  bash scripts/setup.sh
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
fi
BIN=$ROOT/$BUILD/bin

POS_PORT=${POS_PORT:-2233}
WBX_PORT=${WBX_PORT:-6610}
CARD_PORT=${CARD_PORT:-6620}

# The order server runs from a program folder of its own, as it would be installed.
RUN=$ROOT/out/demo
mkdir -p "$RUN"
cp -f "$BIN/WBX7" "$RUN/"
[ -f "$BIN/libLumora.so" ] && cp -f "$BIN/libLumora.so" "$RUN/"
[ -f "$BIN/libMarrowGate.so" ] && cp -f "$BIN/libMarrowGate.so" "$RUN/"
cat > "$RUN/WBX7.ini" <<INI
[WBX]
Title=WBX7
Port=$WBX_PORT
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

pids=()
stop() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop EXIT INT TERM

echo "== POS simulator on port $POS_PORT with data/demo"
"$BIN/vq7sim" --port "$POS_PORT" --data "$ROOT/data/demo/restaurant.xml" > "$RUN/vq7sim.out" 2>&1 &
pids+=($!)
if [ -x "$BIN/cards" ]; then
  echo "== card server on port $CARD_PORT"
  "$BIN/cards" --port "$CARD_PORT" > "$RUN/cards.out" 2>&1 &
  pids+=($!)
fi
sleep 0.5
echo "== order server WBX7 on port $WBX_PORT (folder $RUN)"
( cd "$RUN" && exec ./WBX7 ) > "$RUN/WBX7.out" 2>&1 &
pids+=($!)

# Wait until the server answers.
for _ in $(seq 1 50); do
  "$BIN/handheld" --port "$WBX_PORT" connect close >/dev/null 2>&1 && break
  sleep 0.2
done

echo "== a waiter's session from the handheld"
"$BIN/handheld" --port "$WBX_PORT" --script "$ROOT/data/demo/waiter-session.txt"

echo
echo "== what the POS simulator was asked"
tail -n 20 "$RUN/vq7sim.out" || true
echo "== server log: $RUN/WBX7.LOG, requests and replies: $RUN/TMP, menu files: $RUN/XMLs"
if [ "$ONCE" = 0 ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # The handheld's device root: its settings file names the demo's WBX7.
    HANDHELD=$RUN/handheld
    mkdir -p "$HANDHELD/Telvra" "$HANDHELD/TEMP"
    cat > "$HANDHELD/Telvra/frqsettings7.xml" <<XML
<?xml version="1.0" standalone="yes"?>
<SETTINGS>
<SERV IP="127.0.0.1" PORT="$WBX_PORT"/>
<PING IP="127.0.0.1" WaitTime="10" TryNumber="3"/>
</SETTINGS>
XML
    echo "== FerranoQL7 in its device window (log in with waiter code 1; closing the window ends it)"
    "$BIN/FerranoQL7" --device-root "$HANDHELD" --screen "${SCREEN:-480x640}" > "$RUN/FerranoQL7.out" 2>&1 &
    pids+=($!)
  fi
  echo "The servers keep running (handheld port $WBX_PORT); try: $BIN/handheld --port $WBX_PORT \"send REGIS 1\""
  echo "Ctrl-C stops them."
  wait
fi
