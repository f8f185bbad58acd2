#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job against the attached tester or, when
# none is attached, against the emulator in a private network namespace. With a display the main
# job is the QX-250VT QoS program; without one, the headless probe.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
scripts/install-deps.sh
build=${QX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the headless job instead of the program"
    cmake --build "$build" -j "$(nproc)" --target qx250vt-probe qx250vt-emu
    if "$build/api/qx250vt-probe" --detect-only >/dev/null 2>&1; then
        echo "run: a QX-250VT tester is attached"
        exec "$build/api/qx250vt-probe"
    fi
    echo "run: no QX-250VT tester attached; the emulator stands in (private network namespace)"
    exec scripts/qx-netns-run --emu "$build/emulator/qx250vt-emu" -- "$build/api/qx250vt-probe"
fi

cmake --build "$build" -j "$(nproc)" --target QX250VTQoSAP qx250vt-probe qx250vt-emu
program="$repo/$build/app/shell/QX250VTQoSAP"
# The program keeps cfg/, Log/, Plot/ and Alarm/ in its working folder.
work="${QX250VT_HOME:-$HOME/QX-250VT}"
mkdir -p "$work/cfg" "$work/Log" "$work/Plot" "$work/Alarm"
if [ ! -e "$work/cfg/testcfg.cfg" ]; then
    cp "$repo/examples/qos-8-streams.cfg" "$work/cfg/testcfg.cfg"
fi
echo "run: working folder $work"
cd "$work"
if "$repo/$build/api/qx250vt-probe" --detect-only >/dev/null 2>&1; then
    echo "run: a QX-250VT tester is attached"
    exec "$program"
fi
echo "run: no QX-250VT tester attached; the emulator stands in (private network namespace)"
exec "$repo/scripts/qx-netns-run" --emu "$repo/$build/emulator/qx250vt-emu" -- "$program"
