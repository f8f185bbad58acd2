# Sourced by the screenshot scripts with their OUT argument (may be empty) and the targets they
# need:  . "$(dirname "$0")/screens.sh" "${1:-}" TARGET...
# Builds the targets, and sets up the folder for the pictures ($out, default build/screenshots),
# a virtual X server and a work folder for the script's run, both removed at exit (with the
# program in $prog, if any), and helpers. Leaves the shell in the repository ($repo; $build).
cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$PWD
build=${QX_BUILD_DIR:-build}
out=$(realpath -m "${1:-$build/screenshots}")
shift
mkdir -p "$out"
cmake --build "$build" --target "$@" >/dev/null

display=":$((50 + RANDOM % 40))"
work=$(mktemp -d)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
prog=""
cleanup() {
    [ -n "$prog" ] && kill "$prog" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1

shot() { import -window root "$out/$1"; echo "screenshots: $out/$1"; }

# Waits up to 10 s for the program's main window; without it, shows the program's log and fails.
wait_main_window() {
    local win=""
    for _ in $(seq 100); do
        win=$(xdotool search --name '^QX-250VT QoS$' 2>/dev/null | head -1) && [ -n "$win" ] && return 0
        sleep 0.1
    done
    echo "screenshots: the program did not open its window" >&2
    cat "$1" >&2
    exit 1
}

# Once the program's main window is up: opens Test > Test Panel and presses its start button (the
# configuration's test time). Without a window manager the keyboard follows the pointer, so it
# is kept over the main window; the panel opens at the top left of the MDI area.
start_test_panel_run() {
    wait_main_window "$1"
    sleep 5
    xdotool mousemove 1000 1000 click 1; sleep 0.3
    xdotool key alt+t Return; sleep 1.5
    xdotool mousemove 21 94 click 1
}

# File > Exit, then waits up to 30 s for the program ($prog) to end.
quit_program() {
    xdotool mousemove 1000 1000 click 1; sleep 0.3
    xdotool key alt+f Up Return
    for _ in $(seq 300); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
    prog=""
}
