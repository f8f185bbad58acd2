#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job against the attached tester or, when
# none is attached, against the emulator in a private network namespace. With a display the main
# job is the QX-250VT QoS program; without one, a whole QoS test with the headless runner.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
scripts/install-deps.sh
build=${QX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # Headless: a whole QoS test with the shipped example (eight tagged streams, CoS 0..7,
    # 50 % available), live table, report in the working folder's Log/, and the verdict.
    echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): a whole QoS test with qx250vt-qos instead of the program"
    cmake --build "$build" -j "$(nproc)" --target qx250vt-qos qx250vt-probe qx250vt-emu
    bin=$(cd "$build" && pwd)
    config="$repo/examples/qos-8-streams.cfg"
    work="${QX250VT_HOME:-$HOME/QX-250VT}"
    mkdir -p "$work/Log"
    echo "run: working folder $work (reports go to $work/Log), configuration $config"
    cd "$work"
    if "$bin/api/qx250vt-probe" --detect-only >/dev/null 2>&1; then
        echo "run: a QX-250VT tester is attached"
        exec "$bin/app/cli/qx250vt-qos" run --config "$config"
    fi
    echo "run: no QX-250VT tester attached; the emulator stands in (private network namespace, strict-priority DUT)"
    exec "$repo/scripts/qx-netns-run" --emu "$bin/emulator/qx250vt-emu" -- \
        "$bin/app/cli/qx250vt-qos" run --config "$config"
fi

cmake --build "$build" -j "$(nproc)" --target QX250VTQoSAP qx250vt-probe qx250vt-emu
program="$repo/$build/app/ui/QX250VTQoSAP"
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
