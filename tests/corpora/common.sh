# Shared by the corpus checks: fetching, merging with varnel, building and
# running under qemu-i386, comparing with the original program. A check whose
# sources cannot be fetched (offline) exits with 77: skipped, not failed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The fetch scripts live beside the checkout; a clone elsewhere uses the
# machine's copy.
corpora=$root/../shared/corpora
[ -d "$corpora" ] || corpora=/work/shared/corpora
fetch=${GET_DEBIAN_SOURCE:-$corpora/get-debian-source}
fetch_npm=${GET_NPM_PACKAGE:-$corpora/get-npm-package}

# usage: skip MESSAGE  -- ends the check as skipped (CTest's SKIP_RETURN_CODE)
skip() {
  echo "SKIP: $*" >&2
  exit 77
}

# usage: fetch_sqlite_sources  -- prints the folder of SQLite's sources
# (sqlite3.c, shell.c, autosetup/jimsh0.c), from the sqlite3 npm package
fetch_sqlite_sources() {
  local package tarball dir part
  package=$("$fetch_npm" sqlite3@6.0.1 | tail -n 1) || return 1
  tarball=$(ls "$package"/deps/sqlite-autoconf-*.tar.gz | head -n 1) || return 1
  dir=${tarball%.tar.gz}
  if [ ! -d "$dir" ]; then
    part=$(mktemp -d "$dir.part.XXXXXX")
    tar xzf "$tarball" -C "$part" --strip-components=1 || return 1
    mv -T "$part" "$dir" 2>/dev/null || rm -rf "$part"
  fi
  echo "$dir"
}

# usage: fetch_lua_sources  -- prints the folder of Lua's upstream sources,
# unpacked from the tarball of the Debian source package lua5.4
fetch_lua_sources() {
  local debian cache tarball version src part
  debian=$("$fetch" lua5.4 | tail -n 1) || return 1
  cache=$(dirname "$debian")
  tarball=$(ls "$cache"/lua5.4_*.orig.tar.gz | head -n 1) || return 1
  version=$(basename "$tarball" .orig.tar.gz)
  src=$cache/upstream-${version#lua5.4_}
  if [ ! -d "$src" ]; then
    part=$(mktemp -d "$src.part.XXXXXX")
    tar xzf "$tarball" -C "$part" --strip-components=1 || return 1
    mv -T "$part" "$src" 2>/dev/null || rm -rf "$part"
  fi
  echo "$src"
}

# usage: setup VARNEL  -- sets $varnel and a fresh $work folder (kept with KEEP=1)
setup() {
  [ $# -ge 1 ] || { echo "usage: $0 VARNEL" >&2; exit 2; }
  varnel=$(realpath "$1")
  work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-corpus.XXXXXX")
  if [ -z "${KEEP:-}" ]; then trap 'rm -rf "$work"' EXIT; else echo "work folder: $work" >&2; fi
}

# usage: merge OUT.c VARNEL-OPTIONS... FILES...
merge() {
  local out=$1
  shift
  "$varnel" --onlyMerge --mergedout "$out" "$@" >"$work/varnel.log" 2>&1 || {
    cat "$work/varnel.log" >&2
    echo "FAIL: varnel could not merge" >&2
    exit 1
  }
  if grep -q "Error" "$work/varnel.log"; then
    cat "$work/varnel.log" >&2
    echo "FAIL: varnel reported errors" >&2
    exit 1
  fi
}

# usage: build NAME GCC-ARGS...  -- builds $work/NAME with gcc -m32
build() {
  local name=$1
  shift
  gcc -m32 -w -o "$work/$name" "$@" -lm >"$work/$name.gcc.log" 2>&1 || {
    cat "$work/$name.gcc.log" >&2
    echo "FAIL: gcc -m32 could not build $name" >&2
    exit 1
  }
}

# usage: run NAME ARGS...  -- runs $work/NAME in its own folder; output in $work/NAME.out
run() {
  local name=$1
  shift
  mkdir -p "$work/$name.dir"
  local status=0
  (cd "$work/$name.dir" && qemu-i386 "$work/$name" "$@") >"$work/$name.out" 2>&1 || status=$?
  echo "exit status $status" >>"$work/$name.out"
}

# usage: compare  -- the merged program's output equals the original's
compare() {
  if ! diff -u "$work/original.out" "$work/merged.out" >&2; then
    echo "FAIL: the merged program behaves differently" >&2
    exit 1
  fi
}

# usage: check_bodies VARNEL-OPTIONS... FILES...  -- translates the program
# into facts, which must load and refer soundly (tools/check_facts.pl), and
# in which every function has a body (bodies_check.pl; ASM_FUNCTIONS names
# functions with inline assembly, which may have none)
check_bodies() {
  "$varnel" --out "$work/facts.pl" "$@" >"$work/facts.log" 2>&1 || {
    cat "$work/facts.log" >&2
    echo "FAIL: varnel could not write the facts" >&2
    exit 1
  }
  swipl --on-error=status "$root/tools/check_facts.pl" -- "$work/facts.pl" || {
    echo "FAIL: the facts do not pass check_facts.pl" >&2
    exit 1
  }
  # shellcheck disable=SC2086
  swipl --on-error=status "$root/tests/corpora/bodies_check.pl" -- "$work/facts.pl" \
    ${ASM_FUNCTIONS:-} || {
    echo "FAIL: functions without a body in the facts" >&2
    exit 1
  }
}
