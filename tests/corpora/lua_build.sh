#!/usr/bin/env bash
# Lua 5.4 as its own build compiles it: `make linux` under bear, for i386
# (CC="gcc -m32"; for x86_64 natively), then the interpreter (every file but
# luac.c, the compiler with a main of its own) translated from the
# compile_commands.json alone, which must say the machine. The facts must
# pass the fact check; the merged interpreter, built with gcc -m32 (-m64),
# must run lua_check.lua under qemu-i386 (natively) as the build's own
# interpreter does.
#   usage: lua_build.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"

# LUA_SRC: an unpacked Lua to use instead of the fetched one.
src=${LUA_SRC:-}
if [ -z "$src" ]; then
  src=$(fetch_lua_sources) || skip "cannot fetch lua5.4"
fi
if [ "$machine" = i386 ]; then
  build_with_bear lua "$src" bear -- make -j"$(nproc)" linux "CC=gcc -m32"
else
  build_with_bear lua "$src" bear -- make -j"$(nproc)" linux
fi

files=()
for f in "$work"/lua/src/*.c; do
  [ "$(basename "$f")" = luac.c ] || files+=("$f")
done
translate_database "$work/lua/compile_commands.json" "${files[@]}"
cp "$work/lua/src/lua" "$work/original"
build merged "$work/merged.c"
run_lua_check
echo "lua (from its build): facts pass the check; merged interpreter runs the script like the original"
