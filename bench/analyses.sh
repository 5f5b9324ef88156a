#!/usr/bin/env bash
# Cost of the Prolog analyses: tools/callgraph (loading the facts, points-to,
# call graph) and tools/modref (the same, then mod/ref) on Lua 5.4, on SQLite
# with its shell, and on gawk 5.2.1 built natively (its default configure,
# make captured by bear, the objects of the gawk program read through the
# compilation database), each merged by varnel into one fact file. The facts
# are loaded from their .qlf (made by a first load that is not timed).
# Prints a Markdown table: wall and user seconds and peak memory of each
# tool, the fact file's size, and the calls through pointers (sites, those
# without a target, those that may call code from outside, and targets per
# resolved site).
#
#   usage: bench/analyses.sh [VARNEL] [PROGRAM...]   (default: build/varnel; lua sqlite gawk)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
varnel=$(realpath "${1:-$root/build/varnel}")
shift || true
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(lua sqlite gawk)
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-bench-analyses.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$root/tests/corpora/common.sh"

facts() {
  case $1 in
  lua)
    local lua luafiles=()
    lua=$(fetch_lua_sources)
    for f in "$lua"/src/*.c; do [ "$(basename "$f")" = luac.c ] || luafiles+=("$f"); done
    "$varnel" --out "$work/lua.pl" -D LUA_COMPAT_5_3 -D LUA_USE_POSIX "${luafiles[@]}" >/dev/null 2>&1
    ;;
  sqlite)
    local sqlite
    sqlite=$(fetch_sqlite_sources)
    "$varnel" --out "$work/sqlite.pl" -D _GNU_SOURCE "$sqlite/sqlite3.c" "$sqlite/shell.c" >/dev/null 2>&1
    ;;
  gawk)
    local src objs=()
    src=$("$fetch" gawk | tail -n 1)
    cp -a "$src" "$work/gawk-src"
    # (Debian's sources lack the manual's: make -k, and gawk must be there)
    (cd "$work/gawk-src" && ./configure >configure.log 2>&1 && { bear -- make -k -j2 >make.log 2>&1 || true; }
     [ -x gawk ])
    # the gawk program: the objects of the top folder and of support/
    # (extensions and tests are programs and libraries of their own)
    for o in "$work"/gawk-src/*.o "$work"/gawk-src/support/*.o; do objs+=("$o"); done
    (cd "$work/gawk-src" && "$varnel" --compdb compile_commands.json --out "$work/gawk.pl" "${objs[@]}" \
      >"$work/gawk.varnel.log" 2>&1)
    ;;
  esac
}

echo "| program | facts MB | callgraph wall s | user s | peak MB | modref wall s | user s | peak MB | indirect sites | unresolved | external | targets per resolved site |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
for p in "${programs[@]}"; do
  facts "$p"
  export VARNEL_QLF=1
  "$root/tools/reachable" "$work/$p.pl" >/dev/null          # writes the .qlf
  /usr/bin/time -f "%e %U %M" -o "$work/$p.cg.time" "$root/tools/callgraph" "$work/$p.pl" >"$work/$p.edges"
  /usr/bin/time -f "%e %U %M" -o "$work/$p.mr.time" "$root/tools/modref" "$work/$p.pl" >"$work/$p.modref"
  read -r cwall cuser ckb <"$work/$p.cg.time"
  read -r mwall muser mkb <"$work/$p.mr.time"
  swipl "$root/tools/varnel_analyse.pl" -- stats "$work/$p.pl" >"$work/$p.stats"
  stat() { sed -n "s/^$1: //p" "$work/$p.stats"; }
  mb=$(du -m "$work/$p.pl" | cut -f1)
  echo "| $p | $mb | $cwall | $cuser | $((ckb / 1024)) | $mwall | $muser | $((mkb / 1024)) |" \
    "$(stat 'indirect call sites') | $(stat 'indirect call sites without a target (unresolved)') |" \
    "$(stat 'indirect call sites that may call code from outside (external)') |" \
    "$(stat 'targets per resolved indirect call site') |"
done
