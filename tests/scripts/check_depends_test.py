#!/usr/bin/env python3
"""The dependency check against small trees of its own: it passes a tree whose includes and
links keep to the READMEs and fails on each kind of arrow a README does not allow."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_depends.py"

README = "# {name}\n\n## What it may use\n\nDepends on: {deps}\n\nLibraries: Boost.Asio/Beast.\n"
TREE = {
    "base": ("nothing of ours", "add_library(vantrel_base STATIC a.cpp)\n"
             "target_link_libraries(vantrel_core INTERFACE vantrel_base)\n",
             {"a.cpp": '#include "base/a.h"\n#include <vector>\n#include <sys/stat.h>\n'}),
    "link": ("base/", "add_library(vantrel_link STATIC b.cpp)\n"
             "target_link_libraries(vantrel_link PUBLIC vantrel_base\n  Threads::Threads)\n"
             "target_link_libraries(vantrel_core INTERFACE vantrel_link)\n",
             {"b.cpp": '#include "link/b.h"\n#include "base/a.h"\n'}),
    "ui": ("base/, link/", "add_library(vantrel_ui STATIC c.cpp)\n"
           "# target_link_libraries(vantrel_ui PRIVATE vantrel_web)\n"
           "target_link_libraries(vantrel_ui PUBLIC vantrel_core)\n",
           {"c.cpp": '#include "link/b.h"\n', "sub/d.h": '#include "base/a.h"\n'}),
    "web": ("base/", "add_library(vantrel_web STATIC e.cpp)\n"
            "target_link_libraries(vantrel_web PRIVATE vantrel_base)\n",
            {"e.cpp": '#include "base/a.h"\n'}),
}


def make_tree(root, change=None):
    for name, (deps, cmake, sources) in TREE.items():
        folder = root / "src" / name
        folder.mkdir(parents=True)
        (folder / "README.md").write_text(README.format(name=name, deps=deps))
        (folder / "CMakeLists.txt").write_text(cmake)
        for path, text in sources.items():
            (folder / path).parent.mkdir(parents=True, exist_ok=True)
            (folder / path).write_text(text)
    if change:
        path, text = change
        (root / "src" / path).write_text(text)


def run(change=None):
    with tempfile.TemporaryDirectory() as tmp:
        make_tree(pathlib.Path(tmp), change)
        done = subprocess.run([sys.executable, str(SCRIPT), "--root", tmp],
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout + done.stderr


class CheckDependsTest(unittest.TestCase):
    def test_a_tree_that_keeps_to_its_readmes_passes(self):
        status, output = run()
        self.assertEqual(status, 0, output)

    def test_each_arrow_a_readme_does_not_allow_fails_and_is_named(self):
        cases = [  # (file changed, its new text, status, what the output names)
            ("link/b.cpp", '#include "link/b.h"\n#include "ui/c.h"\n', 1,
             "src/link/b.cpp:2: includes ui/"),
            ("ui/sub/d.h", '  #  include "web/e.h"\n', 1, "src/ui/sub/d.h:1: includes web/"),
            ("web/e.cpp", '#include <link/b.h>\n', 1, "src/web/e.cpp:1: includes link/"),
            ("web/CMakeLists.txt", "add_library(vantrel_web STATIC e.cpp)\n"
             "target_link_libraries(vantrel_web\n  PRIVATE vantrel_base vantrel_link)\n", 1,
             "links vantrel_link (link/)"),
            ("web/CMakeLists.txt", "add_library(vantrel_web STATIC e.cpp)\n"
             "target_link_libraries(vantrel_web PRIVATE vantrel_core)\n", 1,
             "links vantrel_core (link/)"),
            ("web/CMakeLists.txt", "add_library(vantrel_web STATIC e.cpp)\n"
             "target_link_libraries(vantrel_web PRIVATE vantrel_nowhere)\n", 1,
             "links vantrel_nowhere, which no folder"),
            ("web/README.md", "# web\n\nDepends on base/ only.\n", 2, "no 'Depends on:' line"),
            ("web/README.md", "# web\n\nDepends on: base/, lnk/\n", 2, "names no folder of src/: lnk/"),
        ]
        for path, text, status, named in cases:
            with self.subTest(path=path, named=named):
                got, output = run((path, text))
                self.assertEqual(got, status, output)
                self.assertIn(named, output)


if __name__ == "__main__":
    unittest.main()
