#!/usr/bin/env bash
# Builds the Debian package from this build and checks its contents: the programs, the library
# with header and pkg-config file, desktop entry, icon, man page, example, and the scripts that
# set the capabilities and refresh the loader's cache. Nothing is installed.
#
#   check_package.sh BUILD_DIR WITH_GUI(0|1)
set -euo pipefail
build=$1
gui=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
dpkg-deb -c "$deb" | awk '{print $1, $6}' >"$out/contents"
dpkg-deb -e "$deb" "$out/control"

fail=0
has() { # mode-prefix path
    if grep -q "^$1.* \./$2\$" "$out/contents"; then echo "ok   $2"; else echo "FAIL $2 missing"; fail=1; fi
}
has -rwxr-xr-x usr/bin/qx250vt-qos
has -rwxr-xr-x usr/bin/qx250vt-emu
has -rw-r--r-- usr/lib/x86_64-linux-gnu/libQX250VTAPI.so
has -rw-r--r-- usr/include/qx250vtapi.h
has -rw-r--r-- usr/lib/x86_64-linux-gnu/pkgconfig/qx250vtapi.pc
has -rw-r--r-- usr/share/man/man1/qx250vt-qos.1.gz
has -rw-r--r-- usr/share/qx250vt/examples/qos-8-streams.cfg
if [ "$gui" = 1 ]; then
    has -rwxr-xr-x usr/bin/QX250VTQoSAP
    has -rwxr-xr-x usr/bin/qx250vt
    has -rw-r--r-- usr/share/applications/qx250vt.desktop
    has -rw-r--r-- usr/share/icons/hicolor/scalable/apps/qx250vt.svg
    has -rw-r--r-- usr/share/icons/hicolor/64x64/apps/qx250vt.png
fi
# Nothing outside /usr, no setuid bits.
if grep -v ' \./usr/' "$out/contents" | grep -qv ' \./$'; then
    echo "FAIL files outside /usr:"; grep -v ' \./usr/' "$out/contents"; fail=1
fi
if grep -q '^-..s\|^-.....s' "$out/contents"; then echo "FAIL setuid or setgid file"; fail=1; fi

control() { # description, grep pattern, file
    if grep -q -- "$2" "$out/control/$3"; then echo "ok   $1"; else echo "FAIL $1"; fail=1; fi
}
control "postinst sets the capabilities of the runner" \
    "setcap cap_net_raw,cap_net_admin=ep" postinst
control "postinst names the runner" "/usr/bin/qx250vt-qos" postinst
control "loader cache refreshed by trigger" "activate-noawait ldconfig" triggers
control "depends on setcap's package" "Depends:.*libcap2-bin" control
control "depends on libpcap" "Depends:.*libpcap0.8" control
if [ "$gui" = 1 ]; then
    control "postinst names the program" "/usr/bin/QX250VTQoSAP" postinst
    control "depends on Qt's platform plugins" "Depends:.*qt6-qpa-plugins" control
fi
sh -n "$out/control/postinst" || { echo "FAIL postinst is not valid sh"; fail=1; }
# The launcher is valid sh and points at installed paths.
if [ "$gui" = 1 ]; then
    dpkg-deb -x "$deb" "$out/root"
    sh -n "$out/root/usr/bin/qx250vt" || { echo "FAIL launcher is not valid sh"; fail=1; }
    grep -q 'exec "/usr/bin/QX250VTQoSAP"' "$out/root/usr/bin/qx250vt" ||
        { echo "FAIL launcher does not start /usr/bin/QX250VTQoSAP"; fail=1; }
    grep -q '^Exec=qx250vt$' "$out/root/usr/share/applications/qx250vt.desktop" ||
        { echo "FAIL desktop entry does not start the launcher"; fail=1; }
fi
[ $fail -eq 0 ] && echo "package contents as expected"
exit $fail
