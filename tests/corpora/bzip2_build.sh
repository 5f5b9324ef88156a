#!/usr/bin/env bash
# bzip2 (the Debian source package) as its own build compiles it: the bzip2
# and bzip2recover programs made under bear, then the library with bzip2.c
# translated from the compile_commands.json alone. The facts must pass the
# fact check; the merged program, built with gcc -m32, must turn bzip2's own
# samples into the reference files under qemu-i386.
#   usage: bzip2_build.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"

# BZIP2_SRC: an unpacked bzip2 to use instead of the fetched one.
src=${BZIP2_SRC:-}
if [ -z "$src" ]; then
  src=$("$fetch" bzip2 | tail -n 1) || skip "cannot fetch bzip2"
fi
# Debian's makefile links bzip2 with the shared library: its files are
# compiled once, with -fPIC (`make` alone would compile them twice).
if [ "$machine" = i386 ]; then
  build_with_bear bzip2 "$src" bear -- make -j"$(nproc)" bzip2 bzip2recover "CC=gcc -m32"
else
  build_with_bear bzip2 "$src" bear -- make -j"$(nproc)" bzip2 bzip2recover
fi

files=()
for f in blocksort huffman crctable randtable compress decompress bzlib bzip2; do
  files+=("$work/bzip2/$f.c")
done
translate_database "$work/bzip2/compile_commands.json" "${files[@]}"
build merged "$work/merged.c"
bzip2_samples "$src" merged
echo "bzip2 (from its build): facts pass the check; merged program turns the samples into the references"
