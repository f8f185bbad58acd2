#!/usr/bin/env bash
# Screenshot of the benchmark window (Test > RFC 2544 Benchmarks) after a finished run, under
# Xvfb:
#   benchmark-results.png  all four tests on RFC 2544's sizes with 2 s trials against a switch that
#                          forwards 80 % of line with a buffer of 200 frames and a 50 us delay
#                          (a stand-in for the tester on a manual clock): the trials, throughput
#                          beside the line rate, latency, the loss curves
# Writes it to OUT (default build/screenshots). Needs Xvfb and ImageMagick.
#
#   scripts/screenshot-benchmark.sh [OUT]
set -euo pipefail
. "$(dirname "$0")/screens.sh" "${1:-}" benchmark_screens
(cd "$work" && QT_QPA_PLATFORM=xcb "$repo/$build/tests/gui/benchmark/benchmark_screens" \
    "$work/ready") >"$work/screens.log" 2>&1 &
prog=$!
for _ in $(seq 300); do [ -e "$work/ready" ] && break; sleep 0.1; done
[ -e "$work/ready" ] || { echo "screenshots: the window did not finish its run" >&2
    cat "$work/screens.log" >&2; exit 1; }
shot benchmark-results.png
# The screen cut to the program's window.
mogrify -crop 1010x730+0+0 +repage "$out/benchmark-results.png"
