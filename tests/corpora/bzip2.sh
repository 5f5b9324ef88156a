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

# usage: sample NAME OPTIONS INPUT EXPECTED  -- both programs turn INPUT into EXPECTED
sample() {
  local name=$1 options=$2 input=$3 expected=$4 program
  for program in original merged; do
    qemu-i386 "$work/$program" "$options" <"$input" >"$work/$program.$name" 2>"$work/$program.err" || {
      cat "$work/$program.err" >&2
      echo "FAIL: $program bzip2 $options failed on $(basename "$input")" >&2
      exit 1
    }
    cmp "$work/$program.$name" "$expected" >&2 || {
      echo "FAIL: $program bzip2 $options on $(basename "$input") differs from $(basename "$expected")" >&2
      exit 1
    }
  done
}
# The samples and levels of bzip2's own test.
sample 1.rb2 -1 "$src/sample1.ref" "$src/sample1.bz2"
sample 2.rb2 -2 "$src/sample2.ref" "$src/sample2.bz2"
sample 3.rb2 -3 "$src/sample3.ref" "$src/sample3.bz2"
sample 1.tst -d "$src/sample1.bz2" "$src/sample1.ref"
sample 2.tst -d "$src/sample2.bz2" "$src/sample2.ref"
sample 3.tst -ds "$src/sample3.bz2" "$src/sample3.ref"
echo "bzip2: merged program compresses and decompresses the samples like the original"
