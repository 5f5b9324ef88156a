#!/usr/bin/env bash
# The detail file of real programs against GCC's own view of them. Each source
# file of zlib and Lua, and the SQLite amalgamation, goes through varnel alone
# with --detailout, and:
#   - the fact file and the detail file load together and pass
#     tools/check_facts.pl (every id the detail file names exists);
#   - the layouts it states (size and alignment of every struct and union,
#     offset of every member that is not a bit-field), as _Static_asserts
#     appended to the same source, hold for gcc -m32 (-m64 with
#     MACHINE=x86_64; those of structs
#     defined inside a function cannot be named there and are counted);
#   - every function's place equals the one gcc -m32 -fcallgraph-info reports,
#     and every statement's line lies inside its function's lines;
#   - for zlib (its CRC and code tables), every initial value it states
#     equals what the compiled source holds.
#   usage: detail.sh VARNEL [zlib|lua|sqlite]...   (default: all three)
source "$(dirname "$0")/common.sh"
setup "$1"
shift
corpora=("$@")
[ ${#corpora[@]} -gt 0 ] || corpora=(zlib lua sqlite)
tools=$root/tools
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# usage: check_file NAME SOURCE GCC-AND-VARNEL-OPTIONS...
check_file() {
  local name=$1 source=$2
  shift 2
  local dir=$work/$name
  mkdir -p "$dir"
  if ! "$varnel" --machine "$machine" --out "$dir/facts.pl" --detailout "$dir/detail.pl" "$@" "$source" \
    >"$dir/varnel.log" 2>&1; then
    cat "$dir/varnel.log" >&2
    fail "$name: varnel failed"
    return
  fi
  swipl --on-error=status "$tools/check_facts.pl" -- "$dir/facts.pl" "$dir/detail.pl" \
    >"$dir/check.log" 2>&1 || { head -20 "$dir/check.log" >&2; fail "$name: fact check"; }

  { echo "#include \"$source\""; swipl "$tools/layout_asserts.pl" -- "$dir/detail.pl"; } \
    >"$dir/layout.c"
  # A struct defined inside a function has no name at file scope: its
  # assertions fail to compile as an undefined or incomplete type, never as a
  # failed assertion.
  gcc "$machine_flag" -w -fsyntax-only "$@" "$dir/layout.c" >"$dir/layout.log" 2>&1 || true
  if grep -q "static assertion failed\|has no member named" "$dir/layout.log"; then
    grep -m 10 "static assertion failed\|has no member named" "$dir/layout.log" >&2
    fail "$name: layouts differ from gcc $machine_flag"
  fi
  local asserts unnamed
  asserts=$(grep -c _Static_assert "$dir/layout.c" || true)
  unnamed=$(grep -c "undefined type\|incomplete type" "$dir/layout.log" || true)

  (cd "$dir" && gcc "$machine_flag" -w -fcallgraph-info -c "$@" "$source" -o gcc.o) >"$dir/gcc.log" 2>&1 ||
    { cat "$dir/gcc.log" >&2; fail "$name: gcc $machine_flag -fcallgraph-info"; return; }
  # node: { title: "..." label: "NAME\nFILE:LINE:COL" } for each defined function
  sed -n 's/^node: { title: "[^"]*" label: "\([^"\\]*\)\\n\([^"]*\)".*/\1 \2/p' "$dir"/gcc.ci |
    sort -u >"$dir/gcc.places"
  swipl "$tools/detail_places.pl" -- "$dir/facts.pl" "$dir/detail.pl" functions |
    sort -u >"$dir/varnel.places"
  local common differ
  common=$(join <(cut -d' ' -f1 "$dir/gcc.places" | sort -u) \
    <(cut -d' ' -f1 "$dir/varnel.places" | sort -u) | wc -l)
  differ=$(join -j1 "$dir/gcc.places" "$dir/varnel.places" | awk '$2 != $3' | tee "$dir/differ")
  if [ -n "$differ" ]; then
    head -10 "$dir/differ" >&2
    fail "$name: function places differ from gcc's"
  fi
  [ "$common" -gt 0 ] || [ ! -s "$dir/gcc.places" ] || fail "$name: no function in common with gcc"
  swipl "$tools/detail_places.pl" -- "$dir/facts.pl" "$dir/detail.pl" statements \
    >"$dir/statements" 2>"$dir/statements.log" ||
    { head -5 "$dir/statements" >&2; fail "$name: statements outside their functions"; }
  [ -z "${CHECK_VALUES:-}" ] || check_values "$name" "$source" "$@"
  echo "$name: $asserts layout assertions ($unnamed errors on types local to a function)," \
    "$common function places compared, $(cat "$dir/statements.log")"
}

# usage: check_values NAME SOURCE GCC-AND-VARNEL-OPTIONS...  -- the initial
# values the detail file states (every initialiser kept, --noGlobInit) equal
# those the compiled source holds: tools/init_checks.pl's code, appended to
# the source, runs before main under qemu-i386.
check_values() {
  local name=$1 source=$2
  shift 2
  local dir=$work/$name
  "$varnel" --machine "$machine" --noGlobInit --out "$dir/vfacts.pl" --detailout "$dir/vdetail.pl" "$@" "$source" \
    >"$dir/values.log" 2>&1 || { fail "$name: varnel --noGlobInit failed"; return; }
  { echo "#include \"$source\""
    swipl "$tools/init_checks.pl" -- "$dir/vfacts.pl" "$dir/vdetail.pl"
    echo "int main(void) { return 0; }"; } >"$dir/values.c"
  # Linked with the library's other sources ($companions), which it calls.
  local others=()
  for f in "${companions[@]}"; do [ "$f" = "$source" ] || others+=("$f"); done
  # A static declared inside a function cannot be named after it: its checks
  # are left out (counted), found by the compiler's complaint.
  gcc "$machine_flag" -w "$@" -fsyntax-only "$dir/values.c" >"$dir/values.names" 2>&1 || true
  local hidden
  hidden=$(sed -n "s/.*error: .\([A-Za-z_][A-Za-z0-9_]*\). undeclared.*/\1/p" "$dir/values.names" |
    sort -u)
  if [ -n "$hidden" ]; then
    for v in $hidden; do
      grep -v "printf(\"differs: %s\\\\n\", \"$v[.[]" "$dir/values.c" |
        grep -v "printf(\"differs: %s\\\\n\", \"$v\")" >"$dir/values.kept" || true
      mv "$dir/values.kept" "$dir/values.c"
    done
  fi
  gcc "$machine_flag" -w "$@" -o "$dir/values" "$dir/values.c" "${others[@]}" >>"$dir/values.log" 2>&1 ||
    { tail -5 "$dir/values.log" >&2; fail "$name: values check does not build"; return; }
  (cd "$dir" && "${runner[@]}" ./values) >"$dir/values.out" 2>&1 || true
  values=$(grep "init check:" "$dir/values.out" || echo "init check: no output")
  echo "$name: $values (statics inside functions left out: $(echo $hidden))"
  grep -q "init check: [0-9]* values, 0 differ" "$dir/values.out" ||
    { head -5 "$dir/values.out" >&2; fail "$name: values differ from the compiled program"; }
}

for corpus in "${corpora[@]}"; do
  case $corpus in
  zlib)
    src=$("$fetch" zlib | tail -n 1) || skip "cannot fetch zlib"
    src=${src%/}
    companions=()
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
      inflate inftrees trees uncompr zutil; do
      companions+=("$src/$f.c")
    done
    for f in "${companions[@]}"; do
      CHECK_VALUES=1 check_file "zlib-$(basename "$f" .c)" "$f" -I "$src"
    done
    ;;
  lua)
    src=$(fetch_lua_sources) || skip "cannot fetch lua5.4"
    for f in "$src"/src/*.c; do
      [ "$(basename "$f")" = luac.c ] && continue
      check_file "lua-$(basename "$f" .c)" "$f" -D LUA_COMPAT_5_3 -D LUA_USE_POSIX
    done
    ;;
  sqlite)
    src=$(fetch_sqlite_sources) || skip "cannot fetch SQLite"
    check_file sqlite "$src/sqlite3.c" -D _GNU_SOURCE
    ;;
  esac
done
[ "$failures" -eq 0 ] || { echo "detail: $failures failures" >&2; exit 1; }
echo "detail: all checks pass"
