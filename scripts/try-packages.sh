#!/usr/bin/env bash
# Tries varnel on Debian source packages as their users build them: fetches
# the sources, configures with the package's defaults and Debian's usual
# flags (dpkg-buildflags), builds under bear (a CMake project gives its own
# database), translates one program of the database, then checks the facts
# with tools/check_facts.pl, compares the functions that have a body with
# those gcc defined in the program's objects (nm, types T and t), and the
# detail file's struct layouts with gcc's for that build
# (scripts/check-layouts.py).
# Run by hand: the builds take minutes each. Not part of CI.
#   usage: scripts/try-packages.sh [VARNEL] [PACKAGE...]
#   VARNEL defaults to build/varnel; packages: bc gawk json-c xz-utils libyaml cjson
#   (all of them when none is named). Work folder: $TRY_DIR, else
#   ~/.cache/varnel-try; each package is rebuilt from a clean copy.
#   JOBS: make's jobs (default: the number of cores).
#   REUSE=1: a package already built there is not built again.
#   VARNEL_FLAGS: more options for varnel's runs (e.g. -isystem FOLDER), to
#   look past a failure; a run that needs them is not a first-time success.
# Prints one line per package: the program, the number of its files and of
# functions with a body, the run's wall time and peak memory, and the
# checks. The logs of every step are in the package's folder.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
varnel=$root/build/varnel
if [ $# -ge 1 ] && [ -x "$1" ] && [ ! -d "$1" ]; then
  varnel=$(realpath "$1")
  shift
fi
[ -x "$varnel" ] || { echo "no varnel at $varnel: build it or name it first" >&2; exit 2; }
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(bc gawk json-c xz-utils libyaml cjson)
work=${TRY_DIR:-$HOME/.cache/varnel-try}
jobs=${JOBS:-$(nproc)}
corpora=$root/../shared/corpora
[ -d "$corpora" ] || corpora=/work/shared/corpora
fetch=${GET_DEBIAN_SOURCE:-$corpora/get-debian-source}

# What the builds need beyond the repository's own dependencies: the
# packages' build tools and the libraries their configure looks for.
install_tools() {
  local wanted=(bear dpkg-dev autoconf automake libtool autopoint gettext flex
    bison texinfo cmake make gcc binutils time swi-prolog-nox libmpfr-dev
    libgmp-dev libreadline-dev)
  local missing=() p
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
}

# Each package: its Debian source name, how it is built (autotools;
# autoreconf, autotools run again first, as Debian's build does when its
# patches touch Makefile.am or the tarball has no configure; or cmake), and the
# objects of the program translated, as globs from the database's folder.
# The objects are those of the program's link command (make V=1, or CMake's
# CMakeFiles/<target>.dir/link.txt) plus, for a library it links, the
# library's static objects (libtool's plain .o, not those in .libs/).
describe() {
  prepare=""
  case $1 in
    bc) # bc and dc share lib/libbc.a; each has a main
      source=bc build=autoreconf program=bc
      objects="bc/main.o bc/bc.o bc/scan.o bc/execute.o bc/load.o bc/storage.o
        bc/util.o bc/global.o bc/warranty.o lib/*.o" ;;
    gawk) # the extensions are libtool modules loaded at run time
      source=gawk build=autotools program=gawk
      objects="array.o awkgram.o builtin.o cint_array.o command.o debug.o eval.o
        ext.o field.o floatcomp.o gawkapi.o gawkmisc.o int_array.o io.o main.o
        mpfr.o msg.o node.o profile.o re.o replace.o str_array.o symbol.o
        version.o support/*.o support/malloc/*.o"
      prepare=gawk_manual_placeholders ;;
    xz-utils) # xz, xzdec, lzmadec and lzmainfo link the shared liblzma
      source=xz-utils build=autotools program=xz
      objects="src/xz/xz-*.o src/liblzma/liblzma_la-*.o" ;;
    libyaml) # the library and the test programs of make's default target
      source=libyaml build=autoreconf program=run-parser
      objects="tests/run-parser.o src/*.o" ;;
    json-c) # shared and static library, json_parse, tests (BUILD_TESTING)
      source=json-c build=cmake program=json_parse
      objects="apps/CMakeFiles/json_parse.dir/json_parse.c.o
        CMakeFiles/json-c-static.dir/*.o" ;;
    cjson) # shared library, cJSON_test and the unity tests
      source=cjson build=cmake program=cJSON_test
      objects="CMakeFiles/cJSON_test.dir/test.c.o CMakeFiles/cjson.dir/cJSON.c.o" ;;
    *) echo "unknown package $1" >&2; return 1 ;;
  esac
}

# Debian's gawk sources leave out the manual (GFDL); its build puts empty
# files in their place so that make does not try to remake them.
gawk_manual_placeholders() {
  touch --date='Jan 01 2000' doc/gawktexi.in doc/sidebar.awk doc/gawk.texi doc/gawk.info \
    doc/gawkinet.texi doc/gawkinet.info doc/gawkworkflow.texi doc/gawkworkflow.info \
    doc/pm-gawk.texi doc/pm-gawk.info
}

# usage: build_package NAME  -- sets $db (the database's folder) and $version
build_package() {
  local name=$1 src tree
  src=$("$fetch" "$source" | tail -n 1) || return 1
  src=${src%/}
  version=$(basename "$src")
  version=${version#"$source"-}
  tree=$work/$name
  db=$tree
  [ "$build" = cmake ] && db=$tree-build
  # REUSE=1 keeps a tree built before: to run varnel again (VARNEL_FLAGS)
  [ -n "${REUSE:-}" ] && [ -f "$db/compile_commands.json" ] && return 0
  rm -rf "$tree" "$tree-build"
  mkdir -p "$work"
  cp -a "$src" "$tree" # -a keeps the times, so make does not rerun autotools
  (
    cd "$tree" || exit 1
    CFLAGS=$(dpkg-buildflags --get CFLAGS)
    CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
    LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
    if [ "$build" = cmake ]; then
      # as Debian's cmake build: the preprocessor flags go with CFLAGS
      export CFLAGS="$CFLAGS $CPPFLAGS" LDFLAGS
      mkdir "$tree-build" && cd "$tree-build" &&
        cmake "$tree" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >cmake.log 2>&1 &&
        make -j"$jobs" VERBOSE=1 >make.log 2>&1
    else
      export CFLAGS CPPFLAGS LDFLAGS
      { [ "$build" != autoreconf ] || autoreconf -fi >autoreconf.log 2>&1; } &&
        ./configure >configure.log 2>&1 &&
        ${prepare:-:} &&
        bear -- make -j"$jobs" V=1 >make.log 2>&1
    fi
  ) || { echo "$name: the build failed; see $tree" >&2; return 1; }
}

# usage: bodies FACTS  -- the functions with a body, a merge's ___N suffix off
bodies() {
  sed -n 's/^func([^,]*, fn_\([^,]*\), .*entry(s[0-9]*))\.$/\1/p' "$1" |
    sed 's/___[0-9]*$//' | sort -u
}

# usage: gcc_functions OBJECT...  -- what gcc defined, its clones' suffixes off
gcc_functions() {
  nm --defined-only "$@" 2>/dev/null | awk '$2 == "T" || $2 == "t" { sub(/\..*/, "", $3); print $3 }' |
    sort -u
}

try_package() {
  local name=$1 whole_rc rc objs=() seconds kb files functions missing check layouts
  describe "$name" || return 1
  echo "== $name: building" >&2
  build_package "$name" || { printf '%-9s %-8s build failed\n' "$name" "" ; return 1; }
  cd "$db" || return 1
  # the whole database, as a new user tries first
  # shellcheck disable=SC2086 # VARNEL_FLAGS are words
  "$varnel" --compdb compile_commands.json --out whole.pl ${VARNEL_FLAGS:-} >whole.log 2>&1
  whole_rc=$?
  # shellcheck disable=SC2206 # the globs are meant to expand here
  objs=($objects)
  # shellcheck disable=SC2086 # VARNEL_FLAGS are words
  /usr/bin/time -f '%e %M' -o time.txt "$varnel" --compdb compile_commands.json \
    --out "$program.pl" --detailout "$program-detail.pl" "${objs[@]}" ${VARNEL_FLAGS:-} >varnel.log 2>&1
  rc=$?
  # time starts its file with a line of its own when the command fails
  read -r seconds kb < <(tail -n 1 time.txt)
  files=${#objs[@]}
  functions=0 missing=- check=- layouts=-
  if [ $rc -eq 0 ]; then
    functions=$(grep -c '^func(.*entry(s[0-9]*))\.$' "$program.pl")
    gcc_functions "${objs[@]}" >gcc-functions.txt
    comm -23 gcc-functions.txt <(bodies "$program.pl") >missing.txt
    missing="$(wc -l <missing.txt) of gcc's $(wc -l <gcc-functions.txt)"
    if swipl --on-error=status "$root/tools/check_facts.pl" -- "$program.pl" "$program-detail.pl" \
      >check.log 2>&1; then check=clean; else check=FAILED; fi
    python3 "$root/scripts/check-layouts.py" compile_commands.json "$program-detail.pl" "${objs[@]}" \
      >layouts.log 2>&1
    layouts=$(sed -n 's/^layouts: //p' layouts.log)
  fi
  printf '%-9s %-8s %-11s %5s %6s %8s %7s  whole db: exit %s; objects: exit %s, missing %s, facts %s; layouts: %s\n' \
    "$name" "$version" "$program" "$files" "$functions" "${seconds}s" "$((kb / 1024))MB" \
    "$whole_rc" "$rc" "$missing" "$check" "${layouts:--}"
}

install_tools
printf '%-9s %-8s %-11s %5s %6s %8s %7s\n' package version program files funcs time memory
for p in "${packages[@]}"; do
  (try_package "$p")
done
