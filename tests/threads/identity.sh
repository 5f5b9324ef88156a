#!/usr/bin/env bash
# The files of a program parsed on 1, 2 and 8 threads (-j): the fact file,
# the printed C, the detail file, the messages and the exit status are byte
# for byte the same. Run in the ThreadSanitizer build as well, where any
# report fails the run (it changes the messages and the exit status).
#   usage: identity.sh VARNEL
source "$(dirname "$0")/../corpora/common.sh"
setup "$@"
tests=$root/tests
# Reports from inside LLVM's own start-up are not about this program.
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS }suppressions=$root/tests/threads/tsan.supp"

failed=0

# usage: same_for_every_count NAME VARNEL-ARGS...
same_for_every_count() {
  local name=$1 jobs dir status
  shift
  for jobs in 1 2 8; do
    dir=$work/$name/j$jobs
    mkdir -p "$dir"
    status=0
    (cd "$dir" && "$varnel" -j "$jobs" --out f.pl --cilout c.c --mergedout m.c --varnelout v.c \
      --detailout d.pl --stages --warnall "$@" >stdout 2>stderr) || status=$?
    echo "$status" >"$dir/status"
    if [ "$jobs" != 1 ] && ! diff -r "$work/$name/j1" "$dir" \
      >"$work/$name.diff"; then
      echo "FAIL: $name: -j $jobs differs from -j 1:" >&2
      head -n 40 "$work/$name.diff" >&2
      failed=1
    fi
  done
  echo "$name: the same with -j 1, 2 and 8 (exit status $(cat "$work/$name/j1/status"))"
}

same_for_every_count merged "$tests"/e2e/cases/merged/*.c
same_for_every_count clashes "$tests"/merge/clashes/*.c
same_for_every_count shapes "$tests"/merge/shapes/*.c
same_for_every_count examples --check "$tests"/frontc/bodies_examples/*.c

# A file in the middle that does not parse: the same messages up to it.
printf 'int broken( {\n' >"$work/broken.c"
clashes=("$tests"/merge/clashes/*.c)
same_for_every_count broken "${clashes[@]:0:2}" "$work/broken.c" "${clashes[@]:2}"

# One file whose model is big enough for its memory to be made ahead on a
# helper thread while it is converted.
awk 'BEGIN { for (i = 0; i < 4000; i++)
  printf "int f%d(int a) { int b = a * %d; if (b > 3) b += a; else b -= f%d(b); return b; }\n",
    i, i, (i > 0 ? i - 1 : 0) }' >"$work/big.c"
same_for_every_count big "$work/big.c"

if [ -n "${LUA_SRC:-}" ]; then
  lua=$LUA_SRC
else
  lua=$(fetch_lua_sources) || lua=
fi
if [ -n "$lua" ]; then
  files=()
  for f in "$lua"/src/*.c; do
    [ "$(basename "$f")" = luac.c ] || files+=("$f")
  done
  same_for_every_count lua -D LUA_COMPAT_5_3 -D LUA_USE_POSIX "${files[@]}"
else
  echo "lua: not fetched; the smaller programs only" >&2
fi

exit $failed
