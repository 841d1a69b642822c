#!/usr/bin/env python3
"""Writes the batches that clang-tidy reads src/ in, and the compile commands.

usage: tidy_batches.py TEST_TREE SANITIZED_TREE OUT_DIR

The sanitized tree compiles src/ in batches of 16 (CMake's unity build), so
their files are known to go together. Each batch made only of src/ files is
copied into OUT_DIR as UnifiedSource_N.cpp: clang's static analyzer follows
the paths of an included source file only from a file so named, and passes
over them, saying nothing, from any other. Each include gets the NOLINT that
says it is meant. OUT_DIR/compile_commands.json holds the test tree's
commands and one for each batch, from its unity file's.
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^#include "(.*)"$')


def main():
    test_tree, sanitized_tree, out_dir = sys.argv[1:4]
    source_dir = os.path.join(os.getcwd(), "src") + os.sep
    with open(os.path.join(test_tree, "compile_commands.json")) as file:
        commands = json.load(file)
    with open(os.path.join(sanitized_tree, "compile_commands.json")) as file:
        sanitized = json.load(file)
    os.makedirs(out_dir, exist_ok=True)
    count = 0
    for entry in sorted(sanitized, key=lambda e: e["file"]):
        if "/Unity/" not in entry["file"]:
            continue
        with open(entry["file"]) as file:
            included = [m.group(1) for m in map(INCLUDE.match, file.read().splitlines()) if m]
        if not included or not all(path.startswith(source_dir) for path in included):
            continue
        batch = os.path.join(os.path.abspath(out_dir), f"UnifiedSource_{count}.cpp")
        count += 1
        with open(batch, "w") as file:
            for path in included:
                file.write(f'// NOLINTNEXTLINE(bugprone-suspicious-include)\n#include "{path}"\n')
        commands.append({
            "directory": entry["directory"],
            "command": entry["command"].replace(entry["file"], batch),
            "file": batch,
        })
    with open(os.path.join(out_dir, "compile_commands.json"), "w") as file:
        json.dump(commands, file, indent=1)


if __name__ == "__main__":
    main()
