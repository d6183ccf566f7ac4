#!/usr/bin/env python3
"""Prints the folder-level include graph of the game's sources and checks its layering.

Each line "a -> b (n)" says n files of folder a include a header of folder b. The folders
are layered, lowest first, as LAYERS lists them; a folder includes only folders below it.
Then come any include circle, any include from a folder to one not below it (with the files
behind it) besides the PENDING ones still to be cut, any folder with sources that LAYERS does not place, and any include out of the
match library or the replay library. The exit status is 1 when there is any of these.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

# Lowest first: each folder may include only the folders before it.
LAYERS = [
    "core",      # vector math, generator, records shared by all
    "platform",  # SDL2 + OpenGL behind raylib's names
    "world",     # the arena's records and rules
    "match",     # the headless match
    "replay",    # replay files and the match played from them
    "input",     # device snapshot, input mapping, key bindings
    "audio",     # synthesiser, sound bank, music
    "fx",        # the presentation of events: particles, grid, texts
    "net",       # lobby client, peer link, wire, sync records
    "persist",   # data folder, settings, high scores, replay files
    "game",      # the Game: match, presentation and online play composed
    "render",    # drawing the world, post-processing
    "ui",        # HUD, menus and screens, drawn from a read-only frame view
    "app",       # the App: the frame step, menus' requests, options, the automated run
    "verify",    # lumivex-verify, a program on the replay library
    "tools",     # lumivex_icons, a program on the drawing
]
RANK = {folder: rank for rank, folder in enumerate(LAYERS)}
# Folders that hold no C++ sources of the game (or only tests and scripts).
NOT_LAYERED = {"tests", "bench", "fuzz", "scripts", "lobby", "dist", "cmake", "build"}
# Libraries linked alone: the headless match, and the verifier's replay library on it.
LIBRARIES = {
    "match library": {"core", "world", "match"},
    "replay library": {"core", "world", "match", "replay"},
}
# Upward includes allowed for a while during a move: (from, to) -> the files. Any other upward include fails, and so does an
# entry here that no longer occurs, so the list only shrinks. None remain.
PENDING = {}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")


def sources(folder):
    return sorted(p for p in folder.iterdir() if p.is_file() and SOURCE.search(p.name))


def edges(root):
    graph = defaultdict(lambda: defaultdict(set))
    for folder in LAYERS:
        if not (root / folder).is_dir():
            continue
        for path in sources(root / folder):
            for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                if target != folder and target in RANK:
                    graph[folder][target].add(path.name)
    return graph


def circles(graph):
    # Tarjan's strongly connected components; groups of more than one folder are circles.
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in graph.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group, key=RANK.get))

    for v in LAYERS:
        if v not in index:
            visit(v)
    return groups


def unplaced(root):
    # Top-level folders with C++ sources that LAYERS does not place.
    found = []
    for folder in sorted(p for p in root.iterdir() if p.is_dir() and not p.name.startswith(".")):
        name = folder.name
        if name in RANK or name in NOT_LAYERED or name.startswith("build"):
            continue
        if sources(folder):
            found.append(name)
    return found


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    graph = edges(root)
    for folder in LAYERS:
        for target, files in sorted(graph.get(folder, {}).items(), key=lambda item: RANK[item[0]]):
            print(f"{folder} -> {target} ({len(files)})")
    failed = False

    # Circles are judged without the pending edges, which close the one they are known for.
    strict = {a: {b: files - PENDING.get((a, b), set()) for b, files in targets.items()} for a, targets in graph.items()}
    strict = {a: {b: files for b, files in targets.items() if files} for a, targets in strict.items()}
    groups = circles(strict)
    for group in groups:
        failed = True
        print("circle: " + " <-> ".join(group))
    if not groups:
        print(f"no circles among the {len(LAYERS)} folders" + (" once the pending includes are cut" if PENDING else ""))

    upward = [(a, b) for a in LAYERS for b in strict.get(a, {}) if RANK[b] >= RANK[a]]
    for a, b in sorted(upward, key=lambda edge: (RANK[edge[0]], RANK[edge[1]])):
        failed = True
        print(f"upward include {a} -> {b}: {' '.join(sorted(strict[a][b]))}")
    if not upward:
        print("no include from a folder to one not below it: " + " < ".join(LAYERS))
    for (a, b), files in sorted(PENDING.items()):
        present = graph.get(a, {}).get(b, set()) & files
        if present:
            print(f"pending upward include {a} -> {b}: {' '.join(sorted(present))}")
        gone = files - present
        if gone:
            failed = True
            print(f"pending include {a} -> {b} no longer in {' '.join(sorted(gone))}: take it off the list")

    for name in unplaced(root):
        failed = True
        print(f"folder {name}/ holds sources but has no place in the layers")

    for library, folders in LIBRARIES.items():
        outside = False
        for folder in sorted(folders, key=RANK.get):
            for target, files in sorted(graph.get(folder, {}).items()):
                if target not in folders:
                    outside = failed = True
                    print(f"{library} includes {target}: {folder}/ {' '.join(sorted(files))}")
        if not outside:
            print(f"the {library} ({', '.join(sorted(folders, key=RANK.get))}) includes only itself")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
