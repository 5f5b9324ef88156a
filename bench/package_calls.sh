#!/usr/bin/env bash
# The call graph of a Debian source package's program against GCC and against
# a run. Hand-run trial, not a CI test:
#   1. the package built natively with its default configure, make captured
#      by bear; varnel reads the program's objects through the database;
#   2. every direct edge of GCC's own graph (each entry compiled again with
#      its own flags and -O0 -fcallgraph-info) must be an edge of
#      tools/callgraph, or is listed with the kind of difference;
#   3. the package built again (in a copy of the configured tree) with -O0
#      -finstrument-functions and
#      tests/analyses/call_hook.c, the workload run, and every caller->callee
#      pair seen must be an edge (tests/analyses/runtime_calls.pl).
#
#   usage: bench/package_calls.sh VARNEL PACKAGE PROGRAM 'OBJECT-GLOBS' -- WORKLOAD...
#   e.g.   bench/package_calls.sh build/varnel bc bc/bc 'bc/*.o lib/*.o' -- sh -c 'echo "2^100" | bc/bc'
# PROGRAM and the globs are relative to the source folder; the workload runs
# there, in the instrumented build. Work files stay in $WORK (default: a new
# folder under /tmp, printed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
varnel=$(realpath "$1"); package=$2; program=$3; globs=$4
shift 4
[ "${1:-}" = "--" ] && shift
workload=("$@")
work=${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/varnel-package.XXXXXX")}
mkdir -p "$work"
echo "work: $work"
source "$root/tests/corpora/common.sh"
source "$root/tests/analyses/gcc_edges.sh"
src=$("$fetch" "$package" | tail -n 1)

# A copy that keeps the times of the files; Debian's patches may leave a
# Makefile.am newer than its Makefile.in: the package's build then runs
# autoreconf, and so does this one.
copy_source() {
  rm -rf "$1"; cp -a "$src" "$1"
  if find "$1" -name Makefile.am -newer "$1/configure" | grep -q .; then
    (cd "$1" && autoreconf -fi >autoreconf.log 2>&1)
  fi
}

# 1. native build and facts
if [ ! -f "$work/native/.built" ]; then
  copy_source "$work/native"
  # (-k: the manuals may not build, Debian's sources lacking some of their
  # files; only the program matters)
  (cd "$work/native" && ./configure >configure.log 2>&1 && { bear -- make -k -j2 >make.log 2>&1 || true; }
   [ -x "$program" ]) || { tail "$work/native/make.log" >&2; exit 1; }
  touch "$work/native/.built"
fi
cd "$work/native"
objs=()
for g in $globs; do for o in $g; do objs+=("$o"); done; done
"$varnel" --compdb compile_commands.json --out "$work/facts.pl" --detailout "$work/detail.pl" "${objs[@]}" \
  >"$work/varnel.log" 2>&1 || { tail "$work/varnel.log" >&2; exit 1; }
facts_direct_edges "$work/facts.pl" "$work/detail.pl" "$work"

# 2. GCC's graph: each entry of the program's objects again, at -O0
mkdir -p "$work/ci"
python3 - "$work" "${objs[@]}" <<'PY'
import json, os, shlex, subprocess, sys
work, objs = sys.argv[1], set(os.path.abspath(o) for o in sys.argv[2:])
for i, e in enumerate(json.load(open('compile_commands.json'))):
    d = e['directory']
    args = e.get('arguments') or shlex.split(e['command'])
    out = e.get('output')
    if out is None and '-o' in args:
        out = args[args.index('-o') + 1]
    if out is None or os.path.abspath(os.path.join(d, out)) not in objs:
        continue
    a = list(args)
    k = a.index('-o'); del a[k:k + 2]
    a += ['-O0', '-w', '-fcallgraph-info', '-o', f'{work}/ci/{i}.o']
    subprocess.run(a, cwd=d, check=True)
PY
mv ./*.ci "$work/ci/" 2>/dev/null || true
find . -name '*.ci' -newer "$work/facts.pl" -exec mv {} "$work/ci/" \; 2>/dev/null || true
cat "$work"/ci/*.ci >"$work/all.ci"
gcc_direct_edges "$work/all.ci" "$work"
norm "$work/ours.raw" >"$work/ours"
norm "$work/gcc.raw" >"$work/gcc"
comm -13 "$work/ours" "$work/gcc" >"$work/only_gcc"
split_gcc_only "$work"
echo "$package: GCC direct edges $(wc -l <"$work/gcc"), in the call graph $(comm -12 "$work/ours" "$work/gcc" | wc -l)," \
  "from functions without a body in the facts (given up, or pruned as unused) $(wc -l <"$work/gcc_given_up"), other $(wc -l <"$work/gcc_missing")"
sed 's/^/  gcc only: /' "$work/gcc_missing"
sed 's/^/  gcc only, caller has no body: /' "$work/gcc_given_up" | head -20
echo "$package: facts only $(comm -23 "$work/ours" "$work/gcc" | wc -l) (calls GCC expands or folds, functions it does not emit)"

# 3. the workload on an instrumented build
if [ ! -f "$work/instr/.built" ]; then
  # the configured native tree, built again with the hook (LIBS as configure
  # found them, and the hook)
  rm -rf "$work/instr"; cp -a "$work/native" "$work/instr"; rm -f "$work/instr/.built"
  gcc -O0 -w -c -o "$work/hook.o" "$root/tests/analyses/call_hook.c"
  libs=$(sed -n 's/^LIBS = //p' "$work/instr/Makefile")
  (cd "$work/instr" && make clean >/dev/null 2>&1; rm -f "$program"
   { make -k -j2 CFLAGS="-O0 -g -finstrument-functions" LDFLAGS=-no-pie LIBS="$libs $work/hook.o" \
       >make.instr.log 2>&1 || true; }
   [ -x "$program" ]) || { tail "$work/instr/make.instr.log" >&2; exit 1; }
  touch "$work/instr/.built"
fi
cd "$work/instr"
rm -f "$work/calls.txt"
VARNEL_CALLS=$work/calls.txt "${workload[@]}" >"$work/workload.out" 2>&1 || true
nm -n "$program" >"$work/nm.txt"
swipl --on-error=status "$root/tests/analyses/runtime_calls.pl" -- "$work/facts.pl" "$work/nm.txt" "$work/calls.txt" \
  | sed "s/^/$package: /"
