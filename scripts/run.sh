#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job against the attached tester or, when
# none is attached, against the emulator in a private network namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${QX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target qx250vt-probe qx250vt-emu

if "$build/api/qx250vt-probe" --detect-only >/dev/null 2>&1; then
    echo "run: a QX-250VT tester is attached"
    exec "$build/api/qx250vt-probe"
fi
echo "run: no QX-250VT tester attached; the emulator stands in (private network namespace)"
exec scripts/qx-netns-run --emu "$build/emulator/qx250vt-emu" -- "$build/api/qx250vt-probe"
