#!/usr/bin/env bash
# bzip2 (the Debian source package): the library with the bzip2 program,
# merged into one program by varnel. The merged program, built with gcc -m32,
# must compress and decompress bzip2's own samples under qemu-i386 exactly as
# the original does and as the reference files say.
#   usage: bzip2.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"

# BZIP2_SRC: an unpacked bzip2 to use instead of the fetched one.
src=${BZIP2_SRC:-}
if [ -z "$src" ]; then
  src=$("$fetch" bzip2 | tail -n 1) || skip "cannot fetch bzip2"
fi
src=${src%/}
files=()
for f in blocksort huffman crctable randtable compress decompress bzlib bzip2; do
  files+=("$src/$f.c")
done

defines=(_FILE_OFFSET_BITS=64)
options=()
for d in "${defines[@]}"; do options+=(-D "$d"); done
merge "$work/merged.c" "${options[@]}" "${files[@]}"
check_bodies "${options[@]}" "${files[@]}"
build original "${defines[@]/#/-D}" "${files[@]}"
build merged "$work/merged.c"

bzip2_samples "$src" original merged
echo "bzip2: merged program compresses and decompresses the samples like the original"
