#!/usr/bin/env bash
# Lua 5.4 (the upstream tarball of the Debian source package): every source
# with the interpreter lua.c, merged into one program by varnel. The merged
# interpreter, built with gcc -m32, must run lua_check.lua under qemu-i386
# with the same output as the original.
#   usage: lua.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"

# LUA_SRC: an unpacked Lua to use instead of the fetched one.
if [ -n "${LUA_SRC:-}" ]; then
  src=$LUA_SRC
else
  src=$(fetch_lua_sources) || skip "cannot fetch lua5.4"
fi

files=()
for f in "$src"/src/*.c; do
  [ "$(basename "$f")" = luac.c ] || files+=("$f")
done

# The interpreter loop uses computed gotos (GCC's labels as values).
defines=(LUA_COMPAT_5_3 LUA_USE_POSIX)
options=()
for d in "${defines[@]}"; do options+=(-D "$d"); done
merge "$work/merged.c" "${options[@]}" "${files[@]}"
check_bodies "${options[@]}" "${files[@]}"
build original "${defines[@]/#/-D}" "${files[@]}"
build merged "$work/merged.c"
run_lua_check
echo "lua: merged interpreter runs the script like the original"
