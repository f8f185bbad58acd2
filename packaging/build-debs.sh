#!/usr/bin/env bash
# Builds the Debian packages (libqx250vtapi1, libqx250vtapi-dev, qx250vt, qx250vt-emu) with
# Debian's own tools from debian/, and checks them with lintian. dpkg-buildpackage writes its
# packages next to the source folder, so the tracked files are copied into OUT/source first:
# the work tree stays clean and everything lands in OUT (default build-deb).
#
#   packaging/build-debs.sh [OUT]        # then: apt install ./OUT/*.deb
#
# Extra arguments for dpkg-buildpackage come from QX_DPKG_BUILDPACKAGE_ARGS; DEB_BUILD_OPTIONS
# is passed on (nocheck skips the build's check of the installed runner). The -dbgsym packages
# are left out (QX_DEB_DEBUG=1 builds them, as a distribution's build does).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$src/build-deb}" && cd "${1:-$src/build-deb}" && pwd)
start=$(date +%s)

rm -rf "$out/source" "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$out/source"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked and new files, not what .gitignore leaves out (build folders).
    git -C "$src" ls-files -z --cached --others --exclude-standard |
        (cd "$src" && xargs -0 cp --parents -t "$out/source" 2>/dev/null || true)
else
    tar -C "$src" --exclude=./build* -cf - . | tar -C "$out/source" -xf -
fi

# The compiler cache (when installed): debhelper gives the build a home folder of its own, so
# name the cache folder outright; the copy always sits at the same path, so objects hit.
if command -v ccache >/dev/null; then
    CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
    export CCACHE_DIR CCACHE_BASEDIR="$out/source" CCACHE_NOHASHDIR=1
fi

if [ "${QX_DEB_DEBUG:-0}" != 1 ]; then
    export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }noautodbgsym"
fi

cd "$out/source"
# shellcheck disable=SC2086
nice -n "${QX_NICE:-10}" dpkg-buildpackage -us -uc -b -j"${QX_JOBS:-2}" ${QX_DPKG_BUILDPACKAGE_ARGS:-}
cd "$out"
echo "build-debs: built in $(( $(date +%s) - start )) s:"
ls -1 "$out"/*.deb

# Every package checked, tags overridden only in debian/*.lintian-overrides with a reason.
lint_start=$(date +%s)
lintian --fail-on error,warning --display-info "$out"/*.deb
echo "build-debs: lintian clean in $(( $(date +%s) - lint_start )) s"
