#!/usr/bin/env python3
"""Runs varnel the way a careless or hostile user would, several hundred
times, and checks what every run leaves behind:

- the exit status is 0, 2 (1 for --cabsonly's own open failure), or the
  signal the sweep sent; nothing dies of anything else;
- no temporary (".NAME.varnel-XXXXXX") is left;
- no file the run reads (sources, headers, lists, databases) changes;
- a run that fails changes none of its outputs but its log (and the file of
  --cabsonly, which stops every run it is given);
- a run stopped by a signal leaves every output old or every output new.

usage: tests/adversarial/sweep.py [VARNEL] [--quick]     (run by hand; not CI)
"""
import hashlib
import itertools
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VARNEL = os.path.abspath(next((a for a in sys.argv[1:] if not a.startswith("--")),
                              os.path.join(ROOT, "build", "varnel")))
QUICK = "--quick" in sys.argv

SOURCES = {
    "a.c": "int x = 1;\nint *p = &x;\nint main(void) { return *p; }\n",
    "b.c": "int y = 2;\nint g(void) { return y; }\n",
    "util.h": "#define ZERO 0\n",
    "force.h": "int forced;\n",
    "inc.c": '#include "util.h"\nint main(void) { return ZERO; }\n',
    "bad.c": "int f( {\n",
    "undeclared.c": "int main(void) { return missing; }\n",
    "list.txt": "a.c b.c\n",
    "back\\slash.c": "int bs(void) { return 3; }\n",
}
BIG = "".join("int f%d(int v) { return v > %d ? f%d(v - 1) : v; }\n" % (i, i, max(i - 1, 0))
              for i in range(4000)) + "int main(void) { return f3999(2); }\n"
OLD = {"old.pl": "old facts\n", "old.c": "old C\n", "old.log": "old log\n"}


def populate(box):
    for name, text in SOURCES.items():
        with open(os.path.join(box, name), "w") as f:
            f.write(text)
    with open(os.path.join(box, "big.c"), "w") as f:
        f.write(BIG)
    with open(os.path.join(box, "compile_commands.json"), "w") as f:
        f.write('[{"directory": "%s", "file": "a.c", "arguments": ["cc", "-c", "a.c"]},\n'
                ' {"directory": "%s", "file": "b.c", "arguments": ["cc", "-c", "b.c"]}]\n'
                % (box, box))
    with open(os.path.join(box, "cut.json"), "w") as f:
        f.write('[{"directory": "%s", "file": "a.c", "arguments": ["cc", "-c", "a.c"]},\n'
                ' {"directory": "%s", "file": "b.c", "argu' % (box, box))
    for name, text in OLD.items():
        with open(os.path.join(box, name), "w") as f:
            f.write(text)
    os.mkdir(os.path.join(box, "folder"))
    os.mkfifo(os.path.join(box, "fifo"))
    os.link(os.path.join(box, "a.c"), os.path.join(box, "hard.c"))
    os.symlink("util.h", os.path.join(box, "sym.h"))


def snapshot(box):
    state = {}
    for dirpath, _, files in os.walk(box):
        for name in files:
            path = os.path.join(dirpath, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                state[os.path.relpath(path, box)] = hashlib.md5(f.read()).hexdigest()
    return state


def temporaries(box):
    return [os.path.join(d, n) for d, _, files in os.walk(box) for n in files if ".varnel-" in n]


# What each input reads besides itself; a.c is hard.c too.
READS = {
    "inc.c": ["util.h"], "--compdb": ["a.c", "b.c", "compile_commands.json"],
    "cut.json": ["a.c"], "list.txt": ["a.c", "b.c"], "-include": [], "force.h": ["force.h"],
}


def files_read(args):
    read = set()
    for word in args:
        if word in SOURCES or word in ("big.c", "cut.json", "compile_commands.json"):
            read.add(word)
        read.update(READS.get(word, []))
    if "a.c" in read:
        read.add("hard.c")
    return read

INPUTS = [
    ["a.c"], ["a.c", "b.c"], ["inc.c"], ["--compdb", "."], ["--compdb", "cut.json"],
    ["--extrafiles", "list.txt"], ["a.c", "-include", "force.h"], ["bad.c"], ["undeclared.c"],
    ["back\\slash.c", "a.c"], ["--compdb", "/dev/zero"], ["missing.c"], ["folder"], ["fifo.c"],
]
OPTIONS = ["--out", "--cilout", "--mergedout", "--globinitout", "--varnelout", "--detailout",
           "--log", "--cabsonly"]
TARGETS = ["a.c", "util.h", "sym.h", "force.h", "list.txt", "compile_commands.json", "hard.c",
           "old.pl", "new.pl", "/dev/stdout", "/dev/null", "nodir/x.pl", "folder", "-"]

failures = []
runs = 0


def fail(what, args, detail=""):
    failures.append("%s: varnel %s %s" % (what, " ".join(args), detail))


def run(box, args, prefix="", kill_after=None, sig=signal.SIGTERM, inputs=None):
    global runs
    runs += 1
    before = snapshot(box)
    command = prefix + "exec " + " ".join(shlex_quote(a) for a in [VARNEL] + args)
    p = subprocess.Popen(["bash", "-c", command], cwd=box, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if kill_after is not None:
        time.sleep(kill_after)
        try:
            p.send_signal(sig)
        except ProcessLookupError:
            pass
    try:
        out, err = p.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        fail("hang", args)
        return None
    status = p.returncode
    after = snapshot(box)
    allowed = {0, 2} | ({1} if "--cabsonly" in args else set())
    if status < 0:
        if kill_after is None or -status != sig:
            fail("died of signal %d" % -status, args, err[-300:].decode(errors="replace"))
    elif status not in allowed:
        fail("exit %d" % status, args, err[-300:].decode(errors="replace"))
    if temporaries(box):
        fail("temporary left", args, str(temporaries(box)))
        for t in temporaries(box):
            os.unlink(t)
    for name in files_read(inputs if inputs is not None else args):
        if before.get(name) != after.get(name):
            fail("read file %s changed" % name, args)
    changed = [n for n in OLD if before.get(n) != after.get(n)]
    # The log records failed runs too; --cabsonly writes its file, then
    # stops the run as a failure, by design.
    kept = {args[args.index(o) + 1] for o in ("--log", "--cabsonly") if o in args}
    if status != 0 and kill_after is None:
        bad = [n for n in changed if n not in kept]
        if bad:
            fail("failed run changed %s" % bad, args)
    return status, changed


def shlex_quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


def main():
    random.seed(7)
    box = tempfile.mkdtemp(prefix="varnel-sweep-")
    try:
        populate(box)
        combos = list(itertools.product(OPTIONS, TARGETS, INPUTS))
        if QUICK:
            combos = random.sample(combos, 150)
        for option, target, inputs in combos:
            run(box, [option, target] + inputs, inputs=inputs)
            # Every run starts from the same folder.
            shutil.rmtree(box)
            os.mkdir(box)
            populate(box)
        # Job counts, from none to absurd.
        for jobs in ["-j0", "-j1", "-j2", "-j8", "-j1000000000", "-j", "-jx"]:
            run(box, [jobs, "--out", "old.pl", "a.c", "b.c"])
        # Signals at random moments: every output old or every output new.
        outs = ["--out", "old.pl", "--cilout", "old.c", "--log", "old.log"]
        for i in range(40 if not QUICK else 10):
            for name, text in OLD.items():
                with open(os.path.join(box, name), "w") as f:
                    f.write(text)
            sig = random.choice([signal.SIGTERM, signal.SIGINT, signal.SIGHUP])
            result = run(box, outs + ["-j2", "big.c", "a.c"],
                         kill_after=random.uniform(0.0, 1.5), sig=sig)
            if result and 0 < len(result[1]) < len(OLD):
                fail("signal left a mix: %s new, status %d" % (result[1], result[0]), outs)
        # Memory limits.
        for mb in [68, 72, 80, 100, 130, 170, 250]:
            for jobs in ["-j1", "-j2", "-j8"]:
                run(box, [jobs, "--out", "old.pl", "--detailout", "old.c", "big.c", "inc.c"],
                    prefix="ulimit -v %d; " % (mb * 1024))
    finally:
        shutil.rmtree(box, ignore_errors=True)
    print("%d runs, %d problems" % (runs, len(failures)))
    for f in failures:
        print("  " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
