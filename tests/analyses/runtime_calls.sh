#!/usr/bin/env bash
# Calls through pointers, checked on real runs: the original program is built
# with gcc -m32 -finstrument-functions and call_hook.c, run under qemu-i386 on
# the corpus check's workload, and every caller->callee pair it made must be
# an edge of tools/callgraph's graph (runtime_calls.pl). Prints the figures,
# precision included.
#   usage: runtime_calls.sh VARNEL lua|sqlite
source "$(dirname "$0")/../corpora/common.sh"
setup "${1:-}"
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:?usage: $0 VARNEL lua|sqlite}

case $corpus in
lua)
  if [ -n "${LUA_SRC:-}" ]; then
    src=$LUA_SRC
  else
    src=$(fetch_lua_sources) || skip "cannot fetch lua5.4"
  fi
  files=()
  for f in "$src"/src/*.c; do [ "$(basename "$f")" = luac.c ] || files+=("$f"); done
  defines=(LUA_COMPAT_5_3 LUA_USE_POSIX)
  cp "$here/../corpora/lua_check.lua" "$work/check.lua"
  args=(../check.lua)
  ;;
sqlite)
  if [ -n "${SQLITE_SRC:-}" ]; then src=$SQLITE_SRC; else
    src=$(fetch_sqlite_sources) || skip "cannot fetch the SQLite sources"
  fi
  files=("$src/sqlite3.c" "$src/shell.c")
  defines=(_GNU_SOURCE)
  cp "$here/../corpora/sqlite_check.sql" "$work/check.sql"
  args=(-batch -init /dev/null :memory: ".read ../check.sql")
  ;;
*) echo "unknown corpus $corpus" >&2; exit 2 ;;
esac

options=()
for d in "${defines[@]}"; do options+=(-D "$d"); done
"$varnel" --out "$work/facts.pl" "${options[@]}" "${files[@]}" >"$work/varnel.log" 2>&1 || {
  cat "$work/varnel.log" >&2; echo "FAIL: varnel" >&2; exit 1; }

gcc -m32 -O0 -w -c -o "$work/hook.o" "$here/call_hook.c"
build instrumented -no-pie -finstrument-functions "${defines[@]/#/-D}" "${files[@]}" "$work/hook.o"
nm -n "$work/instrumented" >"$work/nm.txt"
VARNEL_CALLS=$work/calls.txt run instrumented "${args[@]}"
grep -q "exit status 0" "$work/instrumented.out" || { tail "$work/instrumented.out" >&2; echo "FAIL: the run failed" >&2; exit 1; }
echo "$corpus:"
swipl --on-error=status "$here/runtime_calls.pl" -- "$work/facts.pl" "$work/nm.txt" "$work/calls.txt"
