# shellcheck shell=bash
# Sourced by the scripts that compare tools/callgraph with GCC's own call
# graph (gcc -fcallgraph-info): how each side's direct edges are read, and
# how callees GCC rewrites or expands in place are put on a par.
# Needs $root (the repository) set by the script that sources this.
# shellcheck disable=SC2154

# The facts' side: WORK/ours.raw (caller,callee of every direct edge, C names
# without the merge's ___N) and WORK/ours.defined (functions with a body).
facts_direct_edges() { # FACTS DETAIL WORK
  "$root/tools/callgraph" --raw "$1" "$2" | awk -F, '$3 == "direct" { print $1 "," $2 }' \
    | sed -E 's/(^|,)fn_/\1/g; s/___[0-9]+(,|$)/\1/g' | sort -u >"$3/ours.raw"
  swipl -g "load_files('$1',[silent(true)]), forall(func(_,N,_,_,entry(_)), (atom_concat(fn_,C,N), writeln(C))), halt" \
    | sed -E 's/___[0-9]+$//' | sort -u >"$3/ours.defined"
}

# GCC's side, from the concatenated .ci files: WORK/gcc.raw and
# WORK/gcc.defined. A static function's title is FILE:NAME; a function
# glibc names by an assembler label (*fopen64, *__isoc99_sscanf) is read as
# its C name; calls through pointers go to __indirect_call, which the
# facts' indirect edges stand for.
gcc_direct_edges() { # ALL.ci WORK
  sed -nE 's/^edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)".*/\1,\2/p' "$1" \
    | sed -E 's/[^,]*:([^,:]*)/\1/g; s/(^|,)\*__isoc99_/\1*/g; s/(^|,)\*([^,]*)64(,|$)/\1\2\3/g; s/(^|,)\*/\1/g' \
    | grep -v ',__indirect_call$' | sort -u >"$2/gcc.raw"
  # defined functions: nodes without the ellipse shape of a declaration
  grep '^node:' "$1" | grep -v 'shape : ellipse' \
    | sed -nE 's/^node: \{ title: "([^"]*)".*/\1/p' | sed -E 's/.*://' | sort -u >"$2/gcc.defined"
}

# Callee classes: GCC's rewrites of library calls map to one name; built-ins
# GCC expands in place, and libgcc's helpers for 64-bit arithmetic on i386,
# map to "-" and drop out.
gcc_callee_class='
function class(f) {
  if (f ~ /^__builtin_(va_start|va_end|va_copy|va_arg|expect|alloca|bswap|clz|ctz|popcount|constant_p|unreachable|trap|frame_address|return_address|object_size|offsetof|choose_expr|types_compatible_p|assume_aligned|add_overflow|sub_overflow|mul_overflow|isnan|isinf|signbit|fabs|huge_val|inf|nan)/) return "-"
  if (f ~ /^__(atomic|sync)_/) return "-"
  if (f == "alloca") return "-"
  sub(/^__builtin_/, "", f)
  if (f == "printf" || f == "puts" || f == "putchar") return "printf"
  if (f == "fprintf" || f == "fwrite" || f == "fputs" || f == "fputc" || f == "putc" || f == "_IO_putc") return "fprintf"
  if (f == "vprintf" || f == "vfprintf") return "vfprintf"
  if (f ~ /^__(u?(div|mod)di3|(ashl|ashr|lshr|mul|neg)di3|(fix|float)[a-z]*)$/) return "-"
  return f
}'
norm() { # EDGES: caller,class of callee, sorted
  awk -F, "$gcc_callee_class"' { c = class($2); if (c != "-") print $1 "," c }' "$1" | sort -u
}

# GCC-only edges (WORK/only_gcc) split by whether the caller has a body in
# the facts: WORK/gcc_given_up (it has none: given up, or pruned) and
# WORK/gcc_missing.
split_gcc_only() { # WORK
  awk -F, 'NR == FNR { d[$1] = 1; next } !($1 in d)' "$1/ours.defined" "$1/only_gcc" >"$1/gcc_given_up"
  awk -F, 'NR == FNR { d[$1] = 1; next } ($1 in d)' "$1/ours.defined" "$1/only_gcc" >"$1/gcc_missing"
}
