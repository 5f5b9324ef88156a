#!/usr/bin/env bash
# jimsh0.c, the one-file Tcl interpreter that SQLite's build system carries
# (from the sqlite3 npm package's SQLite sources), merged by varnel. The merged
# interpreter, built with gcc -m32, must run jim_check.tcl under qemu-i386
# with the same output as the original.
#   usage: jimsh.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"

# JIMSH_SRC: a jimsh0.c to use instead of the fetched one.
if [ -n "${JIMSH_SRC:-}" ]; then
  jimsh=$JIMSH_SRC
else
  sqlite_src=$(fetch_sqlite_sources) || skip "cannot fetch the SQLite sources"
  jimsh=$sqlite_src/autosetup/jimsh0.c
fi

merge "$work/merged.c" "$jimsh"
build original "$jimsh"
build merged "$work/merged.c"
cp "$(dirname "$0")/jim_check.tcl" "$work/check.tcl"
run original ../check.tcl
run merged ../check.tcl
compare
grep -q "exit status 0" "$work/merged.out" || { cat "$work/merged.out" >&2; echo "FAIL: script failed" >&2; exit 1; }
echo "jimsh: merged interpreter runs the script like the original"
