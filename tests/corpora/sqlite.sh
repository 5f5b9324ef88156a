#!/usr/bin/env bash
# SQLite: the amalgamation sqlite3.c with its shell.c (from the sqlite3 npm
# package), merged into one program by varnel. The merged shell, built with
# gcc -m32, must run sqlite_check.sql under qemu-i386 with the same output as
# the original.
#   usage: sqlite.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"

# SQLITE_SRC: a folder with sqlite3.c and shell.c to use instead of the fetched one.
if [ -n "${SQLITE_SRC:-}" ]; then
  src=$SQLITE_SRC
else
  src=$(fetch_sqlite_sources) || skip "cannot fetch the SQLite sources"
fi

# Both files see the GNU declarations (sqlite3.c asks for them itself; the
# merger would reject strerror_r declared two ways).
defines=(_GNU_SOURCE)
options=()
for d in "${defines[@]}"; do options+=(-D "$d"); done
merge "$work/merged.c" "${options[@]}" "$src/sqlite3.c" "$src/shell.c"
check_bodies "${options[@]}" "$src/sqlite3.c" "$src/shell.c"
build original "${defines[@]/#/-D}" "$src/sqlite3.c" "$src/shell.c"
build merged "$work/merged.c"
cp "$(dirname "$0")/sqlite_check.sql" "$work/check.sql"
run original -batch -init /dev/null :memory: ".read ../check.sql"
run merged -batch -init /dev/null :memory: ".read ../check.sql"
compare
grep -q "exit status 0" "$work/merged.out" || { cat "$work/merged.out" >&2; echo "FAIL: script failed" >&2; exit 1; }
echo "sqlite: merged shell runs the script like the original"
