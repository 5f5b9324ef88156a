#!/usr/bin/env bash
# Fuzzes the whole pipeline with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer: mutated C, seeded from the C files of tests/ and
# examples/ and from small csmith programs, goes through `varnel --out`.
#
#   usage: tests/fuzz/run.sh [SECONDS] [JOBS]     (default: 600 seconds, 1 job)
#   env:   FUZZ_DIR  where the corpus and findings are kept (default: build-fuzz/fuzz)
#
# The run goes on after a finding; findings (crash-*, timeout-*, oom-*,
# leak-*) land in $FUZZ_DIR/findings and the script fails when there is any,
# and when a fuzzing job died (libFuzzer counts it as an oom, a timeout or a
# crash) without leaving one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-600}
jobs=${2:-1}
build=$root/build-fuzz
dir=${FUZZ_DIR:-$build/fuzz}

bash "$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" -DVARNEL_FUZZ=ON -DVARNEL_SANITIZE=ON -DVARNEL_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19

mkdir -p "$dir/corpus" "$dir/seeds" "$dir/findings"
# Seeds: every small C file of the repository and a few small csmith programs,
# preprocessed so that they stand alone.
find "$root/tests" "$root/examples" -name '*.c' -size -64k -print0 |
  while IFS= read -r -d '' f; do
    cp "$f" "$dir/seeds/$(echo "$f" | md5sum | cut -c1-16).c"
  done
include=$(ls -d /usr/include/csmith* 2>/dev/null | head -n 1 || true)
if [ -n "$include" ]; then
  for seed in 1 2 3 4 5 6 7 8; do
    [ -s "$dir/seeds/csmith$seed.c" ] && continue
    csmith --seed "$seed" --max-funcs 3 --max-block-depth 3 --max-expr-complexity 4 >"$dir/csmith$seed.raw" &&
      clang-19 --target=i386-pc-linux-gnu -E -P -I"$include" "$dir/csmith$seed.raw" >"$dir/seeds/csmith$seed.c" || true
    rm -f "$dir/csmith$seed.raw"
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
cd "$dir"
status=0
"$build/pipeline_fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=8192 \
  -max_len=65536 -close_fd_mask=3 -dict="$root/tests/fuzz/c.dict" -print_final_stats=1 \
  -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -artifact_prefix="$dir/findings/" \
  "$dir/corpus" "$dir/seeds" 2>&1 | tee "$dir/fuzz.log" || status=$?
ls "$dir/findings"
if [ -n "$(ls -A "$dir/findings")" ]; then
  echo "fuzz: findings in $dir/findings" >&2
  exit 1
fi
# Fork mode's status lines end with "oom/timeout/crash: O/T/C"; the last one
# counts every job that died.
died=$(grep -o 'oom/timeout/crash: [0-9]*/[0-9]*/[0-9]*' "$dir/fuzz.log" | tail -n 1 |
  awk -F'[ /]' '{ print $4 + $5 + $6 }')
if [ "${died:-0}" -gt 0 ]; then
  echo "fuzz: $died fuzzing jobs died (see $dir/fuzz.log)" >&2
  exit 1
fi
exit "$status"
