#!/usr/bin/env bash
# The files the desktop reads pass their validators: the menu entry (desktop-file-validate),
# the AppStream description (appstreamcli, without the network), the icon's PNG sizes, and the
# manual pages, which must format without a warning.
#   desktop-files.sh SOURCE_DIR
set -u
src=$1
failed=0
fail() { echo "FAILED: $*"; failed=1; }

desktop-file-validate "$src/data/desktop/lorimbel.desktop" || fail "desktop-file-validate"
grep -q '^Categories=Audio;Midi;AudioVideo;$' "$src/data/desktop/lorimbel.desktop" ||
    fail "the menu entry's categories"
# A file manager opens MIDI and SysEx files with the program, handing it the file.
grep -q '^Exec=lorimbel %f$' "$src/data/desktop/lorimbel.desktop" || fail "the menu entry's Exec"
grep -q '^MimeType=audio/midi;audio/x-midi;application/x-sysex;$' \
    "$src/data/desktop/lorimbel.desktop" || fail "the menu entry's MIME types"
# The SysEx type the program brings along names .syx files (MIDI files are the system's own).
mime=$(mktemp -d)
mkdir -p "$mime/packages"
cp "$src/data/desktop/lorimbel-sysex.xml" "$mime/packages/"
[ -f /usr/share/mime/packages/freedesktop.org.xml ] && cp /usr/share/mime/packages/freedesktop.org.xml "$mime/packages/"
if update-mime-database "$mime" >/dev/null 2>&1; then
    grep -q '^application/x-sysex:\*\.syx$' "$mime/globs" || fail "no .syx in the SysEx type"
    if [ -f "$mime/packages/freedesktop.org.xml" ]; then
        grep -q '^audio/midi:\*\.mid$' "$mime/globs" || fail "no .mid in the system's MIDI type"
    fi
else
    fail "update-mime-database does not take lorimbel-sysex.xml"
fi
rm -rf "$mime"
appstreamcli validate --no-net --no-color "$src/data/desktop/io.github.lorimbel.Lorimbel.metainfo.xml" ||
    fail "appstreamcli validate"

# Each PNG is the square of the size its name gives (width and height from its header).
for png in "$src"/data/desktop/icons/lorimbel-*.png; do
    size=${png##*-}
    size=${size%.png}
    read -r width height < <(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", "not a PNG"
print(*struct.unpack(">II", data[16:24]))' "$png") || { fail "$png is not a PNG"; continue; }
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x$height"
done
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$src/data/desktop/icons/lorimbel-$size.png" ] || fail "no icon of $size px"
done

# The screenshot the AppStream file names is in the sources, at the size it gives.
shot=$src/docs/screenshots/control-panel.png
if [ -f "$shot" ]; then
    want=$(sed -n 's/.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)".*/\1 \2/p' \
        "$src/data/desktop/io.github.lorimbel.Lorimbel.metainfo.xml")
    have=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read(24)
print(*struct.unpack(">II", data[16:24]))' "$shot")
    [ "$want" = "$have" ] || fail "the screenshot is $have, the AppStream file says $want"
else
    fail "no screenshot $shot"
fi

for page in "$src"/data/man/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    name=$(basename "$page" .1)
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "$name has no NAME"
done

[ $failed -eq 0 ] && echo "passed"
exit $failed
