#!/usr/bin/env python3
"""Prints the folder-level include graph of the game's sources and any include circle.

Each line "a -> b (n)" says n files of folder a include a header of folder b. Then the
circles among the layered folders (game, world, fx, net), each with the files behind its
edges, and any way back up to game from world, fx or net through the other folders (the
Game owns app, ui, render and persist, which read it back, so a path through them closes
a circle too). The match's library (core, world, match) must include nothing outside it.
The exit status is 1 when there is any of these.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

SOURCE_DIRS = ["app", "core", "game", "match", "world", "fx", "render", "ui", "audio", "persist", "net", "platform"]
LAYERED = {"game", "match", "world", "fx", "net"}
# Linked alone by the headless match: no window, audio, files or network.
MATCH_LIBRARY = {"core", "world", "match"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def edges(root):
    graph = defaultdict(lambda: defaultdict(set))
    for folder in SOURCE_DIRS:
        for path in sorted((root / folder).glob("*.[ch]*")):
            for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                if target != folder and target in SOURCE_DIRS:
                    graph[folder][target].add(path.name)
    return graph


def circles(graph, folders):
    # Tarjan's strongly connected components over the given folders' edges; groups of more
    # than one folder are circles.
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in graph.get(v, {}):
            if w not in folders:
                continue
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
                groups.append(sorted(group))

    for v in folders:
        if v not in index:
            visit(v)
    return groups


def path_to(graph, start, goal):
    # Breadth-first: the shortest chain of folders from start to goal, or None.
    previous = {start: None}
    queue = [start]
    while queue:
        v = queue.pop(0)
        if v == goal:
            chain = []
            while v is not None:
                chain.append(v)
                v = previous[v]
            return chain[::-1]
        for w in sorted(graph.get(v, {})):
            if w not in previous:
                previous[w] = v
                queue.append(w)
    return None


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    graph = edges(root)
    for folder in SOURCE_DIRS:
        for target, files in sorted(graph.get(folder, {}).items()):
            print(f"{folder} -> {target} ({len(files)})")
    groups = circles(graph, [f for f in SOURCE_DIRS if f in LAYERED])
    for group in groups:
        print("circle: " + " <-> ".join(group))
        # The files behind each edge inside the circle, to show where to cut.
        for a in group:
            for b in group:
                if b in graph.get(a, {}):
                    print(f"  {a} -> {b}: {' '.join(sorted(graph[a][b]))}")
    if not groups:
        print("no circles among " + ", ".join(sorted(LAYERED)))
    upward = False
    for lower in sorted(LAYERED - {"game"}):
        chain = path_to(graph, lower, "game")
        if chain:
            upward = True
            print("back up to game: " + " -> ".join(chain))
    if not upward:
        print("no way back up to game from " + ", ".join(sorted(LAYERED - {"game"})))
    outside = False
    for folder in sorted(MATCH_LIBRARY):
        for target, files in sorted(graph.get(folder, {}).items()):
            if target not in MATCH_LIBRARY:
                outside = True
                print(f"match library includes {target}: {folder}/ {' '.join(sorted(files))}")
    if not outside:
        print("the match library (" + ", ".join(sorted(MATCH_LIBRARY)) + ") includes only itself")
    return 1 if groups or upward or outside else 0


if __name__ == "__main__":
    sys.exit(main())
