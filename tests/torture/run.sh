#!/usr/bin/env bash
# GCC's execute torture tests through the printer: each test is built with
# gcc -m32 and run under qemu-i386 (the reference; for x86_64, gcc -m64 and
# run natively), checked by clang-19 as the front end reads C, converted with
# `varnel --cilout`, and the printed C is built and run the same way. A test counts when gcc passes it and both
# compilers accept it; it passes when the printed program exits 0 as well.
#
# usage: tests/torture/run.sh [TEST...]     all top-level tests, or the named ones
# env:   VARNEL         the varnel binary (default: build/varnel)
#        TORTURE_DIR    an unpacked gcc.c-torture/execute folder to use as is
#        CORPORA_CACHE  where the suite is unpacked otherwise
#                       (default: ~/.cache/corpora)
#        WORKDIR        outputs, results.tsv and summary.txt (default:
#                       build/torture, build/torture-x86_64); the reference
#                       verdicts kept there are reused by later runs (FRESH=1
#                       recomputes them)
#        JOBS           parallel tests (default: nproc)
#        MACHINE        i386 (default) or x86_64
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
varnel=$(realpath "${VARNEL:-$root/build/varnel}")
machine=${MACHINE:-i386}
case $machine in
i386) work=${WORKDIR:-$root/build/torture} gccflag=-m32 runner=qemu-i386 ;;
x86_64) work=${WORKDIR:-$root/build/torture-x86_64} gccflag=-m64 runner= ;;
*) echo "MACHINE must be i386 or x86_64" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
[ -x "$varnel" ] || { echo "no varnel binary at $varnel" >&2; exit 2; }

# The suite comes from the source package of GCC 12; only the execute tests
# are unpacked.
suite=${TORTURE_DIR:-}
if [ -z "$suite" ]; then
  cache=${CORPORA_CACHE:-$HOME/.cache/corpora}/gcc-12-torture
  suite=$cache/gcc-12.2.0/gcc/testsuite/gcc.c-torture/execute
  if [ ! -d "$suite" ]; then
    tarball=$(ls /usr/src/gcc-12/gcc-*.tar.xz 2>/dev/null | grep -v gm2 | head -n 1)
    if [ -z "$tarball" ]; then
      sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
      $sudo apt-get install -y gcc-12-source >&2 || { echo "cannot install gcc-12-source" >&2; exit 2; }
      tarball=$(ls /usr/src/gcc-12/gcc-*.tar.xz | grep -v gm2 | head -n 1)
    fi
    mkdir -p "$cache"
    part=$(mktemp -d "$cache/part.XXXXXX")
    echo "unpacking the execute tests of $tarball" >&2
    tar xJf "$tarball" -C "$part" --wildcards 'gcc-*/gcc/testsuite/gcc.c-torture/execute/*' ||
      { rm -rf "$part"; echo "cannot unpack $tarball" >&2; exit 2; }
    top=$(ls "$part")
    mkdir -p "$cache/gcc-12.2.0/gcc/testsuite/gcc.c-torture"
    mv -T "$part/$top/gcc/testsuite/gcc.c-torture/execute" "$suite" 2>/dev/null
    rm -rf "$part"
  fi
fi
[ -d "$suite" ] || { echo "no torture suite at $suite" >&2; exit 2; }
suite=$(realpath "$suite")
mkdir -p "$work/t"

# usage: one TEST  -- writes $work/t/TEST.res: TEST, category, first line of
# the message. The reference verdict (gcc and clang) goes to TEST.ref.
one() {
  local t=$1 d=$work/t/$1 src=$suite/$1.c status
  mkdir -p "$d"
  if [ -n "${FRESH:-}" ] || [ ! -s "$d/ref" ]; then
    if ! timeout 60 gcc $gccflag -w -O0 "$src" -o "$d/orig" -lm >"$d/orig.gcc" 2>&1; then
      echo "gcc-fails	gcc does not build it" >"$d/ref"
    else
      (cd "$d" && timeout 10 $runner ./orig) >/dev/null 2>&1
      status=$?
      if [ $status -ne 0 ]; then
        echo "gcc-fails	the gcc build exits $status" >"$d/ref"
      elif ! timeout 60 clang-19 --target=$machine-linux-gnu -std=gnu17 -fsyntax-only -w \
        -Wno-error=implicit-function-declaration -Wno-error=implicit-int \
        -Wno-error=int-conversion -Wno-error=incompatible-pointer-types \
        -Wno-error=return-type "$src" >"$d/clang.log" 2>&1; then
        echo "clang-rejects	$(grep -m1 'error:' "$d/clang.log" | sed 's/^[^ ]* //')" >"$d/ref"
      else
        echo "counted	" >"$d/ref"
      fi
    fi
  fi
  local ref
  ref=$(cut -f1 "$d/ref")
  if [ "$ref" != counted ]; then
    printf '%s\t%s\n' "$t" "$(cat "$d/ref")" >"$d/res"
    return
  fi
  rm -f "$d/cil.c" "$d/cil"
  timeout 60 "$varnel" --machine "$machine" --cilout "$d/cil.c" "$src" >"$d/varnel.log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    local msg
    msg=$(grep -m1 -iE 'error|cannot|unsupported' "$d/varnel.log" || head -n 1 "$d/varnel.log")
    [ $status -eq 124 ] && msg="timeout"
    printf '%s\tvarnel-refuses\t%s\n' "$t" "exit $status: ${msg:0:200}" >"$d/res"
    return
  fi
  if ! timeout 60 gcc $gccflag -w -O0 "$d/cil.c" -o "$d/cil" -lm >"$d/cil.gcc" 2>&1; then
    printf '%s\tprint-rejected\t%s\n' "$t" \
      "$(grep -E 'error:|undefined reference' "$d/cil.gcc" | grep -v '^collect2' | head -n 1 |
        sed 's/^[^ ]* //' | cut -c1-200)" >"$d/res"
    return
  fi
  (cd "$d" && timeout 10 $runner ./cil) >/dev/null 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    local why="exits $status"
    [ $status -eq 124 ] && why="times out"
    printf '%s\trun-differs\tthe printed program %s (the original exits 0)\n' "$t" "$why" >"$d/res"
    return
  fi
  printf '%s\tpass\t\n' "$t" >"$d/res"
}
export -f one
export work suite varnel FRESH machine gccflag runner

if [ $# -gt 0 ]; then
  tests=("$@")
else
  mapfile -t tests < <(cd "$suite" && ls -- *.c | sed 's/\.c$//')
fi
printf '%s\n' "${tests[@]%.c}" | xargs -P "$jobs" -I{} bash -c 'one "$1"' _ {}

# The table and the summary cover every test with a result.
results=$work/results.tsv
cat "$work"/t/*/res | sort >"$results"
count() { awk -F'\t' -v c="$1" '$2 == c' "$results" | wc -l; }
total=$(wc -l <"$results")
gccfails=$(count gcc-fails)
clang=$(count clang-rejects)
refuses=$(count varnel-refuses)
rejected=$(count print-rejected)
differs=$(count run-differs)
pass=$(count pass)
gccpass=$((total - gccfails))
both=$((gccpass - clang))
{
  echo "torture execute tests: $total"
  echo "gcc $gccflag passes:       $gccpass"
  echo "both compilers accept: $both"
  if [ "$both" -gt 0 ]; then
    echo "pass after the round trip: $pass ($(awk -v p="$pass" -v b="$both" 'BEGIN { printf "%.1f", 100 * p / b }')%)"
  fi
  echo "varnel refuses: $refuses; print rejected by gcc: $rejected; run differs: $differs"
  for c in run-differs print-rejected varnel-refuses clang-rejects; do
    echo
    echo "== $c"
    awk -F'\t' -v c="$c" '$2 == c { printf "%s\t%s\n", $1, $3 }' "$results"
  done
} >"$work/summary.txt"
sed -n '1,5p' "$work/summary.txt"
echo "table: $results; summary and lists: $work/summary.txt"
