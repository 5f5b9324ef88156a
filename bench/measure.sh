# shellcheck shell=bash
# Sourced by the benchmark scripts: one timed run and the figures of many.

# usage: measure_once OUT-PREFIX COMMAND...  -- one run; appends "seconds
# kilobytes cpu-seconds" to OUT-PREFIX.times, its output in OUT-PREFIX.log
measure_once() {
  local prefix=$1
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$prefix.one" "$@" >"$prefix.log" 2>&1 || {
    cat "$prefix.log" >&2
    echo "bench: command failed: $*" >&2
    exit 1
  }
  awk '{ print $1, $2, $3 + $4 }' "$prefix.one" >>"$prefix.times"
}

# The median of the numbers on standard input, and the largest second column.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() { awk '{ if ($2 > m) m = $2 } END { print m }'; }
