#!/usr/bin/env bash
# Installs the Debian package with apt, checks what it put where (files, capabilities, the
# runner working for a user without rights, the launcher's working folder), purges it and
# checks that the system is as before. Needs root; changes the system while it runs.
#
#   packaging/test-install.sh build/qx250vt_1.0.0_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || { echo "test-install: needs root" >&2; exit 2; }
if dpkg-query -W -f='${Status}' qx250vt 2>/dev/null | grep -q 'ok installed'; then
    echo "test-install: qx250vt is installed already; remove it first" >&2
    exit 2
fi

fail=0
check() { # description, command...
    local what=$1
    shift
    if "$@" >/dev/null 2>&1; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}
snapshot() { # every file and link outside the places that change anyway
    find /usr /etc /opt /var/lib -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt \
        -o -path /var/lib/ucf -o -path /var/lib/systemd -o -path /var/lib/dhcp \) -prune \
        -o \( -type f -o -type l \) -print 2>/dev/null | sort
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Dependencies the package pulls in stay after the purge; install them first so that the
# snapshot shows only what the package itself leaves.
deps=$(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/,/ /g')
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $deps >/dev/null
snapshot >"$tmp/before"

echo "== apt install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; exit 1; }
for f in /usr/bin/qx250vt-qos /usr/bin/qx250vt-emu /usr/bin/qx250vt \
    /usr/lib/x86_64-linux-gnu/libQX250VTAPI.so /usr/include/qx250vtapi.h \
    /usr/lib/x86_64-linux-gnu/pkgconfig/qx250vtapi.pc /usr/share/man/man1/qx250vt-qos.1.gz \
    /usr/share/qx250vt/examples/qos-8-streams.cfg; do
    check "installed $f" test -e "$f"
done
if [ -e /usr/bin/QX250VTQoSAP ]; then
    if command -v desktop-file-validate >/dev/null; then
        check "desktop entry valid" desktop-file-validate /usr/share/applications/qx250vt.desktop
    else
        check "desktop entry present" test -e /usr/share/applications/qx250vt.desktop
    fi
    check "icon" test -e /usr/share/icons/hicolor/scalable/apps/qx250vt.svg
    check "capabilities of QX250VTQoSAP" sh -c \
        "getcap /usr/bin/QX250VTQoSAP | grep -q 'cap_net_admin,cap_net_raw=ep'"
fi
check "capabilities of qx250vt-qos" sh -c \
    "getcap /usr/bin/qx250vt-qos | grep -q 'cap_net_admin,cap_net_raw=ep'"
check "emulator has no capabilities" sh -c "[ -z \"\$(getcap /usr/bin/qx250vt-emu)\" ]"
check "library found by the loader" sh -c "ldconfig -p | grep -q libQX250VTAPI.so"
check "runner starts for a user without rights" runuser -u nobody -- /usr/bin/qx250vt-qos --version
check "runner's verdict for a user" sh -c \
    "cd /tmp && runuser -u nobody -- qx250vt-qos verdict /nonexistent.csv \
     --config /usr/share/qx250vt/examples/qos-8-streams.cfg; [ \$? -eq 2 ]"
check "pkg-config finds the library" sh -c \
    "pkg-config --cflags --libs qx250vtapi | grep -q -- -lQX250VTAPI"
printf '#include <qx250vtapi.h>\nint main(void){char v[64];return Torvo_SYS_GetAPIVerNum(v)?0:1;}\n' \
    >"$tmp/use.c"
check "a C program builds against the header and library" sh -c \
    "cc $tmp/use.c -o $tmp/use \$(pkg-config --cflags --libs qx250vtapi) && $tmp/use"
check "man page" sh -c "man -P cat qx250vt-qos | grep -q 'Priorities honoured'"
if [ -e /usr/bin/QX250VTQoSAP ]; then
    # The launcher makes the working folder with its sub-folders and the default configuration.
    home="$tmp/home"
    mkdir -p "$home"
    HOME="$home" QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/qx250vt >/dev/null 2>&1 || true
    for d in cfg Log Plot Alarm; do check "launcher made ~/QX-250VT/$d" test -d "$home/QX-250VT/$d"; done
    check "launcher gave the default configuration" test -f "$home/QX-250VT/cfg/testcfg.cfg"
fi

echo "== apt purge qx250vt"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq qx250vt >"$tmp/purge.log" 2>&1 ||
    { cat "$tmp/purge.log"; exit 1; }
snapshot >"$tmp/after"
check "package gone" sh -c "! dpkg-query -W qx250vt 2>/dev/null | grep -q ."
check "library gone from the loader's cache" sh -c "! ldconfig -p | grep -q libQX250VTAPI.so"
if diff "$tmp/before" "$tmp/after" >"$tmp/diff"; then
    echo "ok   nothing left behind"
else
    echo "FAIL files differ after the purge:"
    cat "$tmp/diff"
    fail=1
fi
exit $fail
