#!/usr/bin/env bash
# Takes control-panel.png, the picture the AppStream file shows: the installed program's
# control panel, started with a fresh home on the built-in virtual CS1x under Xvfb and openbox,
# beside the icon at 256, 48 and 16 px. Needs Xvfb, openbox and ImageMagick (import, convert).
#   take-screenshot.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
icons=$here/../../data/desktop/icons
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/home/.config/Lorimbel"
printf '[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n[Last]\nShowHelp=0\nCPTop=40\nCPLeft=40\n' \
    >"$work/home/.config/Lorimbel/Lorimbel.ini"
display=:$((150 + RANDOM % 50))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=$display HOME=$work/home openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=$display HOME=$work/home env -u QT_QPA_PLATFORM -u LORIMBEL_INI -u XDG_CONFIG_HOME \
    "$work/prefix/bin/lorimbel" >/dev/null 2>&1 &
pids=("$!" "${pids[@]}")
sleep 9
DISPLAY=$display import -window root "$work/root.png"
# The window with openbox's frame: the client area is at (41, 60), 660 x 249.
convert "$work/root.png" -crop 680x290+31+31 +repage "$work/panel.png"
convert -size 1040x290 xc:'#d8dce0' "$work/panel.png" -geometry +0+0 -composite \
    "$icons/lorimbel-256.png" -geometry +700+17 -composite \
    "$icons/lorimbel-48.png" -geometry +976+17 -composite \
    "$icons/lorimbel-16.png" -geometry +992+81 -composite -strip -depth 8 "$here/control-panel.png"
echo "written $here/control-panel.png"
