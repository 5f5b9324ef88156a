#!/usr/bin/env bash
# What a project of many files costs against the same program in one file.
# For each project built under bear (zlib, Lua 5.4, Tcl 8.6; natively for
# x86_64), three runs: varnel --compdb on the build's database; varnel on the
# program it merged (its --mergedout) read back as one file; and
# clang -fsyntax-only on each file with the file's own flags, one after the
# other (the floor for the parse). Prints a Markdown row each: wall, CPU and
# peak memory of the three, and the --compdb peak over the read-back one.
#
# Then a generated project of N files (N = 100 to 1,600) that share one
# header (as a project's files share theirs), each with a few functions of
# its own: peak memory above that of the project of one file, per merged line
# above its lines. It stays flat when memory grows with the merged program,
# not with the number of files.
#
#   usage: bench/projects.sh [VARNEL]     (default: build/varnel)
#   env:   JOBS (varnel's -j, default 1), PROJECTS (default "zlib lua tcl"; empty
#          for none),
#          SIZES (default "100 200 400 800 1600"), CORPORA_CACHE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export MACHINE=x86_64
# shellcheck source=../tests/corpora/common.sh
source "$here/../tests/corpora/common.sh"
setup "${1:-$here/../build/varnel}"
jobs=${JOBS:-1}
projects=${PROJECTS-zlib lua tcl}
sizes=${SIZES:-100 200 400 800 1600}

# usage: timed OUT COMMAND...  -- writes "wall-s peak-kB cpu-s" to OUT
timed() {
  local out=$1
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$out.time" "$@" >"$out.log" 2>&1 || {
    tail -n 20 "$out.log" >&2
    echo "bench: command failed: $*" >&2
    exit 1
  }
  awk '{ print $1, $2, $3 + $4 }' "$out.time" >"$out"
}

# usage: clang_each DATABASE OUT FILES...  -- clang -fsyntax-only on each
# file with its flags from the database; writes "wall-s peak-kB cpu-s", the
# sums of wall and CPU and the largest peak
clang_each() {
  local database=$1 out=$2
  shift 2
  local clang
  clang=$(command -v clang-19 || command -v clang)
  python3 - "$database" "$@" >"$out.cmds" <<'EOF'
import json, shlex, sys
wanted = set(sys.argv[2:])
seen = set()
for e in json.load(open(sys.argv[1])):
    f = e["file"]
    if not f.startswith("/"):
        f = e["directory"] + "/" + f
    if (wanted and f not in wanted) or f in seen:
        continue
    seen.add(f)
    args = e.get("arguments") or shlex.split(e["command"])
    keep, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a in ("-c",) or a == e["file"] or a == f:
            continue
        keep.append(a)
    print(shlex.quote(e["directory"]) + "\t" + " ".join(map(shlex.quote, keep)) + "\t" + shlex.quote(f))
EOF
  : >"$out.each"
  local dir flags file
  while IFS=$'\t' read -r dir flags file; do
    (cd "$(eval echo "$dir")" &&
      eval /usr/bin/time -f "'%e %M %U %S'" -a -o "'$out.each'" "$clang" -fsyntax-only -w "$flags" "$file") \
      >/dev/null 2>&1 || true
  done <"$out.cmds"
  awk '{ w += $1; c += $3 + $4; if ($2 > m) m = $2 } END { print w, m, c }' "$out.each" >"$out"
}

# usage: row NAME DATABASE FILES...
row() {
  local name=$1 database=$2
  shift 2
  local dir=$work/$name.runs
  mkdir -p "$dir"
  timed "$dir/compdb" "$varnel" -j "$jobs" --compdb "$database" --mergedout "$dir/merged.c" \
    --out "$dir/compdb.pl" "$@"
  timed "$dir/one" "$varnel" --machine "$machine" --out "$dir/one.pl" "$dir/merged.c"
  clang_each "$database" "$dir/clang" "$@"
  local files=$#
  [ "$files" -gt 0 ] || files=$(grep -c '"file"' "$database")
  read -r cw cm cc <"$dir/compdb"
  read -r ow om oc <"$dir/one"
  read -r lw lm lc <"$dir/clang"
  awk -v n="$name" -v f="$files" -v l="$(wc -l <"$dir/merged.c")" -v cw="$cw" -v cm="$cm" \
    -v cc="$cc" -v ow="$ow" -v om="$om" -v oc="$oc" -v lw="$lw" -v lm="$lm" -v lc="$lc" 'BEGIN {
    printf "| %s | %d | %d | %.2f / %.2f / %.0f | %.2f / %.2f / %.0f | %.2f / %.2f / %.0f | %.2f |\n",
      n, f, l, cw, cc, cm / 1024, ow, oc, om / 1024, lw, lc, lm / 1024, cm / om }'
}

echo "varnel -j $jobs; each cell: wall s / CPU s / peak MB (clang: sums of wall and CPU, largest peak)"
echo
echo "| project | files | merged lines | --compdb | merged file read back | clang -fsyntax-only, file by file | peak: --compdb / read back |"
echo "|---|---|---|---|---|---|---|"
for project in $projects; do
  case $project in
  zlib)
    src=$("$fetch" zlib | tail -n 1) || skip "cannot fetch zlib"
    build_with_bear zlib "$src" sh -c './configure --static && bear -- make libz.a'
    row zlib "$work/zlib/compile_commands.json"
    ;;
  lua)
    src=$(fetch_lua_sources) || skip "cannot fetch lua5.4"
    build_with_bear lua "$src" bear -- make -j"$(nproc)" linux
    files=()
    for f in "$work"/lua/src/*.c; do
      [ "$(basename "$f")" = luac.c ] || files+=("$f")
    done
    row lua "$work/lua/compile_commands.json" "${files[@]}"
    ;;
  tcl)
    build_tcl_project
    row tcl "$work/tcl/compile_commands.json" "${tcl_files[@]}"
    ;;
  esac
done

# ---------------------------------------------------------------- generated
# usage: generate DIR N  -- N files sharing DIR/shared.h, and their database
generate() {
  local dir=$1 n=$2
  mkdir -p "$dir"
  python3 - "$dir" "$n" <<'EOF'
import json, sys
d, n = sys.argv[1], int(sys.argv[2])
h = ["#include <stdio.h>", "#include <stdlib.h>", "#include <string.h>", ""]
for s in range(60):
    h.append(f"struct rec{s} {{ int id; double w; struct rec{s} *next; char name[{8 + s}]; }};")
    h.append(f"typedef struct rec{s} Rec{s};")
for p in range(400):
    h.append(f"extern int api{p}(Rec{p % 60} *r, const char *s, unsigned long n);")
for v in range(40):
    h.append(f"extern long counter{v};")
open(f"{d}/shared.h", "w").write("\n".join(h) + "\n")
db = []
for i in range(n):
    body = [f'#include "shared.h"', f"static int local{i}(Rec{i % 60} *r) {{ return r->id + {i}; }}"]
    for k in range(3):
        body.append(f"int unit{i}_{k}(Rec{i % 60} *r, const char *s) {{")
        body.append(f"  int t = local{i}(r) + api{(i * 3 + k) % 400}((void *)r, s, strlen(s));")
        body.append(f"  if (t > {k}) counter{(i + k) % 40} += t; else printf(\"%d\\n\", t);")
        body.append("  return t;")
        body.append("}")
    open(f"{d}/unit{i}.c", "w").write("\n".join(body) + "\n")
    db.append({"directory": d, "file": f"{d}/unit{i}.c",
               "arguments": ["cc", "-c", "-O2", f"unit{i}.c", "-o", f"unit{i}.o"]})
open(f"{d}/compile_commands.json", "w").write(json.dumps(db, indent=1))
EOF
}

echo
gen=$work/generated
mkdir -p "$gen"
# usage: run_generated N  -- writes "wall-s peak-kB cpu-s merged-lines" to $gen/pN.result
run_generated() {
  generate "$gen/p$1" "$1"
  timed "$gen/p$1.run" "$varnel" -j "$jobs" --compdb "$gen/p$1/compile_commands.json" \
    --mergedout "$gen/p$1.merged.c" --out "$gen/p$1.pl"
  echo "$(cat "$gen/p$1.run") $(wc -l <"$gen/p$1.merged.c")" >"$gen/p$1.result"
}
run_generated 1
read -r _ one_kb _ one_lines <"$gen/p1.result"
echo "Generated project: files sharing one header; the project of one file takes $((one_kb / 1024)) MB, $one_lines merged lines"
echo
echo "| files | merged lines | wall s | CPU s | peak MB | kB per merged line above one file |"
echo "|---|---|---|---|---|---|"
for n in $sizes; do
  run_generated "$n"
  read -r w m c l <"$gen/p$n.result"
  awk -v n="$n" -v l="$l" -v w="$w" -v m="$m" -v c="$c" -v e="$one_kb" -v el="$one_lines" 'BEGIN {
    printf "| %d | %d | %.2f | %.2f | %.0f | %.2f |\n", n, l, w, c, m / 1024, (m - e) / (l - el) }'
done
echo
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
