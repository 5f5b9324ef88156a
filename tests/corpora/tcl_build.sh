#!/usr/bin/env bash
# Tcl 8.6 (the Debian source package), a project of well over a hundred C
# files, as its own build compiles it: configured and made under bear, then
# tclsh translated from the compile_commands.json alone, its files named on
# the command line. The facts must pass the fact check.
#   usage: tcl_build.sh VARNEL
source "$(dirname "$0")/common.sh"
setup "$@"
build_tcl_project
start=$(date +%s.%N)
translate_database "$work/tcl/compile_commands.json" "${tcl_files[@]}"
end=$(date +%s.%N)
awk -v n="${#tcl_files[@]}" -v s="$start" -v e="$end" 'BEGIN {
  printf "tcl (from its build): %d files, translated and checked in %.1f s; facts pass the check\n", n, e - s }'
