#!/usr/bin/env bash
# zlib's library sources and its example program, merged into one program by
# varnel: the merged program must build with gcc -m32 and pass the example
# under qemu-i386 as the original does.
#   usage: zlib.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"

# ZLIB_SRC: an unpacked zlib to use instead of the fetched one.
src=${ZLIB_SRC:-}
if [ -z "$src" ]; then
  src=$("$fetch" zlib | tail -n 1) || skip "cannot fetch zlib"
fi
src=${src%/}
files=()
for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
  inftrees trees uncompr zutil; do
  files+=("$src/$f.c")
done
files+=("$src/test/example.c")

merge "$work/merged.c" -I "$src" "${files[@]}"
check_bodies -I "$src" "${files[@]}"
build original -I"$src" "${files[@]}"
build merged "$work/merged.c"
run original
run merged
compare
grep -q "exit status 0" "$work/merged.out" || { cat "$work/merged.out" >&2; echo "FAIL: example failed" >&2; exit 1; }
echo "zlib: merged program passes the example"
