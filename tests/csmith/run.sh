#!/usr/bin/env bash
# Differential test of the front end on csmith programs: each program is
# printed by `varnel --onlyMerge --mergedout`, both versions are compiled
# with gcc -m32 -O0 and run under qemu-i386 (or, for x86_64, with gcc -m64
# and run natively), and their checksums compared.
#
# usage: tests/csmith/run.sh N [FIRST]      seeds FIRST..N (FIRST defaults to 1)
# env:   VARNEL    the varnel binary (default: build/varnel)
#        WORKDIR   where programs and outputs go (default: a temporary dir)
#        MACHINE   i386 (default) or x86_64
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
last=${1:?usage: run.sh N [FIRST]}
first=${2:-1}
varnel=${VARNEL:-$root/build/varnel}
work=${WORKDIR:-$(mktemp -d)}
include=$(ls -d /usr/include/csmith* | head -n 1)
machine=${MACHINE:-i386}
case $machine in
i386) cflags=(-m32 -w -O0 -I"$include"); run=(qemu-i386) ;;
x86_64) cflags=(-m64 -w -O0 -I"$include"); run=() ;;
*) echo "MACHINE must be i386 or x86_64" >&2; exit 2 ;;
esac

pass=0; fail=0; skipped=0
for ((seed = first; seed <= last; seed++)); do
  src=$work/s$seed.c
  csmith --seed "$seed" > "$src" 2>/dev/null || { echo "seed $seed: csmith failed"; ((skipped++)); continue; }
  if ! gcc "${cflags[@]}" "$src" -o "$work/s$seed.orig" 2>/dev/null; then
    echo "seed $seed: original does not compile"; ((skipped++)); continue
  fi
  expected=$(timeout 60 "${run[@]}" "$work/s$seed.orig" 2>/dev/null)
  if [[ $? -ne 0 || -z $expected ]]; then
    echo "seed $seed: original times out or fails"; ((skipped++)); continue
  fi
  # The front end reads the preprocessed program (csmith's headers resolved).
  clang-19 --target="$machine-pc-linux-gnu" -E -I"$include" "$src" > "$work/s$seed.i"
  if ! "$varnel" --machine "$machine" --onlyMerge --mergedout "$work/s$seed.cil.c" "$work/s$seed.i" > "$work/s$seed.err" 2>&1 ||
    grep -q Error "$work/s$seed.err"; then
    echo "seed $seed: FAIL (front end: $(head -c 200 "$work/s$seed.err" | tr '\n' ' '))"; ((fail++)); continue
  fi
  if ! gcc "${cflags[@]}" "$work/s$seed.cil.c" -o "$work/s$seed.cil" 2> "$work/s$seed.gcc"; then
    echo "seed $seed: FAIL (printed C does not compile: $(grep -m1 error "$work/s$seed.gcc"))"; ((fail++)); continue
  fi
  actual=$(timeout 60 "${run[@]}" "$work/s$seed.cil" 2>/dev/null)
  if [[ "$actual" == "$expected" ]]; then
    ((pass++))
  else
    echo "seed $seed: FAIL (checksum: expected '${expected//$'\n'/ }' got '${actual//$'\n'/ }')"; ((fail++))
  fi
done
echo "csmith ($machine) seeds $first..$last: $pass passed, $fail failed, $skipped skipped (work dir $work)"
[[ $fail -eq 0 ]]
