#!/usr/bin/env bash
# Screenshots of the report windows under Xvfb:
#   reports-viewer.png   a saved report viewer showing the report of a 30 s run that the
#                        headless runner made against the emulator (strict-priority DUT)
#   reports-counter.png  the program's counter window during a test run against the emulator
#   reports-colors.png   the chart colour dialog
# Writes them to OUT (default build/screenshots). Needs root (network namespace), Xvfb,
# ImageMagick and xdotool.
#
#   scripts/screenshot-reports.sh [OUT]
set -euo pipefail
. "$(dirname "$0")/screens.sh" "${1:-}" QX250VTQoSAP qx250vt-emu qx250vt-qos reports_screens
netns() { "$repo/scripts/qx-netns-run" --emu "$repo/$build/emulator/qx250vt-emu" -- "$@"; }

mkdir -p "$work/cfg" "$work/Log"
cp "$repo/examples/qos-8-streams.cfg" "$work/cfg/testcfg.cfg"

# A real report: 30 s through the emulator's strict-priority DUT.
(cd "$work" && netns "$repo/$build/app/cli/qx250vt-qos" run --time 30 \
    --report "$work/Log/run.csv") >"$work/run.log" 2>&1 || {
    echo "screenshots: the run failed" >&2; cat "$work/run.log" >&2; exit 1; }

(cd "$work" && exec "$repo/$build/tests/gui/reports/reports_screens" viewer "$work/Log/run.csv") \
    >"$work/viewer.log" 2>&1 &
prog=$!
sleep 3
shot reports-viewer.png
kill "$prog"; wait "$prog" 2>/dev/null || true
prog=""

(cd "$work" && exec "$repo/$build/tests/gui/reports/reports_screens" colors) >/dev/null 2>&1 &
prog=$!
sleep 2
shot reports-colors.png
kill "$prog"; wait "$prog" 2>/dev/null || true
prog=""

# The program against the emulator: Test > Test Panel, its start button, then the counter
# window from the main tool bar while the run goes on.
(cd "$work" && netns "$repo/$build/app/ui/QX250VTQoSAP") >"$work/program.log" 2>&1 &
prog=$!
# The test panel's run (the configuration's test time); once the set-up is through, the main
# tool bar's fourth button shows the counter window.
start_test_panel_run "$work/program.log"
sleep 12
for _ in 1 2 3; do
    xdotool mousemove 119 36 click 1; sleep 1
    xdotool search --name '^Counter Panel$' >/dev/null 2>&1 && break
done
sleep 2
shot reports-counter.png
quit_program
