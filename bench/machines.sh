#!/usr/bin/env bash
# The cost of each machine model: varnel on the SQLite amalgamation with
# --machine i386 and --machine x86_64 (and Clang's parse for each target),
# the runs taking turns so that a slow spell of the machine falls on all of
# them alike. Prints median wall and CPU seconds and peak memory per machine.
#
#   usage: bench/machines.sh [VARNEL]     (default: build/varnel)
#   env:   RUNS (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
varnel=$(realpath "${1:-$root/build/varnel}")
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-machines.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$root/tests/corpora/common.sh"
sqlite=$(fetch_sqlite_sources)

source "$root/bench/measure.sh"

for ((run = 0; run < runs; run++)); do
  for machine in i386 x86_64; do
    measure_once "$work/varnel-$machine" "$varnel" --machine "$machine" --out "$work/$machine.pl" \
      --detailout "$work/$machine.detail.pl" "$sqlite/sqlite3.c"
  done
  measure_once "$work/clang-i386" clang-19 --target=i386-linux-gnu -fsyntax-only -w "$sqlite/sqlite3.c"
  measure_once "$work/clang-x86_64" clang-19 --target=x86_64-linux-gnu -fsyntax-only -w "$sqlite/sqlite3.c"
done

echo "| SQLite | wall s | cpu s | peak MB |"
echo "|---|---|---|---|"
for name in varnel-i386 varnel-x86_64 clang-i386 clang-x86_64; do
  t=$work/$name.times
  awk -v n="$name" -v w="$(cut -d' ' -f1 "$t" | median)" -v c="$(cut -d' ' -f3 "$t" | median)" \
    -v m="$(peak <"$t")" \
    'BEGIN { printf "| %s | %.2f | %.2f | %.0f |\n", n, w, c, m / 1024 }'
done
grep -h '^machine(' "$work/i386.detail.pl" "$work/x86_64.detail.pl"
echo "machine: $(nproc) cores, ${runs} runs each, $(uptime | sed 's/.*load average: /load /')"
