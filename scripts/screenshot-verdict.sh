#!/usr/bin/env bash
# Screenshots of the QoS verdict under a DUT profile, under Xvfb:
#   verdict-run-end.png  the test panel after a 5 s run against the emulator's four-queue switch
#                        (top queue strict, WRR 1:2:4 below; 75 % available): the line with the
#                        report and the verdict under the profile chosen last (a profile file,
#                        from the settings file)
#   verdict-window.png   the QoS Verdict window that a click on that line opens
# Writes them to OUT (default build/screenshots). Needs root (network namespace), Xvfb,
# ImageMagick and xdotool.
#
#   scripts/screenshot-verdict.sh [OUT]
set -euo pipefail
. "$(dirname "$0")/screens.sh" "${1:-}" QX250VTQoSAP qx250vt-emu

mkdir -p "$work/cfg" "$work/Log"
sed -e 's/^RxUtil=10/RxUtil=15/' -e 's/^TestTime=10/TestTime=5/' \
    "$repo/examples/qos-8-streams.cfg" >"$work/cfg/testcfg.cfg"
printf '# the lab switch\nQueues=4\nScheduler=wrr\nStrict=1\nWeights=1,2,4\n' >"$work/lab-switch.dut"
printf 'EnableSaveLog=0x00\r\nSaveLogInterval=0\r\nDutProfile=%s\r\n##end##\r\n' \
    "$work/lab-switch.dut" >"$work/cfg/qoscfg.gui"
emu_args=()
for a in --dut-queues 4 --dut-scheduler wrr --dut-strict 1 --dut-weights 1,2,4; do
    emu_args+=(--emu-arg "$a")
done

(cd "$work" && "$repo/scripts/qx-netns-run" --emu "$repo/$build/emulator/qx250vt-emu" \
    "${emu_args[@]}" -- "$repo/$build/app/ui/QX250VTQoSAP") \
    >"$work/program.log" 2>&1 &
prog=$!
start_test_panel_run "$work/program.log"
sleep 20
shot verdict-run-end.png
# The line sits in the panel's status bar, after its two fixed panels.
xdotool mousemove 140 686 click 1; sleep 2
shot verdict-window.png
quit_program
