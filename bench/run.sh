#!/usr/bin/env bash
# Measures the whole varnel run (parse, merge, prune, extract, translate,
# write facts) against Clang's own parse and type check of the same sources,
# on real programs: the SQLite amalgamation, jimsh0.c (a one-file Tcl
# interpreter), Lua 5.4 merged from its files, and SQLite with jimsh0 merged
# into one program. Prints a Markdown table: median wall time of each tool
# over RUNS runs, their ratio, peak memory of each and the fact file's size,
# then what asking for the detail file (--detailout) adds to varnel's time
# and peak memory, and the detail file's size.
#
#   usage: bench/run.sh [VARNEL]     (default: build/varnel)
#   env:   RUNS (default 5), CORPORA_CACHE (where the fetch scripts keep sources)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
varnel=$(realpath "${1:-$root/build/varnel}")
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------- sources
# The corpus checks' fetching (fetch_sqlite_sources, $fetch).
source "$root/tests/corpora/common.sh"
sqlite=$(fetch_sqlite_sources)
jim=$sqlite/autosetup/jimsh0.c

lua=$(fetch_lua_sources)
luafiles=()
for f in "$lua"/src/*.c; do
  [ "$(basename "$f")" = luac.c ] || luafiles+=("$f")
done

# ---------------------------------------------------------------- measuring
# usage: measure OUT-PREFIX COMMAND...  -- appends "seconds kilobytes" per run
measure() {
  local prefix=$1
  shift
  : >"$prefix.times"
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %M" -o "$prefix.one" "$@" >"$prefix.log" 2>&1 || {
      cat "$prefix.log" >&2
      echo "bench: command failed: $*" >&2
      exit 1
    }
    cat "$prefix.one" >>"$prefix.times"
  done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() { awk '{ if ($2 > m) m = $2 } END { print m }'; }

declare -A time_of mem_of
# usage: bench NAME DEFINES -- FILES...
bench() {
  local name=$1
  shift
  local flags=()
  while [ "$1" != "--" ]; do
    flags+=("$1")
    shift
  done
  shift
  measure "$work/$name.varnel" "$varnel" --out "$work/$name.pl" "${flags[@]}" "$@"
  measure "$work/$name.detail" "$varnel" --out "$work/$name.d.pl" --detailout "$work/$name.detail.pl" \
    "${flags[@]}" "$@"
  measure "$work/$name.clang" clang-19 --target=i386-linux-gnu -fsyntax-only -w "${flags[@]}" "$@"
  local vt ct vm cm size dt dm dsize
  vt=$(cut -d' ' -f1 "$work/$name.varnel.times" | median)
  ct=$(cut -d' ' -f1 "$work/$name.clang.times" | median)
  vm=$(peak <"$work/$name.varnel.times")
  cm=$(peak <"$work/$name.clang.times")
  size=$(stat -c %s "$work/$name.pl")
  dt=$(cut -d' ' -f1 "$work/$name.detail.times" | median)
  dm=$(peak <"$work/$name.detail.times")
  dsize=$(stat -c %s "$work/$name.detail.pl")
  time_of[$name]=$vt
  mem_of[$name]=$vm
  awk -v n="$name" -v vt="$vt" -v ct="$ct" -v vm="$vm" -v cm="$cm" -v s="$size" \
    -v dt="$dt" -v dm="$dm" -v ds="$dsize" 'BEGIN {
    printf "| %s | %.2f | %.2f | %.2f | %.0f | %.0f | %.2f | %.1f | %+.0f%% | %+.0f%% | %.1f |\n",
      n, vt, ct, vt / ct, vm / 1024, cm / 1024, vm / cm, s / 1048576,
      100 * (dt - vt) / vt, 100 * (dm - vm) / vm, ds / 1048576 }'
  if ! swipl --on-error=status "$root/tools/check_facts.pl" -- "$work/$name.pl" >"$work/$name.check" 2>&1; then
    head -n 20 "$work/$name.check" >&2
    echo "bench: the fact file of $name fails the referential check" >&2
    exit 1
  fi
}

echo "| input | varnel s | clang s | time ratio | varnel MB | clang MB | memory ratio | facts MB | detail time | detail memory | detail MB |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
bench sqlite -- "$sqlite/sqlite3.c"
bench jimsh0 -- "$jim"
bench lua -D LUA_COMPAT_5_3 -D LUA_USE_POSIX -- "${luafiles[@]}"
bench sqlite+jimsh0 -- "$sqlite/sqlite3.c" "$jim"
awk -v a="${time_of[sqlite]}" -v b="${time_of[jimsh0]}" -v m="${time_of[sqlite+jimsh0]}" 'BEGIN {
  printf "\nsqlite+jimsh0 merged: %.2f s, %.2f times the two runs alone (%.2f s + %.2f s)\n",
    m, m / (a + b), a, b }'
# The rows above parse on every core (the default); Lua's files one at a time:
measure "$work/lua.j1" "$varnel" -j 1 --out "$work/lua.j1.pl" -D LUA_COMPAT_5_3 -D LUA_USE_POSIX "${luafiles[@]}"
awk -v one="$(cut -d' ' -f1 "$work/lua.j1.times" | median)" -v all="${time_of[lua]}" -v n="$(nproc)" \
  'BEGIN { printf "lua with -j 1: %.2f s; with -j %d: %.2f s, %.2f times that\n", one, n, all, all / one }'
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), ${runs} runs each"
