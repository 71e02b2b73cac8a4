#!/usr/bin/env python3
"""clang-tidy over the program's sources, skipping what was already found clean.

A translation unit's key is a SHA-256 over what clang-tidy's verdict depends on: the
clang-tidy version, the .clang-tidy file, the header filter, the unit's compile arguments and
its preprocessed text (by clang, as clang-tidy sees it), with the source and build folders
written as placeholders so the key does not depend on where the clone lies. A unit whose key
is in the list of clean keys (scripts/clang_tidy_clean.txt, kept in the repository) is not
checked again; every other unit is. The list is rewritten with the keys of every unit that is
clean now, so committing it after a run lets the next run skip those units.

  clang_tidy_cached.py BUILD_DIR [--jobs N] [--log FILE]

Exit status 0 when every unit is clean, 1 when any finding was made (they are printed).
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLEAN_LIST = os.path.join(ROOT, "scripts", "clang_tidy_clean.txt")
TIDY = "clang-tidy"


def arguments_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def preprocess_arguments(args, source):
    """The entry's compile arguments turned into a clang preprocessing command."""
    out = ["clang++"]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a == source:
            continue
        out.append(a)
    return out + ["-E", "-P", "-w", "-Wno-unknown-warning-option", "-Qunused-arguments", source]


def normalise(text, build):
    return text.replace(build, "@BUILD@").replace(ROOT, "@ROOT@")


def key_of(entry, build, common):
    source = os.path.join(entry["directory"], entry["file"])
    args = arguments_of(entry)
    run = subprocess.run(preprocess_arguments(args, source), cwd=entry["directory"],
                         capture_output=True, text=True, errors="replace", timeout=600)
    if run.returncode != 0:
        return None  # not preprocessable here: always checked
    h = hashlib.sha256()
    h.update(common)
    h.update(normalise(" ".join(a for a in args if a not in ("-c",)), build).encode())
    h.update(b"\0")
    h.update(normalise(run.stdout, build).encode())
    return h.hexdigest()


def tidy(build, source, header_filter):
    run = subprocess.run([TIDY, "-p", build, "-quiet", f"-header-filter={header_filter}", source],
                         capture_output=True, text=True, errors="replace", timeout=1800)
    output = run.stdout + run.stderr
    clean = run.returncode == 0 and not re.search(r"(warning|error):", output)
    return clean, output


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--log")
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    pattern = re.compile("^" + re.escape(ROOT + "/src/") + r".*\.cpp$")
    units = {}
    for e in entries:
        path = os.path.normpath(os.path.join(e["directory"], e["file"]))
        if pattern.match(path):
            units[path] = e
    header_filter = "^" + ROOT + "/src/"
    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True).stdout
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
        config = f.read()
    common = (version + "\0" + "^@ROOT@/src/" + "\0").encode() + config + b"\0"

    known = set()
    if os.path.exists(CLEAN_LIST):
        with open(CLEAN_LIST, encoding="ascii") as f:
            known = {line.strip() for line in f if re.fullmatch(r"[0-9a-f]{64}", line.strip())}

    with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
        keys = dict(zip(units, pool.map(lambda p: key_of(units[p], build, common), units)))
        todo = sorted(p for p, k in keys.items() if k is None or k not in known)
        results = dict(zip(todo, pool.map(lambda p: tidy(build, p, header_filter), todo)))

    clean_keys = set()
    failed = []
    log = []
    for path, key in keys.items():
        if path in results:
            clean, output = results[path]
            log.append(f"== {os.path.relpath(path, ROOT)}\n{output}")
            if not clean:
                failed.append((path, output))
                continue
        if key is not None:
            clean_keys.add(key)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(CLEAN_LIST), prefix=".clang_tidy_clean.")
    with os.fdopen(fd, "w", encoding="ascii") as f:
        f.write("".join(k + "\n" for k in sorted(clean_keys)))
    os.chmod(tmp, 0o644)
    os.replace(tmp, CLEAN_LIST)
    if opts.log:
        with open(opts.log, "w", encoding="utf-8") as f:
            f.write("".join(log))
    print(f"clang-tidy: {len(units)} units, {len(units) - len(todo)} known clean, "
          f"{len(todo)} checked, {len(failed)} with findings")
    for path, output in failed:
        print(f"== {os.path.relpath(path, ROOT)}\n{output}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
