#!/usr/bin/env bash
# The sanitizer builds of CI: AddressSanitizer + UndefinedBehaviorSanitizer with clang (fuzz
# targets under libFuzzer), and ThreadSanitizer; each runs the tests of the library, the
# emulator and the program's core. Skips are judged as in test.sh (scripts/run-ctest).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# Without the GUI nothing may need the windows' packages: they are hidden from these builds, so
# a find_package of them outside QX_BUILD_GUI fails the configuration.
common=(-G Ninja -DQX_WERROR=ON -DQX_BUILD_BENCH=OFF -DQX_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Gui=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Widgets=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_Qt6PrintSupport=ON -DCMAKE_DISABLE_FIND_PACKAGE_QCustomPlotQt6=ON
        -Wno-dev --no-warn-unused-cli)

# The runner's verdicts of whole runs on each scheduler and DUT profile take about 22 s of real
# time each and go through the same run, threads and signals as the runs kept here; their
# arithmetic runs under the sanitizers in the verdict's unit tests, in simulated time. The
# normal build runs them all.
export GTEST_FILTER='-Schedulers/RunnerOnScheduler.*:Runner.FourQueueStrictSwitchPassesUnderItsProfile:Runner.TopStrictOverWrrPassesByOptionsInJson'

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan "${common[@]}" "-DQX_SANITIZE=address;undefined" -DQX_LIBFUZZER=ON >/dev/null
cmake --build build-asan -j "$jobs"
# The fuzz targets fill both CPUs for their time; they run before the rest, so that the
# real-time runs of the suites run case by case never share the CPUs with them.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/run-ctest build-asan --output-on-failure -j "$jobs" -L fuzz
# e2e_rfc2544 waits on real time; the engine and searches run here in test_benchmark (manual clock).
scripts/run-ctest build-asan --output-on-failure -j "$jobs" -LE fuzz -E '^e2e_rfc2544$'

echo "== ThreadSanitizer"
cmake -S . -B build-tsan "${common[@]}" -DQX_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs"
# test_shell_core is a Qt Test: its watchdog thread lives inside Qt, which is not built with
# ThreadSanitizer, and shows as a race at exit about one run in two. Its cases use no thread
# of ours; they run under AddressSanitizer above. e2e_rfc2544: as above.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    scripts/run-ctest build-tsan --output-on-failure -j "$jobs" -LE fuzz -E '^(test_shell_core|e2e_rfc2544)$'
