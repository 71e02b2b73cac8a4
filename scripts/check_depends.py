#!/usr/bin/env python3
"""Holds every folder of src/ to the `Depends on:` line of its README.md.

Each src/<folder>/README.md names, on one line starting with "Depends on:", the other folders
of src/ it may use ("base/, link/", or "nothing of ours"). Every `#include "<folder>/..."` in
the folder's sources and every vantrel_ target in its CMakeLists.txt's target_link_libraries
must name one of them (or the folder itself). vantrel_core stands for every folder that adds
its library to it. Prints one line per arrow the README does not allow and exits 1; exits 2
when a README has no such line or names a folder that does not exist.

    scripts/check_depends.py [--root DIR]     (DIR: the project, default this script's parent)
"""

import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([A-Za-z0-9_]+)/[^">]+[">]', re.M)
LINK = re.compile(r"target_link_libraries\s*\(([^)]*)\)", re.S)
TARGET = re.compile(r"add_(?:library|executable)\s*\(\s*([A-Za-z0-9_.-]+)")
FOLDER_NAME = re.compile(r"([A-Za-z0-9_]+)/")
SOURCES = (".h", ".cpp", ".hpp", ".cc", ".in")


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def depends_line(readme):
    """The folders the README allows, or None when it has no "Depends on:" line."""
    for line in readme.read_text(encoding="utf-8").splitlines():
        stripped = line.strip()
        if stripped.startswith("Depends on:"):
            rest = stripped[len("Depends on:"):]
            return set(FOLDER_NAME.findall(rest))
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent)
    src = pathlib.Path(parser.parse_args().root) / "src"
    folders = sorted(p.name for p in src.iterdir() if (p / "CMakeLists.txt").is_file())
    if not folders:
        print(f"{src}: no folders with a CMakeLists.txt", file=sys.stderr)
        return 2

    allowed, broken = {}, []
    for folder in folders:
        readme = src / folder / "README.md"
        names = depends_line(readme) if readme.is_file() else None
        if names is None:
            broken.append(f"src/{folder}/README.md: no 'Depends on:' line")
            continue
        unknown = sorted(names - set(folders))
        if unknown:
            broken.append(f"src/{folder}/README.md: 'Depends on:' names no folder of src/: "
                          + ", ".join(n + "/" for n in unknown))
        allowed[folder] = names | {folder}
    if broken:
        print("\n".join(broken), file=sys.stderr)
        return 2

    # Which folder makes each target, and which folders vantrel_core gathers.
    owner, core, links = {}, set(), {}
    for folder in folders:
        text = strip_comments((src / folder / "CMakeLists.txt").read_text(encoding="utf-8"))
        for name in TARGET.findall(text):
            owner[name] = folder
        links[folder] = []
        for call in LINK.findall(text):
            words = call.split()
            if not words:
                continue
            if words[0] == "vantrel_core":
                core.update(w for w in words[1:] if w.startswith("vantrel_"))
                continue
            links[folder] += [w for w in words[1:] if w.startswith("vantrel_")]
    core_folders = {owner[t] for t in core if t in owner}

    wrong = []
    for folder in folders:
        for path in sorted((src / folder).rglob("*")):
            if not path.is_file() or path.suffix not in SOURCES:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                used = match.group(1)
                if used in folders and used not in allowed[folder]:
                    line = text.count("\n", 0, match.start()) + 1
                    wrong.append(f"{path.relative_to(src.parent)}:{line}: includes {used}/, "
                                 f"which src/{folder}/README.md does not allow")
        for target in links[folder]:
            if target == "vantrel_core":
                used = core_folders
            elif target in owner:
                used = {owner[target]}
            else:
                wrong.append(f"src/{folder}/CMakeLists.txt: links {target}, which no folder "
                             "of src/ makes")
                continue
            for name in sorted(used - allowed[folder]):
                wrong.append(f"src/{folder}/CMakeLists.txt: links {target} ({name}/), which "
                             f"src/{folder}/README.md does not allow")
    if wrong:
        print("\n".join(wrong), file=sys.stderr)
        return 1
    print(f"dependencies of {len(folders)} folders agree with their READMEs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
