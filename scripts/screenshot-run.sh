#!/usr/bin/env bash
# A QoS test run from the test panel, headless: the program starts against the emulator (its
# default strict-priority DUT) in a private network namespace under Xvfb, runs eight VLAN streams
# of 64-byte frames with CoS 0..7 at 50 % available utilisation for TEST_TIME seconds, and a
# screenshot of the screen is taken half-way. Prints the driver's summary and keeps the report.
#
#   scripts/screenshot-run.sh [PICTURE.png] [TEST_TIME]     (root; defaults build/screenshot-run.png, 30)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QX_BUILD_DIR:-build}
picture=$(realpath -m "${1:-$build/screenshot-run.png}")
test_time=${2:-30}
command -v Xvfb >/dev/null || { echo "screenshot-run: Xvfb is missing (scripts/install-deps.sh)" >&2; exit 1; }
command -v import >/dev/null || { echo "screenshot-run: ImageMagick's import is missing" >&2; exit 1; }
cmake --build "$build" --target e2e_run_panel_driver qx250vt-emu >/dev/null
driver=$(realpath "$build/tests/e2e/e2e_run_panel_driver")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scripts/qx-netns-run --emu "$build/emulator/qx250vt-emu" -- bash -c '
    set -u
    display=:$((90 + RANDOM % 9))
    Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
    cd "$1"
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$2" "$1" "$3" "$4" $(( $3 / 2 ))
    status=$?
    kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
    exit $status
' screenshot-run "$work" "$driver" "$test_time" "$picture" || true

report=$(ls -t "$work"/Log/*.csv 2>/dev/null | head -1 || true)
if [ -n "$report" ]; then
    cp "$report" "$build/screenshot-run.csv"
    echo "screenshot-run: report kept as $build/screenshot-run.csv"
fi
[ -s "$picture" ] && echo "screenshot-run: picture $picture" || { echo "screenshot-run: no picture" >&2; exit 1; }
