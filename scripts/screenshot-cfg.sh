#!/bin/sh
# Screenshot of the configuration window (demo configuration, at its place in the MDI frame)
# under a virtual X server. Usage: scripts/screenshot-cfg.sh [BUILD_DIR] [OUT.png]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/screenshot-cfg.png}
cmake --build "$build" --target cfg_form_preview
preview=$build/tests/gui/config/cfg_form_preview
# The preview grabs the whole X screen itself, as `import -window root` would.
xvfb-run -a -s "-screen 0 1024x720x24" "$preview" --screenshot "$out"
echo "$out"
