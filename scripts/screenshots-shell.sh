#!/usr/bin/env bash
# Screenshots of the program under Xvfb, connected to the emulator in a private network
# namespace: the main window with the information window, the about window, the debug log
# window. Writes shell-main.png, shell-about.png and shell-debug.png to OUT (default
# build/screenshots). Needs root (namespace), Xvfb, ImageMagick and xdotool.
#
#   scripts/screenshots-shell.sh [OUT]
set -euo pipefail
. "$(dirname "$0")/screens.sh" "${1:-}" QX250VTQoSAP qx250vt-emu

mkdir -p "$work/cfg"
cp "$repo/examples/qos-8-streams.cfg" "$work/cfg/testcfg.cfg"
(cd "$work" && exec "$repo/scripts/qx-netns-run" --emu "$repo/$build/emulator/qx250vt-emu" \
    -- "$repo/$build/app/ui/QX250VTQoSAP") >"$work/program.log" 2>&1 &
prog=$!

# The main window is idle once the information window shows the media of both ports; give
# the start (library delays included) a few seconds.
wait_main_window "$work/program.log"
sleep 5
# Without a window manager the keyboard follows the pointer: keep it over the main window.
key() { xdotool mousemove 900 900 click 1; sleep 0.3; xdotool key "$@"; sleep 0.7; }

shot shell-main.png
key ctrl+shift+j
shot shell-debug.png
key alt+h Down Return
shot shell-about.png
# Exit through the menu: the close sequence runs and the process ends.
key Escape alt+f Up Return
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
prog=""
