#!/usr/bin/env python3
"""Fails when an include in src/ goes against the layers of the program.

  platform <- callbacks <- midi <- smf, cs1x, sim, library <- controls <- the windows
  (cs1x/ui, editor, banktools, player, monitor, shell); library/search sits with the windows
  because it reads performances with the editor's parameter tables, but has no widgets

- A file includes nothing of a higher layer (modules of one layer may use each other).
- The engine (callbacks, midi, smf, cs1x outside cs1x/ui, sim, library and library/search)
  includes no Qt Widgets header and none of the platform's widget adapters (platform/ui), so it
  builds and is tested without a window.
- The windows reach each other through the program-wide objects of shell/ProgramObjects.h: a
  window's header includes no other window's header (it names the others by the forward
  declarations there), and a window outside the shell includes no shell header but that one.
  The shell itself makes the windows, so its .cpp files may include theirs.
- An engine library links no widget library (Qt6::Widgets, the platform's widget adapters, the
  controls).

Usage: check-layers.py SOURCE-ROOT [QT-WIDGETS-INCLUDE-DIR]
"""
import glob
import os
import re
import sys

LAYERS = {
    "platform": 0,
    "callbacks": 1,
    "midi": 2,
    "smf": 3, "cs1x": 3, "sim": 3, "library": 3,
    "controls": 4,
    # The search by sound reads performances with the editor's widget-free parameter tables.
    "library/search": 5,
    "cs1x/ui": 5, "editor": 5, "banktools": 5, "player": 5, "monitor": 5, "shell": 5,
}
ENGINE = {"callbacks", "midi", "smf", "cs1x", "sim", "library", "library/search"}
WINDOWS = {"cs1x/ui", "editor", "banktools", "player", "monitor", "shell"}
PROGRAM_OBJECTS = "shell/ProgramObjects.h"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def module_of(path):
    """The module of a path relative to src/ (or of an include such as "cs1x/ui/X.h")."""
    parts = path.split("/")
    if len(parts) >= 3 and parts[0] == "cs1x" and parts[1] == "ui":
        return "cs1x/ui"
    if len(parts) >= 3 and parts[0] == "library" and parts[1] == "search":
        return "library/search"
    return parts[0] if len(parts) >= 2 and parts[0] in LAYERS else None


def widgets_headers(qt_dir):
    if not qt_dir:
        found = glob.glob("/usr/include/*/qt6/QtWidgets") + glob.glob("/usr/include/qt6/QtWidgets")
        qt_dir = found[0] if found else None
    if not qt_dir or not os.path.isdir(qt_dir):
        sys.exit("check-layers: the Qt Widgets headers were not found")
    return {name for name in os.listdir(qt_dir) if not name.endswith(".h")}


def problems(src, widgets):
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            here = module_of(rel)
            if here is None:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    bracket, target = m.groups()
                    where = f"src/{rel}:{number}: {here} includes {target}"
                    if here in ENGINE:
                        base = target.split("/")[-1]
                        if (target.startswith("QtWidgets") or target.startswith("platform/ui/")
                                or (bracket == "<" and "/" not in target and base in widgets)):
                            yield f"{where} (Qt Widgets in the engine)"
                            continue
                    other = module_of(target) if bracket == '"' else None
                    if other is None or other == here:
                        continue
                    if LAYERS[other] > LAYERS[here]:
                        yield f"{where} (a higher layer)"
                    elif here in WINDOWS and other in WINDOWS:
                        if other == "shell" and target != PROGRAM_OBJECTS:
                            yield f"{where} (windows reach the shell through {PROGRAM_OBJECTS})"
                        elif other != "shell" and rel.endswith(".h"):
                            yield (f"{where} (a window's header names other windows by the "
                                   f"declarations in {PROGRAM_OBJECTS})")


def link_problems(src):
    """An engine library links no widget library either (the includes would follow)."""
    for module in sorted(ENGINE):
        path = os.path.join(src, module, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                code = line.split("#", 1)[0]
                for widgets in ("Qt6::Widgets", "lorimbel_platform_ui", "lorimbel_controls"):
                    if widgets in code:
                        yield f"src/{module}/CMakeLists.txt:{number}: {module} links {widgets}"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    src = os.path.join(sys.argv[1], "src")
    found = list(problems(src, widgets_headers(sys.argv[2] if len(sys.argv) > 2 else None)))
    found += link_problems(src)
    for p in found:
        print(p)
    if found:
        print(f"{len(found)} against the layers")
        return 1
    print("includes follow the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
