#!/usr/bin/env python3
"""Fails when an include in src/ goes against the layers of the program.

  platform <- callbacks <- midi <- the engine (smf, cs1x and its parts, sim, library, player,
  monitor) <- core <- controls and the platform's widget adapters (platform/ui) <- the windows
  (windows/ and one folder per window) <- shell

- A file includes nothing of a higher layer (modules of one layer may use each other).
- Below the windows nothing includes Qt Widgets, the platform's widget adapters
  (platform/ui), a window's header or the window globals (windows/ProgramObjects.h), so the
  engine and the core build and are tested without a window.
- The windows include the core and the window globals, never the shell: the shell is the
  composition root that makes them.
- The module include graph has no cycle (a module is a folder: cs1x/store, windows/editor,
  ...; a window folder may include another only one way).
- An engine library links no widget library (Qt6::Widgets, the platform's widget adapters,
  the controls).

Usage: check-layers.py SOURCE-ROOT [QT-WIDGETS-INCLUDE-DIR]
"""
import glob
import os
import re
import sys

# Layers by top folder; a module is a folder below src/ (two levels for cs1x, library and
# windows).
LAYERS = {
    "platform": 0,
    "callbacks": 1,
    "midi": 2,
    "smf": 3, "cs1x": 3, "sim": 3, "library": 3, "player": 3, "monitor": 3,
    "core": 4,
    "controls": 5,
    "windows": 6,
    "shell": 7,
}
# The platform's widget adapters sit with the controls, above everything without widgets.
MODULE_LAYERS = {"platform/ui": LAYERS["controls"]}
NESTED = {"cs1x", "library", "windows", "platform"}
WINDOW_GLOBALS = "windows/ProgramObjects.h"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def module_of(path):
    """The module of a path relative to src/ (or of an include such as "cs1x/store/X.h")."""
    parts = path.split("/")
    if len(parts) < 2 or parts[0] not in LAYERS:
        return None
    if parts[0] in NESTED and len(parts) >= 3:
        return parts[0] + "/" + parts[1]
    return parts[0]


def top_of(module):
    return module.split("/")[0]


def layer_of(module):
    return MODULE_LAYERS.get(module, LAYERS[top_of(module)])


def below_windows(module):
    """Modules that build without widgets: everything under the controls."""
    return layer_of(module) < LAYERS["controls"]


def widgets_headers(qt_dir):
    if not qt_dir:
        found = glob.glob("/usr/include/*/qt6/QtWidgets") + glob.glob("/usr/include/qt6/QtWidgets")
        qt_dir = found[0] if found else None
    if not qt_dir or not os.path.isdir(qt_dir):
        sys.exit("check-layers: the Qt Widgets headers were not found")
    return {name for name in os.listdir(qt_dir) if not name.endswith(".h")}


def includes(src):
    """(file relative to src/, line number, bracket, target) of every include."""
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        yield rel, number, m.group(1), m.group(2)


def problems(src, widgets, graph):
    for rel, number, bracket, target in includes(src):
        here = module_of(rel)
        if here is None:
            continue
        where = f"src/{rel}:{number}: {here} includes {target}"
        if below_windows(here):
            base = target.split("/")[-1]
            if (target.startswith("QtWidgets") or target.startswith("platform/ui/")
                    or (bracket == "<" and "/" not in target and base in widgets)):
                yield f"{where} (Qt Widgets below the windows)"
                continue
        other = module_of(target) if bracket == '"' else None
        if other is None or other == here:
            continue
        if os.path.exists(os.path.join(src, target)):
            graph.setdefault(here, set()).add(other)
        if layer_of(other) > layer_of(here):
            yield f"{where} (a higher layer)"
        elif top_of(here) == "windows" and top_of(other) == "shell":
            yield f"{where} (windows reach the program through the core and {WINDOW_GLOBALS})"


def cycles(graph):
    """The strongly connected groups of more than one module (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def link_problems(src):
    """A library below the windows links no widget library either (the includes would follow).
    The platform's widget adapters are the one library of such a folder that may."""
    link = re.compile(r"target_link_libraries\(\s*(\S+)([^)]*)\)", re.S)
    for path in sorted(glob.glob(os.path.join(src, "**", "CMakeLists.txt"), recursive=True)):
        rel = os.path.relpath(os.path.dirname(path), src).replace(os.sep, "/")
        module = module_of(rel + "/x")
        if module is None or not below_windows(module):
            continue
        with open(path, encoding="utf-8") as f:
            text = "\n".join(line.split("#", 1)[0] for line in f)
        for m in link.finditer(text):
            target, libraries = m.group(1), m.group(2)
            if target == "lorimbel_platform_ui":
                continue
            number = text.count("\n", 0, m.start()) + 1
            for widgets in ("Qt6::Widgets", "lorimbel_platform_ui", "lorimbel_controls",
                            "lorimbel_windows", "lorimbel_program_objects"):
                if re.search(r"(?<![\w:])" + re.escape(widgets) + r"\b", libraries):
                    yield f"src/{rel}/CMakeLists.txt:{number}: {target} links {widgets}"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    src = os.path.join(sys.argv[1], "src")
    graph = {}
    found = list(problems(src, widgets_headers(sys.argv[2] if len(sys.argv) > 2 else None), graph))
    for group in cycles(graph):
        found.append("a circle of includes between the modules " + ", ".join(group))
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
