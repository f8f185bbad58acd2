#!/usr/bin/env bash
# Installs the built Debian packages with apt, checks what they put where (files, the library's
# SONAME, desktop entry and metainfo, a C client built with pkg-config, the runner's demo run by
# an ordinary user from an empty home, capture rights: the helper alone holds a capability and
# only its group may run it, a plugin of the user's own in the program runs with none), purges
# them and checks that the system is as before. Needs root; changes the system while it runs
# (and a throwaway user, removed at the end).
#
#   packaging/test-install.sh build-deb        # the folder packaging/build-debs.sh filled
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "test-install: needs root" >&2; exit 2; }
dir=$(realpath "${1:?usage: test-install.sh DEB_FOLDER}")
packages=(libqx250vtapi1 libqx250vtapi-dev qx250vt qx250vt-capture-helper qx250vt-emu)
debs=()
for p in "${packages[@]}"; do
    deb=$(ls "$dir"/"${p}"_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || { echo "test-install: no ${p}_*.deb in $dir" >&2; exit 2; }
    debs+=("$deb")
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        echo "test-install: $p is installed already; remove it first" >&2
        exit 2
    fi
done
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=/usr/lib/$arch
helper=/usr/libexec/qx250vt/qx250vt-capture-helper
group=qx250vt
group_before=no
getent group "$group" >/dev/null && group_before=yes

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
apt_quiet() { # apt-get arguments...; shows the log only when it fails
    DEBIAN_FRONTEND=noninteractive apt-get "$@" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; exit 1; }
}

# A throwaway user with an empty home, made before the first snapshot and removed after the
# last, so that its entries in /etc are not counted as the packages'.
user=qx250vt-test-$$
tmp=$(mktemp -d)
home=$(mktemp -d /tmp/qx250vt-home.XXXXXX)
cleanup() {
    userdel "$user" 2>/dev/null || true
    # The package leaves its system group on purge, as Debian's packages do; the test does not.
    [ "$group_before" = yes ] || groupdel "$group" 2>/dev/null || true
    rm -rf "$tmp" "$home"
}
trap cleanup EXIT
useradd --no-create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
chown "$user:" "$home"
as_user() { # command...: as the throwaway user, in its home, with a plain environment
    runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
        sh -c 'cd "$HOME" && exec "$@"' sh "$@"
}

# Dependencies the packages pull in stay after the purge; install them first so that the
# snapshot shows only what the packages themselves leave.
deps=$(for d in "${debs[@]}"; do dpkg-deb -f "$d" Depends; echo ,; done |
    tr ',' '\n' | sed 's/|.*//; s/([^)]*)//g; s/ //g' | grep -v -x -F -e '' \
    $(printf -- '-e %s ' "${packages[@]}") | sort -u)
# shellcheck disable=SC2086
apt_quiet install -y -q --no-install-recommends $deps
snapshot >"$tmp/before"

echo "== apt install ${packages[*]}"
apt_quiet install -y -q "${debs[@]}"

# Each package holds what it should and nothing of another's.
expect() { # package, path...
    local p=$1
    shift
    dpkg -L "$p" >"$tmp/list"
    for f in "$@"; do check "$p has $f" grep -qx -- "$f" "$tmp/list"; done
}
expect libqx250vtapi1 "$libdir/libQX250VTAPI.so.1" "$libdir/libQX250VTAPI.so.1.0.0"
expect libqx250vtapi-dev "$libdir/libQX250VTAPI.so" /usr/include/qx250vtapi.h \
    "$libdir/pkgconfig/qx250vtapi.pc"
expect qx250vt /usr/bin/QX250VTQoSAP /usr/bin/qx250vt-qos /usr/bin/qx250vt \
    /usr/share/applications/qx250vt.desktop /usr/share/metainfo/org.qx250vt.qx250vt.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/qx250vt.svg /usr/share/icons/hicolor/64x64/apps/qx250vt.png \
    /usr/share/qx250vt/examples/qos-8-streams.cfg
expect qx250vt-capture-helper "$helper"
expect qx250vt-emu /usr/bin/qx250vt-emu
for p in "${packages[@]}"; do
    check "$p has a copyright file" test -s "/usr/share/doc/$p/copyright"
done
for m in QX250VTQoSAP qx250vt-qos qx250vt qx250vt-emu; do
    check "man page of $m" sh -c "man -w $m | grep -q '/usr/share/man/man1/$m.1.gz'"
done
check "library's SONAME is libQX250VTAPI.so.1" sh -c \
    "objdump -p $libdir/libQX250VTAPI.so.1.0.0 | grep -Eq 'SONAME +libQX250VTAPI\.so\.1\$'"
check "development link points at the SONAME" \
    test "$(readlink "$libdir/libQX250VTAPI.so")" = libQX250VTAPI.so.1
for b in QX250VTQoSAP qx250vt-qos; do
    check "$b needs libQX250VTAPI.so.1" sh -c \
        "readelf -d /usr/bin/$b | grep -q 'NEEDED.*\[libQX250VTAPI\.so\.1\]'"
done
check "library depends only on libpcap and the C/C++ runtime" sh -c \
    "dpkg-query -W -f='\${Depends}' libqx250vtapi1 | tr ',' '\n' | sed 's/ *(.*//; s/ //g' |
     grep -vxE 'libpcap0\.8|libc6|libgcc-s1|libstdc\+\+6' | (! grep .)"
check "library found by the loader" sh -c "ldconfig -p | grep -q 'libQX250VTAPI.so.1 '"
check "desktop entry valid" desktop-file-validate /usr/share/applications/qx250vt.desktop
check "metainfo valid" appstreamcli validate --no-net \
    /usr/share/metainfo/org.qx250vt.qx250vt.metainfo.xml

echo "== getcap -r /usr"
getcap -r /usr 2>/dev/null | sed 's/^/     /'
# Of the packages' files (other packages may have theirs), the helper alone, cap_net_raw alone.
dpkg -L "${packages[@]}" | while read -r f; do
    if [ -f "$f" ] && [ ! -L "$f" ]; then getcap "$f"; fi
done >"$tmp/caps" 2>/dev/null
check "the helper alone has a capability, cap_net_raw alone" \
    test "$(cat "$tmp/caps")" = "$helper cap_net_raw=ep"
check "the helper is root:$group, mode 0750" \
    test "$(stat -c '%A %U %G' "$helper")" = "-rwxr-x--- root $group"
check "no setuid or setgid file" sh -c \
    "! dpkg -L ${packages[*]} | xargs -d '\n' stat -c %A 2>/dev/null | grep -q '^...s\|^......s'"

# A C client against the installed header and library, found through pkg-config.
printf '#include <qx250vtapi.h>\nint main(void){char v[64];return Torvo_SYS_GetAPIVerNum(v)?0:1;}\n' \
    >"$tmp/use.c"
check "a C program builds with pkg-config and runs" sh -c \
    "cc $tmp/use.c -o $tmp/use \$(pkg-config --cflags --libs qx250vtapi) && $tmp/use"

# An ordinary user, empty home: the runner's demo test writes its report and a verdict.
as_user qx250vt-qos run --demo --time 5 >"$tmp/demo.log" 2>&1 && demo=0 || demo=$?
check "demo run by a user ends with a verdict (status 0 or 1, was $demo)" test "$demo" -le 1
check "demo run wrote its report under the user's home" sh -c "ls $home/Log/*.csv"
check "verdict line printed" grep -q 'Priorities honoured:' "$tmp/demo.log"
[ "$demo" -le 1 ] || cat "$tmp/demo.log"

# The launcher makes the working folder with its sub-folders and the default configuration.
as_user env QT_QPA_PLATFORM=offscreen timeout 3 qx250vt >/dev/null 2>&1 || true
for d in cfg Log Plot Alarm; do check "launcher made ~/QX-250VT/$d" test -d "$home/QX-250VT/$d"; done
check "launcher gave the default configuration" test -f "$home/QX-250VT/cfg/testcfg.cfg"

# Capture rights (README.Debian). Outside the group: the helper may not be run, and the runner
# says how to get the right.
check "a user outside the group may not run the helper" sh -c \
    "runuser -u $user -- $helper </dev/null 2>&1 | grep -q 'Permission denied'"
as_user qx250vt-qos run --time 5 --config /usr/share/qx250vt/examples/qos-8-streams.cfg \
    >"$tmp/outside.log" 2>&1 && outside=0 || outside=$?
check "outside the group the runner ends without a verdict (status 2, was $outside)" \
    test "$outside" -eq 2
check "and says how to get the right" \
    grep -qF 'join the group qx250vt once (sudo adduser $USER qx250vt) and log in again' \
    "$tmp/outside.log"
[ "$outside" -eq 2 ] || cat "$tmp/outside.log"
adduser --quiet "$user" "$group"
check "a member of the group may run the helper" runuser -u "$user" -- test -x "$helper"

# The member runs a real test against the installed emulator through the helper, in a network
# namespace of its own, as a user would against a tester.
netns_run=$(dirname "$0")/../scripts/qx-netns-run
"$netns_run" --emu /usr/bin/qx250vt-emu -- runuser -u "$user" -- env -i HOME="$home" \
    PATH=/usr/bin:/bin LANG=C.UTF-8 sh -c 'cd "$HOME" && exec qx250vt-qos run --time 5 \
    --config /usr/share/qx250vt/examples/qos-8-streams.cfg' >"$tmp/real.log" 2>&1 &&
    real=0 || real=$?
check "a member of the group runs a test against the emulator through the helper (status $real)" \
    test "$real" -eq 0
[ "$real" -eq 0 ] || cat "$tmp/real.log"

# A Qt style plugin of the user's own, chosen with QT_PLUGIN_PATH and QT_STYLE_OVERRIDE, runs
# inside the program: it writes its process's capability sets, which must be empty, and ends it.
mkdir -p "$tmp/plugin" "$home/plugins/styles"
cat >"$tmp/plugin/capsstyle.cpp" <<'EOF'
#include <QStyleFactory>
#include <QStylePlugin>
#include <cstdlib>
#include <fstream>
#include <string>
class CapsStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "capsstyle.json")
public:
    QStyle* create(const QString&) override {
        std::ifstream status("/proc/self/status");
        std::ofstream out(std::string(std::getenv("HOME")) + "/caps.txt");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Cap", 0) == 0)
                out << line << "\n";
        out.close();
        std::_Exit(0); // seen what it came for
        return QStyleFactory::create("Fusion");
    }
};
#include "capsstyle.moc"
EOF
echo '{ "Keys": [ "qxcaps" ] }' >"$tmp/plugin/capsstyle.json"
moc=$(pkg-config --variable=libexecdir Qt6Core)/moc
check "a style plugin builds" sh -c "cd $tmp/plugin &&
    $moc \$(pkg-config --cflags Qt6Widgets) capsstyle.cpp -o capsstyle.moc &&
    c++ -std=c++17 -fPIC -shared capsstyle.cpp -o $home/plugins/styles/libqxcapsstyle.so \
    \$(pkg-config --cflags --libs Qt6Widgets)"
chown -R "$user:" "$home/plugins"
as_user env QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$home/plugins" QT_STYLE_OVERRIDE=qxcaps \
    timeout 5 QX250VTQoSAP --demo >/dev/null 2>&1 || true
echo "== the plugin's capability sets, in QX250VTQoSAP run by a member of the group"
sed 's/^/     /' "$home/caps.txt" 2>/dev/null || true
check "the user's plugin ran inside the program" test -s "$home/caps.txt"
check "and with no capability (CapEff and CapPrm 0)" sh -c \
    "grep -qx 'CapEff:[[:space:]]*0000000000000000' $home/caps.txt &&
     grep -qx 'CapPrm:[[:space:]]*0000000000000000' $home/caps.txt"

echo "== apt purge ${packages[*]}"
apt_quiet purge -y -q "${packages[@]}"
snapshot >"$tmp/after"
for p in "${packages[@]}"; do
    check "$p gone" sh -c "! dpkg -L $p"
done
check "library gone from the loader's cache" sh -c "! ldconfig -p | grep -q libQX250VTAPI"
if diff "$tmp/before" "$tmp/after" >"$tmp/diff"; then
    echo "ok   nothing left behind"
else
    echo "FAIL files differ after the purge:"
    cat "$tmp/diff"
    fail=1
fi
[ $fail -eq 0 ] && echo "test-install: all checks passed"
exit $fail
