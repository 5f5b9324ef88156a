#!/usr/bin/env bash
# Measures the whole varnel run (parse, merge, prune, extract, translate,
# write facts) against Clang's own parse and type check of the same sources,
# on real programs: the SQLite amalgamation, jimsh0.c (a one-file Tcl
# interpreter), Lua 5.4 merged from its files, and SQLite with jimsh0 merged
# into one program. Prints a Markdown table: median wall time of each tool
# over RUNS runs, their ratio, peak memory of each and the fact file's size,
# then what asking for the detail file (--detailout) adds to varnel's time
# and peak memory, and the detail file's size. Then the CPU seconds of both
# tools, the scaling of one program merged from 1, 2, 4 and 8 renamed copies
# of jimsh0 (time and memory per line), and, with VARNEL_PREVIOUS naming an
# earlier binary, a check that every output is byte for byte what it wrote.
#
#   usage: bench/run.sh [VARNEL]     (default: build/varnel)
#   env:   RUNS (default 5), CORPORA_CACHE (where the fetch scripts keep sources),
#          VARNEL_PREVIOUS (an earlier varnel whose outputs must stay the same),
#          COMPARE_ONLY=1 (only that check, no figures)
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
# usage: measure OUT-PREFIX COMMAND...  -- writes "seconds kilobytes
# cpu-seconds" per run
measure() {
  local prefix=$1
  : >"$prefix.times"
  for ((i = 0; i < runs; i++)); do
    measure_once "$@"
  done
}

# measure_once, median, peak
source "$root/bench/measure.sh"

# usage: split_flags DEFINES -- FILES...  -- sets the arrays flags and files.
split_flags() {
  flags=()
  while [ "$1" != "--" ]; do
    flags+=("$1")
    shift
  done
  shift
  files=("$@")
}

declare -A time_of mem_of cpu_of clang_cpu_of clang_mem_of
# usage: bench NAME DEFINES -- FILES...
bench() {
  local name=$1
  shift
  split_flags "$@"
  set -- "${files[@]}"
  # The three commands take turns, so that a slow spell of the machine falls
  # on all of them alike.
  : >"$work/$name.varnel.times"
  : >"$work/$name.detail.times"
  : >"$work/$name.clang.times"
  for ((run = 0; run < runs; run++)); do
    measure_once "$work/$name.varnel" "$varnel" --out "$work/$name.pl" "${flags[@]}" "$@"
    measure_once "$work/$name.detail" "$varnel" --out "$work/$name.d.pl" \
      --detailout "$work/$name.detail.pl" "${flags[@]}" "$@"
    measure_once "$work/$name.clang" clang-19 --target=i386-linux-gnu -fsyntax-only -w \
      "${flags[@]}" "$@"
  done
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
  cpu_of[$name]=$(cut -d' ' -f3 "$work/$name.varnel.times" | median)
  clang_cpu_of[$name]=$(cut -d' ' -f3 "$work/$name.clang.times" | median)
  clang_mem_of[$name]=$cm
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

# ---------------------------------------------------------------- CPU time
# Wall time on a shared machine mostly measures the other jobs; CPU seconds
# (user + system) of the same runs are the steadier figure.
cpu_table() {
  echo
  echo "| input | varnel cpu s | clang cpu s | cpu ratio |"
  echo "|---|---|---|---|"
  local name
  for name in "$@"; do
    awk -v n="$name" -v v="${cpu_of[$name]}" -v c="${clang_cpu_of[$name]}" 'BEGIN {
      printf "| %s | %.2f | %.2f | %.2f |\n", n, v, c, v / c }'
  done
}

# usage: merged_row A B  -- the run of A and B merged (named A+B) against the two alone
merged_row() {
  local a=$1 b=$2 m="$1+$2"
  awk -v n="$m" -v a="${time_of[$a]}" -v b="${time_of[$b]}" -v m="${time_of[$m]}" \
    -v ca="${cpu_of[$a]}" -v cb="${cpu_of[$b]}" -v cm="${cpu_of[$m]}" \
    -v mm="${mem_of[$m]}" -v ka="${clang_mem_of[$a]}" -v kb="${clang_mem_of[$b]}" 'BEGIN {
    k = ka > kb ? ka : kb
    printf "\n%s merged: %.2f s, %.2f times the two runs alone (%.2f s + %.2f s); ", n, m, m / (a + b), a, b
    printf "cpu %.2f s, %.2f times (%.2f s + %.2f s); ", cm, cm / (ca + cb), ca, cb
    printf "peak %.0f MB, %.2f times the larger of Clang'\''s two (%.0f MB)\n", mm / 1024, mm / k, k / 1024 }'
}

# ---------------------------------------------------------------- scaling
# One program merged from 1, 2, 4 and 8 copies of jimsh0, each with its
# external names renamed so that the copies stay apart. Reports CPU time and
# peak memory per thousand source lines, also above what a run on an empty
# file costs (the process, Clang's set-up): both should stay flat.
scaling() {
  local dir=$work/scaling
  mkdir -p "$dir"
  gcc -w -c "$jim" -o "$dir/jim.o"
  nm -g -P "$dir/jim.o" | awk '$2 != "U" && $2 != "w" && $2 != "v" { print $1 }' >"$dir/names"
  local copies=8 k
  for ((k = 1; k <= copies; k++)); do
    {
      awk -v k="$k" '{ printf "#define %s %s_copy%d\n", $1, $1, k }' "$dir/names"
      echo "#include \"$jim\""
    } >"$dir/copy$k.c"
  done
  : >"$dir/empty.c"
  local lines
  lines=$(wc -l <"$jim")
  measure "$dir/empty" "$varnel" --out "$dir/empty.pl" "$dir/empty.c"
  local base_cpu base_mem
  base_cpu=$(cut -d' ' -f3 "$dir/empty.times" | median)
  base_mem=$(peak <"$dir/empty.times")
  echo
  echo "Scaling: jimsh0 merged from renamed copies ($lines lines each); an empty file: $base_cpu cpu s, $((base_mem / 1024)) MB"
  echo
  echo "| copies | lines | cpu s | wall s | peak MB | cpu ms per kline | MB per kline | above empty: cpu ms per kline | above empty: MB per kline |"
  echo "|---|---|---|---|---|---|---|---|---|"
  local n files
  for n in 1 2 4 8; do
    files=()
    for ((k = 1; k <= n; k++)); do files+=("$dir/copy$k.c"); done
    measure "$dir/x$n" "$varnel" --out "$dir/x$n.pl" "${files[@]}"
    local cpu wall mem
    cpu=$(cut -d' ' -f3 "$dir/x$n.times" | median)
    wall=$(cut -d' ' -f1 "$dir/x$n.times" | median)
    mem=$(peak <"$dir/x$n.times")
    awk -v n="$n" -v l="$((lines * n))" -v c="$cpu" -v w="$wall" -v m="$mem" -v bc="$base_cpu" \
      -v bm="$base_mem" 'BEGIN {
      kl = l / 1000
      printf "| %d | %d | %.2f | %.2f | %.0f | %.2f | %.3f | %.2f | %.3f |\n", n, l, c, w, m / 1024,
        1000 * c / kl, m / 1024 / kl, 1000 * (c - bc) / kl, (m - bm) / 1024 / kl }'
  done
}

# ---------------------------------------------------------------- same output
# usage: compare_outputs NAME DEFINES -- FILES...  -- with VARNEL_PREVIOUS
# set, runs it and this varnel with every output asked for and requires them
# byte for byte equal.
compare_outputs() {
  local name=$1
  shift
  split_flags "$@"
  set -- "${files[@]}"
  local previous which dir
  previous=$(realpath "$VARNEL_PREVIOUS")
  for which in previous current; do
    dir=$work/compare/$which
    mkdir -p "$dir"
    local tool=$varnel
    [ "$which" = current ] || tool=$previous
    # The same output names in both runs, in case a name shows in an output.
    (cd "$dir" && "$tool" --out "$name.pl" --cilout "$name.cil.c" --varnelout "$name.varnel.c" \
      --mergedout "$name.merged.c" --detailout "$name.detail.pl" "${flags[@]}" "$@" \
      >"$name.log" 2>&1) || {
      tail -n 20 "$dir/$name.log" >&2
      echo "bench: $which varnel failed on $name" >&2
      exit 1
    }
  done
  local out differ=()
  for out in pl cil.c varnel.c merged.c detail.pl log; do
    cmp -s "$work/compare/previous/$name.$out" "$work/compare/current/$name.$out" ||
      differ+=("$name.$out")
  done
  if [ ${#differ[@]} -gt 0 ]; then
    echo "bench: the outputs differ from $VARNEL_PREVIOUS's: ${differ[*]}" >&2
    exit 1
  fi
  echo "$name: every output byte for byte as $(basename "$previous") wrote it"
}

compare_all() {
  compare_outputs sqlite -- "$sqlite/sqlite3.c"
  compare_outputs jimsh0 -- "$jim"
  compare_outputs sqlite+jimsh0 -- "$sqlite/sqlite3.c" "$jim"
}

if [ -n "${COMPARE_ONLY:-}" ]; then
  [ -n "${VARNEL_PREVIOUS:-}" ] || { echo "bench: COMPARE_ONLY needs VARNEL_PREVIOUS" >&2; exit 2; }
  compare_all
  exit 0
fi

echo "| input | varnel s | clang s | time ratio | varnel MB | clang MB | memory ratio | facts MB | detail time | detail memory | detail MB |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
bench sqlite -- "$sqlite/sqlite3.c"
bench jimsh0 -- "$jim"
bench lua -D LUA_COMPAT_5_3 -D LUA_USE_POSIX -- "${luafiles[@]}"
bench sqlite+jimsh0 -- "$sqlite/sqlite3.c" "$jim"
merged_row sqlite jimsh0
# The rows above parse on every core (the default); Lua's files one at a time:
measure "$work/lua.j1" "$varnel" -j 1 --out "$work/lua.j1.pl" -D LUA_COMPAT_5_3 -D LUA_USE_POSIX "${luafiles[@]}"
awk -v one="$(cut -d' ' -f1 "$work/lua.j1.times" | median)" -v all="${time_of[lua]}" -v n="$(nproc)" \
  'BEGIN { printf "lua with -j 1: %.2f s; with -j %d: %.2f s, %.2f times that\n", one, n, all, all / one }'
cpu_table sqlite jimsh0 lua sqlite+jimsh0
scaling
if [ -n "${VARNEL_PREVIOUS:-}" ]; then
  echo
  compare_all
fi
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), ${runs} runs each"

# The parallel front end on a whole project (bench/jobs.sh).
echo
bash "$root/bench/jobs.sh" "$varnel"
