#!/usr/bin/env python3
"""scripts/include_graph.py on small made-up trees: what it must fail on, and what it must pass."""
import importlib.util
import io
import sys
import tempfile
import unittest
from contextlib import redirect_stdout
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "include_graph.py"
spec = importlib.util.spec_from_file_location("include_graph", SCRIPT)
include_graph = importlib.util.module_from_spec(spec)
spec.loader.exec_module(include_graph)


def run(files, pending=None):
    # files: {"folder/name.cpp": ["other/header.h", ...]}; the pending list is the given one
    # (none by default), so the made-up tree is judged on its own.
    with tempfile.TemporaryDirectory() as root:
        for name, includes in files.items():
            path = Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("".join(f'#include "{target}"\n' for target in includes))
        saved, include_graph.PENDING = include_graph.PENDING, pending or {}
        saved_argv, sys.argv = sys.argv, ["include_graph.py", root]
        out = io.StringIO()
        try:
            with redirect_stdout(out):
                status = include_graph.main()
        finally:
            include_graph.PENDING, sys.argv = saved, saved_argv
        return status, out.getvalue()


class IncludeGraph(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("downward includes pass", {"ui/a.cpp": ["render/b.h", "game/c.h"], "game/c.h": ["match/d.h"]}, 0,
             "no include from a folder"),
            ("an upward include fails", {"persist/a.cpp": ["game/game.h"]}, 1, "upward include persist -> game: a.cpp"),
            ("a circle fails", {"render/a.cpp": ["ui/b.h"], "ui/b.h": ["render/a.h"]}, 1, "circle: render <-> ui"),
            ("the match library includes nothing outside", {"world/a.cpp": ["platform/b.h"]}, 1,
             "match library includes platform: world/ a.cpp"),
            ("a folder with no place fails", {"extra/a.cpp": ["core/b.h"]}, 1, "folder extra/ holds sources"),
        ]
        for name, files, want_status, want_line in cases:
            with self.subTest(name):
                status, out = run(files)
                self.assertEqual(status, want_status, out)
                self.assertIn(want_line, out)

    def test_pending_includes_only_shrink(self):
        pending = {("game", "ui"): {"game.h"}}
        status, out = run({"game/game.h": ["ui/menu.h"], "ui/menu.cpp": ["game/game.h"]}, pending)
        self.assertEqual(status, 0, out)
        self.assertIn("pending upward include game -> ui: game.h", out)
        # Cut, but still listed: the list must be brought up to date.
        status, out = run({"ui/menu.cpp": ["game/game.h"]}, pending)
        self.assertEqual(status, 1, out)
        self.assertIn("no longer in game.h", out)
        # Another file taking the same way up is not covered by the entry.
        status, out = run({"game/game.h": ["ui/menu.h"], "game/other.cpp": ["ui/menu.h"]}, pending)
        self.assertEqual(status, 1, out)
        self.assertIn("upward include game -> ui: other.cpp", out)


if __name__ == "__main__":
    unittest.main()
