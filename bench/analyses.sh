#!/usr/bin/env bash
# Cost of the Prolog analyses: tools/callgraph (loading the facts, points-to,
# call graph) on Lua 5.4 and on SQLite with its shell, each merged by varnel
# into one fact file. Prints a Markdown table: wall and user seconds, peak
# memory, the fact file's size, and the precision of calls through pointers.
#
#   usage: bench/analyses.sh [VARNEL]     (default: build/varnel)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
varnel=$(realpath "${1:-$root/build/varnel}")
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-bench-analyses.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$root/tests/corpora/common.sh"
sqlite=$(fetch_sqlite_sources)
lua=$(fetch_lua_sources)
luafiles=()
for f in "$lua"/src/*.c; do [ "$(basename "$f")" = luac.c ] || luafiles+=("$f"); done

"$varnel" --out "$work/lua.pl" -D LUA_COMPAT_5_3 -D LUA_USE_POSIX "${luafiles[@]}" >/dev/null 2>&1
"$varnel" --out "$work/sqlite.pl" -D _GNU_SOURCE "$sqlite/sqlite3.c" "$sqlite/shell.c" >/dev/null 2>&1

echo "| program | facts MB | wall s | user s | peak MB | indirect sites | targets per site |"
echo "|---|---|---|---|---|---|---|"
for p in lua sqlite; do
  /usr/bin/time -f "%e %U %M" -o "$work/$p.time" "$root/tools/callgraph" "$work/$p.pl" >"$work/$p.edges"
  read -r wall user kb <"$work/$p.time"
  swipl "$root/tools/varnel_analyse.pl" -- stats "$work/$p.pl" >"$work/$p.stats"
  sites=$(sed -n 's/^indirect call sites: //p' "$work/$p.stats")
  avg=$(sed -n 's/^targets per indirect call site: //p' "$work/$p.stats")
  mb=$(du -m "$work/$p.pl" | cut -f1)
  echo "| $p | $mb | $wall | $user | $((kb / 1024)) | $sites | $avg |"
done
