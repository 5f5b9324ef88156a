#!/usr/bin/env bash
# zlib as its own build compiles it: configured and built with make under
# bear (with CC="gcc -m32" for i386, natively for x86_64), then translated
# from the compile_commands.json alone, which must say the machine. The facts
# must pass the fact check; the merged program must build with gcc -m32 and
# pass the example under qemu-i386 (-m64, natively) as the original does.
#   usage: zlib_build.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"

# ZLIB_SRC: an unpacked zlib to use instead of the fetched one.
src=${ZLIB_SRC:-}
if [ -z "$src" ]; then
  src=$("$fetch" zlib | tail -n 1) || skip "cannot fetch zlib"
fi
cc=cc
[ "$machine" = i386 ] && cc="gcc -m32"
build_with_bear zlib "$src" env CC="$cc" sh -c './configure --static && bear -- make libz.a example'
translate_database "$work/zlib/compile_commands.json"

files=()
for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
  inftrees trees uncompr zutil; do
  files+=("$work/zlib/$f.c")
done
files+=("$work/zlib/test/example.c")
build original -I"$work/zlib" "${files[@]}"
build merged "$work/merged.c"
run original
run merged
compare
grep -q "exit status 0" "$work/merged.out" || { cat "$work/merged.out" >&2; echo "FAIL: example failed" >&2; exit 1; }
echo "zlib (from its build): facts pass the check; merged program passes the example"
