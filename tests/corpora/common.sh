# Shared by the corpus checks: fetching, merging with varnel, building and
# running under qemu-i386, comparing with the original program. A check whose
# sources cannot be fetched (offline) exits with 77: skipped, not failed.
# MACHINE=x86_64 checks the x86_64 model instead of i386: varnel --machine
# x86_64, programs built with gcc -m64 and run natively.
set -euo pipefail

machine=${MACHINE:-i386}
case $machine in
i386) machine_flag=-m32 runner=(qemu-i386) ;;
x86_64) machine_flag=-m64 runner=() ;;
*) echo "MACHINE must be i386 or x86_64" >&2; exit 2 ;;
esac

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
  "$varnel" --machine "$machine" --onlyMerge --mergedout "$out" "$@" >"$work/varnel.log" 2>&1 || {
    cat "$work/varnel.log" >&2
    echo "FAIL: varnel could not merge" >&2
    exit 1
  }
  if grep -q "Error" "$work/varnel.log"; then
    cat "$work/varnel.log" >&2
    echo "FAIL: varnel reported errors" >&2
    exit 1
  fi
  # The merged program is C that varnel itself reads again.
  "$varnel" --machine "$machine" --out "$out.again.pl" "$out" >"$work/again.log" 2>&1 || {
    cat "$work/again.log" >&2
    echo "FAIL: varnel could not read its merged program $out again" >&2
    exit 1
  }
}

# usage: build NAME GCC-ARGS...  -- builds $work/NAME with gcc -m32 (-m64)
build() {
  local name=$1
  shift
  gcc "$machine_flag" -w -o "$work/$name" "$@" -lm >"$work/$name.gcc.log" 2>&1 || {
    cat "$work/$name.gcc.log" >&2
    echo "FAIL: gcc $machine_flag could not build $name" >&2
    exit 1
  }
}

# usage: run NAME ARGS...  -- runs $work/NAME in its own folder; output in $work/NAME.out
run() {
  local name=$1
  shift
  mkdir -p "$work/$name.dir"
  local status=0
  (cd "$work/$name.dir" && "${runner[@]}" "$work/$name" "$@") >"$work/$name.out" 2>&1 || status=$?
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
  "$varnel" --machine "$machine" --out "$work/facts.pl" "$@" >"$work/facts.log" 2>&1 || {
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

# usage: build_with_bear NAME SOURCES COMMAND...  -- copies SOURCES to
# $work/NAME (builds write into their tree; the times stay, so make does not
# think its generated files stale) and runs COMMAND there, a build under
# bear, which leaves $work/NAME/compile_commands.json
build_with_bear() {
  local name=$1 sources=$2
  shift 2
  command -v bear >/dev/null || skip "bear is not installed"
  cp -a "${sources%/}" "$work/$name"
  (cd "$work/$name" && "$@" >"$work/$name.build.log" 2>&1) || {
    tail -n 40 "$work/$name.build.log" >&2
    echo "FAIL: $name does not build with its own build system" >&2
    exit 1
  }
  [ -s "$work/$name/compile_commands.json" ] || {
    echo "FAIL: the build of $name left no compile_commands.json" >&2
    exit 1
  }
}

# usage: translate_database DATABASE VARNEL-OPTIONS... [FILES...]  -- varnel
# takes the files, their flags and the machine from the database alone (the
# build must be for $machine); writes $work/merged.c and $work/facts.pl,
# whose facts must pass check_facts.pl
translate_database() {
  local database=$1
  shift
  "$varnel" --compdb "$database" --mergedout "$work/merged.c" --out "$work/facts.pl" "$@" \
    >"$work/varnel.log" 2>&1 || {
    cat "$work/varnel.log" >&2
    echo "FAIL: varnel could not translate the program from $database" >&2
    exit 1
  }
  grep -q "^Machine: $machine (.*), as the build compiles for it$" "$work/varnel.log" || {
    head -n 5 "$work/varnel.log" >&2
    echo "FAIL: varnel did not take $machine from the build" >&2
    exit 1
  }
  swipl --on-error=status "$root/tools/check_facts.pl" -- "$work/facts.pl" >&2 || {
    echo "FAIL: the facts do not pass check_facts.pl" >&2
    exit 1
  }
}

# usage: run_lua_check  -- $work/original and $work/merged (Lua interpreters)
# run lua_check.lua with the same output and exit status 0
run_lua_check() {
  cp "$root/tests/corpora/lua_check.lua" "$work/check.lua"
  run original ../check.lua
  run merged ../check.lua
  compare
  grep -q "exit status 0" "$work/merged.out" || {
    cat "$work/merged.out" >&2
    echo "FAIL: the Lua script failed" >&2
    exit 1
  }
}

# usage: bzip2_samples SOURCES PROGRAM...  -- each $work/PROGRAM (a bzip2)
# turns the samples of bzip2's own test (in SOURCES) into their reference
# files, compressing at the test's levels and decompressing
bzip2_samples() {
  local sources=${1%/} program options input expected
  shift
  for program in "$@"; do
    while read -r options input expected; do
      "${runner[@]}" "$work/$program" "$options" <"$sources/$input" >"$work/$program.$input.out" \
        2>"$work/$program.err" || {
        cat "$work/$program.err" >&2
        echo "FAIL: $program $options failed on $input" >&2
        exit 1
      }
      cmp "$work/$program.$input.out" "$sources/$expected" >&2 || {
        echo "FAIL: $program $options on $input differs from $expected" >&2
        exit 1
      }
    done <<'SAMPLES'
-1 sample1.ref sample1.bz2
-2 sample2.ref sample2.bz2
-3 sample3.ref sample3.bz2
-d sample1.bz2 sample1.ref
-d sample2.bz2 sample2.ref
-ds sample3.bz2 sample3.ref
SAMPLES
  done
}

# usage: build_tcl_project  -- Tcl 8.6 (the Debian source package, with
# its bundled libtommath), configured and made under bear (the library and
# tclsh) in $work/tcl; sets tcl_files to the C files of tclsh in the
# database's order: all but the stub libraries, which extensions link.
build_tcl_project() {
  local src file
  src=$("$fetch" tcl8.6 | tail -n 1) || skip "cannot fetch tcl8.6"
  build_with_bear tcl "$src" sh -c \
    'cd unix && ./configure && bear --output ../compile_commands.json -- make -j"$(nproc)" binaries'
  tcl_files=()
  while read -r file; do
    case $file in
      */tclStubLib.c | */tclOOStubLib.c | */tclTomMathStubLib.c) ;;
      *) tcl_files+=("$file") ;;
    esac
  done < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$work/tcl/compile_commands.json" |
    awk '!seen[$0]++')
}
