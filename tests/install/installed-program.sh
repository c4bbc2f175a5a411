#!/usr/bin/env bash
# The program as a user gets it: installed with `cmake --install` into a temporary prefix
# ("install"), or from the Debian package unpacked with dpkg-deb into a temporary root
# ("package"). Checks the tree (programs, the private callback library found through the run
# path and bound at load time, table file, help, desktop entry, icons, manual pages, copyright),
# then starts the installed program with a fresh home: under an X server it shows the control
# panel and the first-start help (so it found its table file and its help file); offscreen it
# runs until SIGTERM, ends with 0 and has written its settings into ~/.config/Lorimbel, not
# beside itself.
#   installed-program.sh install|package BUILD_DIR
set -u
mode=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Started inside the X server: the program with the given home, and its windows.
if [ "$mode" = --inner-x ]; then
    program=$build
    "$program" >"$HOME/x.log" 2>&1 &
    pid=$!
    titles=("CS1x Control Panel" "Lorimbel Help")
    # Waits for the windows as long as the program runs (a loaded machine is slow to show them).
    shown() {
        local windows t
        windows=$(xwininfo -root -tree)
        for t in "${titles[@]}"; do grep -q "\"$t\"" <<<"$windows" || return 1; done
    }
    waited=0
    while kill -0 "$pid" 2>/dev/null && ! shown && [ $waited -lt 1200 ]; do
        sleep 0.1; waited=$((waited + 1))
    done
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "FAILED: the program ended by itself: $(cat "$HOME/x.log")"; exit 1
    fi
    windows=$(xwininfo -root -tree)
    code=0
    for title in "${titles[@]}"; do
        if grep -q "\"$title\"" <<<"$windows"; then
            echo "window \"$title\" is shown"
        else
            echo "FAILED: no window \"$title\" on the display"; code=1
        fi
    done
    kill -TERM "$pid"
    wait "$pid" || { echo "FAILED: exit code $? under X: $(cat "$HOME/x.log")"; code=1; }
    exit $code
fi

case $mode in
install)
    root=$work/prefix
    cmake --install "$build" --prefix "$root" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; exit 1; }
    prefix=$root
    ;;
package)
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; exit 1; }
    deb=$(ls "$work"/pkg/lorimbel_*.deb)
    echo "package $(basename "$deb"), $(stat -c %s "$deb") bytes"
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in libqt6widgets6 librtmidi6 libc6 fonts-dejavu-core; do
        grep -q "$needed" <<<"$depends" || fail "Depends has no $needed: $depends"
    done
    # The private libraries come with the package; no other package provides them.
    grep -q -E "kestril|lorimbel" <<<"$depends" && fail "Depends names a library of the package"
    [ "$(dpkg-deb -f "$deb" Package)" = lorimbel ] || fail "package name"
    # Debian's package checker finds no error (the ldconfig call CPack adds for the private
    # library folder is only a warning).
    lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
        fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
    root=$work/root
    dpkg-deb -x "$deb" "$root" || exit 1
    # The AppStream file with the desktop entry and icon it names, as installed.
    appstreamcli validate-tree --no-net --no-color "$root" >"$work/tree.log" 2>&1 ||
        fail "appstreamcli validate-tree: $(cat "$work/tree.log")"
    prefix=$root/usr
    ;;
*)
    echo "usage: $0 install|package BUILD_DIR"; exit 2 ;;
esac

for f in bin/lorimbel bin/cs1x-sim bin/cs1x-transfer bin/smfdump lib/lorimbel/libkestril.so \
    share/lorimbel/constant.dll share/lorimbel/LORIMBEL.HLP share/applications/lorimbel.desktop \
    share/metainfo/io.github.lorimbel.Lorimbel.metainfo.xml share/mime/packages/lorimbel-sysex.xml \
    share/icons/hicolor/scalable/apps/lorimbel.svg share/icons/hicolor/16x16/apps/lorimbel.png \
    share/icons/hicolor/48x48/apps/lorimbel.png share/icons/hicolor/256x256/apps/lorimbel.png \
    share/man/man1/lorimbel.1.gz share/man/man1/cs1x-sim.1.gz share/man/man1/smfdump.1.gz \
    share/man/man1/cs1x-transfer.1.gz share/doc/lorimbel/copyright; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for notice in "GPL-3.0-or-later" "Nicolas Froidure" "CC-BY-SA-3.0" "Gerardo Marset" "Yubatake"; do
    grep -q "$notice" "$prefix/share/doc/lorimbel/copyright" || fail "copyright lacks $notice"
done

# The callback library: needed by name, found through the run path, bound when the program loads.
dynamic=$(readelf -d "$prefix/bin/lorimbel")
grep -q 'NEEDED.*\[libkestril.so\]' <<<"$dynamic" || fail "lorimbel does not need libkestril.so"
grep -q 'RUNPATH.*\[\$ORIGIN/../lib/lorimbel\]' <<<"$dynamic" || fail "run path: $dynamic"
grep -q -E 'FLAGS.*(BIND_NOW|NOW)' <<<"$dynamic" || fail "lorimbel is not bound at load time"
resolved=$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/lorimbel")
found=$(sed -n 's/^\s*libkestril.so => \(.*\) (0x.*$/\1/p' <<<"$resolved")
[ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$prefix/lib/lorimbel/libkestril.so")" ] ||
    fail "libkestril.so is not found in the installed tree: $(grep kestril <<<"$resolved")"
grep -q "not found" <<<"$resolved" && fail "libraries not found: $(grep 'not found' <<<"$resolved")"

# The tools start from the installed tree.
"$prefix/bin/lorimbel" --version | grep -q "^Lorimbel V1.22a" || fail "lorimbel --version"
"$prefix/bin/cs1x-sim" --help | grep -q "Usage: cs1x-sim" || fail "cs1x-sim --help"
"$prefix/bin/cs1x-transfer" --help 2>&1 | grep -q "cs1x-transfer --list" || fail "cs1x-transfer --help"
"$prefix/bin/smfdump" 2>&1 | grep -q "usage: smfdump" || fail "smfdump usage"

# A fresh home with the built-in virtual CS1x chosen, so going online asks nothing. The
# installed program's folder could be written here (it is ours): the settings still go to the
# user's configuration folder.
fresh_home() {
    local home=$1
    mkdir -p "$home/.config/Lorimbel"
    printf '[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n' >"$home/.config/Lorimbel/Lorimbel.ini"
}
unset LORIMBEL_INI XDG_CONFIG_HOME LD_LIBRARY_PATH

if command -v Xvfb >/dev/null; then
    fresh_home "$work/xhome"
    HOME=$work/xhome env -u QT_QPA_PLATFORM "$here/../support/with-xvfb.sh" \
        bash "$0" --inner-x "$prefix/bin/lorimbel" || fail "under an X server"
else
    echo "Xvfb is not installed: the X server run is skipped"
fi

home=$work/home
fresh_home "$home"
HOME=$home QT_QPA_PLATFORM=offscreen "$prefix/bin/lorimbel" >"$work/out.log" 2>&1 &
pid=$!
sleep 4
if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    wait "$pid"
    code=$?
    [ $code -eq 0 ] || fail "offscreen: exit code $code: $(cat "$work/out.log")"
else
    wait "$pid"
    fail "offscreen: the program ended by itself with $?: $(cat "$work/out.log")"
fi
ini=$home/.config/Lorimbel/Lorimbel.ini
grep -q '^ShowHelp=0' "$ini" || fail "settings not written at exit: $(cat "$ini")"
grep -q '^MidiOut=Virtual CS1x' "$ini" || fail "the chosen port was not kept: $(cat "$ini")"
[ -e "$prefix/bin/Lorimbel.ini" ] && fail "settings written beside the installed program"

# --ini names another settings file, as LORIMBEL_INI does.
if [ "$mode" = install ]; then
    printf '[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n' >"$work/other.ini"
    HOME=$work/home2 QT_QPA_PLATFORM=offscreen "$prefix/bin/lorimbel" --ini "$work/other.ini" \
        >"$work/out2.log" 2>&1 &
    pid=$!
    sleep 3
    kill -TERM "$pid"
    wait "$pid" || fail "--ini: exit code $?: $(cat "$work/out2.log")"
    grep -q '^ShowHelp=0' "$work/other.ini" || fail "--ini: settings not written there"
    [ -e "$work/home2/.config/Lorimbel/Lorimbel.ini" ] && fail "--ini: settings written in the home"
fi

[ $failed -eq 0 ] && echo "passed ($mode)"
exit $failed
