#!/usr/bin/env bash
# Refreshes docs/screenshots/ from the pictures the tests write into the build folder's screenshots folder: the
# handheld's screens (headless), the order server's window (through SDL on a virtual display, xvfb-run) and the
# watchdog's window.
#
# usage: bash scripts/screenshots.sh
# Environment: BUILD (build folder, default build), T7_NO_BUILD=1 (use what is built).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
if [ -z "${T7_NO_BUILD:-}" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target client_screens1_end_to_end_test client_screens2_test \
    server_window_screenshot watchdog_test
fi

mkdir -p "$BUILD/screenshots"
# A test that fails after its pictures were taken still gives them; a picture that is missing stops the copy.
ctest --test-dir "$BUILD" --output-on-failure -R \
  '^(Layouts/ScreensEndToEnd\.WaiterCreatesAnOrderFromTheHallPlan/.*|Layouts/OrderDialog\.ADishWithItsRequiredModifierAndAPlainDishAreSaved/.*|server_window_screenshot|SentiroViewTest\.ShownItsWindowHoldsTheLastCheckAndItsMenu)$' ||
  echo "a test failed (above); its pictures are taken as far as it wrote them" >&2

# The test's picture, and its name in docs/screenshots.
pictures=(
  start-HighRes.png ferranoql7-start.png
  main-plan-HighRes.png ferranoql7-hall-plan.png
  order-dialog-HighRes.png ferranoql7-order.png
  main-plan-Normal.png ferranoql7-hall-plan-240x320.png
  server_window_information.png wbx7-status.png
  server_window_configuration_unlocked.png wbx7-configuration.png
  sentiro7-window.png sentiro7-window.png
)
mkdir -p docs/screenshots
for ((i = 0; i < ${#pictures[@]}; i += 2)); do
  from=$BUILD/screenshots/${pictures[i]}
  [ -f "$from" ] || { echo "the tests wrote no $from" >&2; exit 1; }
  cp -f "$from" "docs/screenshots/${pictures[i + 1]}"
  echo "docs/screenshots/${pictures[i + 1]}"
done
