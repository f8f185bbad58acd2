#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs every test:
# unit, gui (offscreen), e2e (library and program against the emulator in a private network
# namespace) and fuzz (each target briefly).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${QX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DQX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
