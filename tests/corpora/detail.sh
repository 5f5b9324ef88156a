#!/usr/bin/env bash
# The detail file of real programs against GCC's own view of them. Each source
# file of zlib and Lua, and the SQLite amalgamation, goes through varnel alone
# with --detailout, and:
#   - the fact file and the detail file load together and pass
#     tools/check_facts.pl (every id the detail file names exists);
#   - the layouts it states (size and alignment of every struct and union,
#     offset of every member that is not a bit-field), as _Static_asserts
#     appended to the same source, compile with gcc -m32;
#   - every function's place equals the one gcc -m32 -fcallgraph-info reports,
#     and every statement's line lies inside its function's lines.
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
  if ! "$varnel" --out "$dir/facts.pl" --detailout "$dir/detail.pl" "$@" "$source" \
    >"$dir/varnel.log" 2>&1; then
    cat "$dir/varnel.log" >&2
    fail "$name: varnel failed"
    return
  fi
  swipl --on-error=status "$tools/check_facts.pl" -- "$dir/facts.pl" "$dir/detail.pl" \
    >"$dir/check.log" 2>&1 || { head -20 "$dir/check.log" >&2; fail "$name: fact check"; }

  { echo "#include \"$source\""; swipl "$tools/layout_asserts.pl" -- "$dir/detail.pl"; } \
    >"$dir/layout.c"
  gcc -m32 -w -fsyntax-only "$@" "$dir/layout.c" >"$dir/layout.log" 2>&1 ||
    { grep -m 10 "error" "$dir/layout.log" >&2; fail "$name: layouts differ from gcc -m32"; }

  (cd "$dir" && gcc -m32 -w -fcallgraph-info -c "$@" "$source" -o gcc.o) >"$dir/gcc.log" 2>&1 ||
    { cat "$dir/gcc.log" >&2; fail "$name: gcc -m32 -fcallgraph-info"; return; }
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
  echo "$name: $common functions compared, $(cat "$dir/statements.log")"
}

for corpus in "${corpora[@]}"; do
  case $corpus in
  zlib)
    src=$("$fetch" zlib | tail -n 1) || skip "cannot fetch zlib"
    src=${src%/}
    for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
      inflate inftrees trees uncompr zutil; do
      check_file "zlib-$f" "$src/$f.c" -I "$src"
    done
    ;;
  lua)
    src=$("$fetch" lua5.4 | tail -n 1) || skip "cannot fetch lua5.4"
    src=${src%/}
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
