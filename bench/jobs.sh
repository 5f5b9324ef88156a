#!/usr/bin/env bash
# The parallel front end on a project of more than a hundred files: Tcl 8.6
# (the Debian source package), built under bear, tclsh translated from its
# compile_commands.json with -j 1 and -j 2. Prints a Markdown row: the files,
# the median wall time of each over RUNS runs, their ratio, and whether the
# fact files of -j 1, -j 2 and -j 8 are byte for byte the same. A varnel
# without -j is measured as it runs (one file after the other) and the -j
# columns say so.
#
#   usage: bench/jobs.sh [VARNEL]     (default: build/varnel)
#   env:   RUNS (default 5), CORPORA_CACHE (where the fetch scripts keep sources)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/corpora/common.sh"
setup "${1:-$root/build/varnel}"
runs=${RUNS:-5}

build_tcl_project
database=$work/tcl/compile_commands.json

# shellcheck source=bench/measure.sh
source "$here/measure.sh"

# usage: translate OUT.pl VARNEL-OPTIONS...  -- appends the wall seconds to OUT.times
translate() {
  local out=$1
  shift
  /usr/bin/time -f "%e" -a -o "$out.times" "$varnel" --compdb "$database" --out "$out" "$@" \
    "${tcl_files[@]}" >"$out.log" 2>&1 || {
    cat "$out.log" >&2
    echo "bench: varnel failed: $*" >&2
    exit 1
  }
}

echo "| input | files | -j 1 s | -j 2 s | ratio | facts identical for -j 1, 2, 8 |"
echo "|---|---|---|---|---|---|"
usage=$("$varnel" -help 2>&1 || true)
if ! grep -qE '^ +-j( |$)' <<<"$usage"; then
  for ((i = 0; i < runs; i++)); do translate "$work/j1.pl"; done
  awk -v f="${#tcl_files[@]}" -v t="$(median <"$work/j1.pl.times")" 'BEGIN {
    printf "| tclsh | %d | %.2f | no -j in this varnel | | |\n", f, t }'
else
  # Alternating, so both see the same load.
  for ((i = 0; i < runs; i++)); do
    translate "$work/j1.pl" -j 1
    translate "$work/j2.pl" -j 2
  done
  translate "$work/j8.pl" -j 8
  same=yes
  cmp -s "$work/j1.pl" "$work/j2.pl" && cmp -s "$work/j1.pl" "$work/j8.pl" || same=NO
  awk -v f="${#tcl_files[@]}" -v a="$(median <"$work/j1.pl.times")" \
    -v b="$(median <"$work/j2.pl.times")" -v s="$same" 'BEGIN {
    printf "| tclsh | %d | %.2f | %.2f | %.2f | %s |\n", f, a, b, b / a, s }'
fi
swipl --on-error=status "$root/tools/check_facts.pl" -- "$work/j1.pl" >"$work/check.log" 2>&1 || {
  head -n 20 "$work/check.log" >&2
  echo "bench: the facts of tclsh fail the referential check" >&2
  exit 1
}
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end, ${runs} runs each"
