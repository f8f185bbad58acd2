#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs every test:
# unit, gui (offscreen), e2e (library and program against the emulator in a private network
# namespace) and fuzz (each target briefly). Without root the e2e tests are skipped with a
# message; under CI (CI=true or QX_STRICT_TESTS=1) a skipped test, or no test run, fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${QX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DQX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
scripts/run-ctest "$build" --output-on-failure -j "$(nproc)" "$@"
