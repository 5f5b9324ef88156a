#!/usr/bin/env python3
"""Checks the struct and union layouts of a detail file against gcc, file by
file of the build that the facts were made from.

tools/layout_asserts.pl turns the detail file's comp/3 and comp_field/6 into
_Static_asserts. Each source of the program is compiled again with its own
flags from the compilation database, at -fsyntax-only, with the assertions
after it. An assertion that names a type the file does not complete is an
error of another kind there and proves nothing; a type is checked when every
assertion about it compiles in some file, and wrong when one of them fails.
Tags the merge renamed (tag___N) have no name in any file and are counted
apart.

  usage: scripts/check-layouts.py DATABASE DETAIL-FILE OBJECT...
The objects select the database's entries as varnel's --compdb does (by the
entry's output); with none, every entry is compiled. Prints one line:
  layouts: N types checked, W wrong, U in no file, R renamed by the merge
then the types in no file and the wrong assertions; exits 1 when one is
wrong.
"""

import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def entries(database, objects):
    folder = os.path.dirname(os.path.abspath(database))
    wanted = {os.path.abspath(o) for o in objects}
    for e in json.load(open(database)):
        d = os.path.join(folder, e["directory"])
        args = e.get("arguments") or shlex.split(e["command"])
        out = e.get("output")
        if out is None and "-o" in args:
            out = args[args.index("-o") + 1]
        if wanted and (out is None or os.path.abspath(os.path.join(d, out)) not in wanted):
            continue
        yield d, args, os.path.abspath(os.path.join(d, e["file"]))


def syntax_only(args, source, check):
    """The entry's command, compiling `check` instead of `source`, no output."""
    result, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a in ("-c", "-S", "-E") or a.startswith("-o") and len(a) > 2:
            continue
        if a.startswith("-M") or a.startswith("-W") and not a.startswith("-Wp,"):
            continue
        if os.path.abspath(a) == source or a == os.path.basename(source):
            continue
        result.append(a)
    return result + ["-fsyntax-only", "-w", "-fmax-errors=0", check]


def main():
    database, detail, objects = sys.argv[1], sys.argv[2], sys.argv[3:]
    asserts = subprocess.run(
        ["swipl", os.path.join(ROOT, "tools/layout_asserts.pl"), "--", detail],
        check=True, capture_output=True, text=True).stdout.splitlines()
    # the type each assertion is about: "size of struct s", "offset of struct s.f"
    about = []
    for line in asserts:
        m = re.search(r'"(?:size|alignment|offset) of ((?:struct|union) [^".]+)', line)
        about.append(m.group(1) if m else None)
    types = {t for t in about if t}
    renamed = {t for t in types if re.search(r"___[0-9]+$", t)}
    checked, wrong = set(), {}
    with tempfile.TemporaryDirectory() as work:
        for n, (folder, args, source) in enumerate(entries(database, objects)):
            check = os.path.join(work, f"check{n}.c")
            with open(check, "w") as f:
                f.write(f'#include "{source}"\n')
                for line in asserts:
                    f.write(line + "\n")
            run = subprocess.run(syntax_only(args, source, check), cwd=folder,
                                 capture_output=True, text=True)
            failed, other = set(), set()
            for m in re.finditer(re.escape(check) + r":(\d+):\d+: error: (.*)", run.stderr):
                line = int(m.group(1)) - 2
                if not 0 <= line < len(about) or about[line] is None:
                    continue
                if "static assertion failed" in m.group(2):
                    failed.add(line)
                else:
                    other.add(about[line])
            for line in failed:
                if about[line] not in other:
                    wrong.setdefault(about[line], set()).add(asserts[line])
            seen = {t for t in about if t} - other
            checked |= seen
    checked -= renamed
    print(f"layouts: {len(checked)} types checked, {len(wrong)} wrong, "
          f"{len(types - checked - renamed)} in no file, {len(renamed)} renamed by the merge")
    for t in sorted(types - checked - renamed):
        print("  in no file: " + t)
    for t in sorted(wrong):
        for a in sorted(wrong[t]):
            print("  wrong: " + a)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
