#!/usr/bin/env bash
# Screenshots of what a new user meets first, under Xvfb:
#   execute-refused.png    start with nothing to measure: the question that offers the
#                          configuration window
#   execute-progress.png   the progress window inside set-up's first fixed wait, with its seconds
#   execute-running.png    the test panel 40 s into a 120 s run, remaining time beside the elapsed
#   execute-fit-hover.png  a saved report viewer (a 20 s run of examples/qos-8-streams.cfg through
#                          the emulator's strict-priority DUT) with the rate axis fitted to the
#                          data and the hover label of stream 8
# Writes them to OUT (default build/screenshots). Needs root (network namespace), Xvfb and
# ImageMagick.
#
#   scripts/screenshot-execute.sh [OUT]
set -euo pipefail
. "$(dirname "$0")/screens.sh" "${1:-}" qx250vt-emu qx250vt-qos execute_screens
screens="$repo/$build/tests/gui/execute/execute_screens"
example="$repo/examples/qos-8-streams.cfg"
each() { (cd "$work" && QT_QPA_PLATFORM=xcb "$screens" "$@") >>"$work/screens.log" 2>&1; }

each refused "$out/execute-refused.png"
each progress "$out/execute-progress.png" "$example"
each running "$out/execute-running.png" "$example"

mkdir -p "$work/cfg"
cp "$example" "$work/cfg/testcfg.cfg"
(cd "$work" && "$repo/scripts/qx-netns-run" --emu "$repo/$build/emulator/qx250vt-emu" -- \
    "$repo/$build/app/cli/qx250vt-qos" run --time 20 --report "$work/run.csv") \
    >"$work/run.log" 2>&1 || [ -s "$work/run.csv" ] || {
    echo "screenshots: the run failed" >&2; cat "$work/run.log" >&2; exit 1; }
each viewer "$out/execute-fit-hover.png" "$work/run.csv"
for f in execute-refused execute-progress execute-running execute-fit-hover; do
    [ -s "$out/$f.png" ] && echo "screenshots: $out/$f.png" || {
        echo "screenshots: no $f.png" >&2; cat "$work/screens.log" >&2; exit 1; }
done
