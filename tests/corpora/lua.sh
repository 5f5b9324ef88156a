#!/usr/bin/env bash
# Lua 5.4 (the upstream tarball of the Debian source package): every source
# with the interpreter lua.c, merged into one program by varnel. The merged
# interpreter, built with gcc -m32, must run lua_check.lua under qemu-i386
# with the same output as the original.
#   usage: lua.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"

debian=$("$fetch" lua5.4 | tail -n 1)
cache=$(dirname "$debian")
tarball=$(ls "$cache"/lua5.4_*.orig.tar.gz | head -n 1)
version=$(basename "$tarball" .orig.tar.gz)
src=$cache/upstream-${version#lua5.4_}
# LUA_SRC: an unpacked Lua to use instead of the fetched one.
if [ -n "${LUA_SRC:-}" ]; then
  src=$LUA_SRC
elif [ ! -d "$src" ]; then
  mkdir -p "$src.part"
  tar xzf "$tarball" -C "$src.part" --strip-components=1
  mv "$src.part" "$src"
fi

files=()
for f in "$src"/src/*.c; do
  [ "$(basename "$f")" = luac.c ] || files+=("$f")
done

# The program model has no computed gotos: the interpreter loop uses a switch.
defines=(LUA_COMPAT_5_3 LUA_USE_POSIX LUA_USE_JUMPTABLE=0)
options=()
for d in "${defines[@]}"; do options+=(-D "$d"); done
merge "$work/merged.c" "${options[@]}" "${files[@]}"
build original "${defines[@]/#/-D}" "${files[@]}"
build merged "$work/merged.c"
script=$(dirname "$0")/lua_check.lua
cp "$script" "$work/check.lua"
run original ../check.lua
run merged ../check.lua
compare
grep -q "exit status 0" "$work/merged.out" || { cat "$work/merged.out" >&2; echo "FAIL: script failed" >&2; exit 1; }
echo "lua: merged interpreter runs the script like the original"
