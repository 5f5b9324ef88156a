#!/usr/bin/env bash
# Direct call edges of tools/callgraph against GCC's own call graph
# (gcc -m32 -O0 -fcallgraph-info, one .ci file per source) on a real program.
# Every difference must be one of the explained kinds below; the figures are
# printed. Sources are fetched as the corpus checks do (exit 77 when offline).
#   usage: gcc_callgraph.sh VARNEL zlib|lua|sqlite
#
# Explained differences:
#  - GCC rewrites some library calls to cheaper ones (printf of a plain
#    string to puts, fprintf of a plain string to fwrite or fputs, putc to
#    fputc, sprintf of "%s" to strcpy, ...) and expands some built-ins in place
#    (va_start, va_end, va_copy, alloca, expect, bswap, the overflow and
#    atomic built-ins, ...): callees are compared after mapping each of these
#    onto one class (see class() below), and callees that GCC expands are
#    left out on both sides.
#  - GCC calls libgcc for 64-bit division and shifts on i386 (__divdi3, ...);
#    glibc names some functions by an assembler label (fopen is *fopen64):
#    the label is read as the C name.
#  - GCC expands some library calls in place when their arguments allow it
#    (memcpy and memset of a constant size, strcpy and strlen of a literal,
#    abs, fabs): an edge to one of these may be in the facts only.
#  - GCC drops a branch that a constant condition rules out, even at -O0;
#    the calls in such branches are listed below (folded.list).
#  - GCC inlines always_inline functions (SQLite's SQLITE_INLINE) even at
#    -O0 and emits no body for them: the facts' A->X and X->B are GCC's A->B.
#  - The function varnel adds for global initialisers (__globinit_...) is
#    not in GCC's graph.
#  - Functions the translator gave up (a goto into a statement that encloses
#    it, inline assembly) have no body in the facts: their outgoing edges exist
#    only in GCC's graph.
#  - Functions GCC does not emit at -O0 (unused static inline ones) exist only
#    in the facts.
#  - Calls through pointers are GCC's edges to __indirect_call; they are
#    checked on real runs instead (runtime_calls.sh).
#  - varnel renames a static function that clashes with another file's
#    (name___N); names are compared without that suffix.
# A statement record shared by two functions (one body included twice) is a
# call site of both: the GCC edges of such callers are counted apart, and like
# every other GCC edge they must be in the facts.
source "$(dirname "$0")/../corpora/common.sh"
setup "${1:-}"
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/analyses/gcc_edges.sh"
corpus=${2:?usage: $0 VARNEL zlib|lua|sqlite}

defines=()
includes=()
case $corpus in
zlib)
  src=${ZLIB_SRC:-}
  [ -n "$src" ] || src=$("$fetch" zlib | tail -n 1) || skip "cannot fetch zlib"
  src=${src%/}
  files=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do files+=("$src/$f.c"); done
  files+=("$src/test/example.c")
  includes=(-I "$src")
  ;;
lua)
  if [ -n "${LUA_SRC:-}" ]; then
    src=$LUA_SRC
  else
    src=$(fetch_lua_sources) || skip "cannot fetch lua5.4"
  fi
  files=()
  for f in "$src"/src/*.c; do [ "$(basename "$f")" = luac.c ] || files+=("$f"); done
  defines=(LUA_COMPAT_5_3 LUA_USE_POSIX)
  ;;
sqlite)
  if [ -n "${SQLITE_SRC:-}" ]; then src=$SQLITE_SRC; else
    src=$(fetch_sqlite_sources) || skip "cannot fetch the SQLite sources"
  fi
  files=("$src/sqlite3.c" "$src/shell.c")
  defines=(_GNU_SOURCE)
  ;;
*) echo "unknown corpus $corpus" >&2; exit 2 ;;
esac

options=("${includes[@]}")
for d in "${defines[@]}"; do options+=(-D "$d"); done
"$varnel" --out "$work/facts.pl" --detailout "$work/detail.pl" "${options[@]}" "${files[@]}" >"$work/varnel.log" 2>&1 || {
  cat "$work/varnel.log" >&2; echo "FAIL: varnel" >&2; exit 1; }

# The facts' side: direct edges, and the functions that have a body.
facts_direct_edges "$work/facts.pl" "$work/detail.pl" "$work"
# functions whose body shares statement records with another function's
swipl -g "load_files(['$work/facts.pl','$work/detail.pl'],[silent(true)]), forall(distinct(C, (stmt_func(S,F), stmt_func(S,G), F \\== G, func(F,N,_,_,_), atom_concat(fn_,C,N))), writeln(C)), halt" \
  | sed -E 's/___[0-9]+$//' | sort -u >"$work/shared"
# GCC's side.
mkdir -p "$work/ci"
i=0
for f in "${files[@]}"; do
  i=$((i + 1))
  (cd "$work/ci" && gcc -m32 -O0 -w -fcallgraph-info -c "${includes[@]}" "${defines[@]/#/-D}" \
    -o "$i.o" "$f") || { echo "FAIL: gcc -fcallgraph-info $f" >&2; exit 1; }
done
cat "$work"/ci/*.ci >"$work/all.ci"
gcc_direct_edges "$work/all.ci" "$work"
norm "$work/ours.raw" >"$work/ours"
norm "$work/gcc.raw" >"$work/gcc"

comm -12 "$work/ours" "$work/gcc" >"$work/both"
comm -23 "$work/ours" "$work/gcc" >"$work/only_ours"
comm -13 "$work/ours" "$work/gcc" >"$work/only_gcc"
# GCC-only edges from functions that have no body in the facts (given up)
split_gcc_only "$work"
mv "$work/gcc_missing" "$work/gcc_unexplained"
# edges only in the facts from functions GCC did not emit
awk -F, 'NR == FNR { d[$1] = 1; next } !($1 in d)' "$work/gcc.defined" "$work/only_ours" >"$work/ours_not_emitted"
awk -F, 'NR == FNR { d[$1] = 1; next } ($1 in d)' "$work/gcc.defined" "$work/only_ours" \
  | awk -F, '$1 !~ /^__globinit_/ && $2 !~ /^__globinit_/' >"$work/ours_other"
# calls GCC may expand in place (constant sizes or strings, built-in math)
grep -E ',(memcpy|memset|memmove|strcpy|strlen|abs|labs|fabs|fabsf|ceil|floor)$' "$work/ours_other" >"$work/ours_expanded" || true
# calls in a branch that a constant condition rules out: GCC drops the branch
# even at -O0 (caller,callee and the reason, one a line)
cat >"$work/folded.list" <<'LIST'
zcalloc,calloc                     zutil.c: sizeof(uInt) > 2 ? malloc(..) : calloc(..)
ieee754func,__assert_fail          shell.c: assert(sizeof(m)==sizeof(r))
sqlite3SubInt64,sqlite3AddInt64    SQLite picks code by GCC_VERSION: Clang presents itself as GCC 4.2, so the facts hold the branch without __builtin_sub_overflow
LIST
cut -d' ' -f1 "$work/folded.list" | sort -u >"$work/folded"
# callees GCC inlines everywhere (always_inline, as SQLITE_INLINE) have no
# body of their own in GCC's graph: their calls appear in their callers
awk -F, 'NR == FNR { g[$1] = 1; next } !($2 in g)' "$work/gcc.defined" "$work/ours" \
  | awk -F, 'NR == FNR { d[$1] = 1; next } ($2 in d) && $2 !~ /^__globinit_/' "$work/ours.defined" - | sort -u >"$work/to_inlined"
grep -vE ',(memcpy|memset|memmove|strcpy|strlen|abs|labs|fabs|fabsf|ceil|floor)$' "$work/ours_other" \
  | comm -23 - "$work/folded" | comm -23 - "$work/to_inlined" >"$work/ours_unexplained" || true
# A->X->B in the facts, X inlined by GCC, stands for GCC's A->B
join -t, -1 2 -2 1 -o 1.1,2.2 <(sort -t, -k2,2 "$work/to_inlined") <(sort -t, -k1,1 "$work/ours") \
  | sort -u >"$work/through_inlined"
comm -23 "$work/gcc_unexplained" "$work/through_inlined" >"$work/gcc_unexplained2"
mv "$work/gcc_unexplained2" "$work/gcc_unexplained"
comm -12 "$work/ours_other" "$work/folded" >"$work/ours_folded"

given_up=$(cut -d, -f1 "$work/gcc_given_up" | sort -u | tr '\n' ' ')
echo "$corpus: direct edges: facts $(wc -l <"$work/ours"), gcc $(wc -l <"$work/gcc"), equal $(wc -l <"$work/both")"
echo "$corpus: gcc only, from functions the translator gave up: $(wc -l <"$work/gcc_given_up") ($given_up)"
echo "$corpus: facts only, from functions gcc did not emit: $(wc -l <"$work/ours_not_emitted")"
echo "$corpus: facts only, in branches gcc folds away: $(wc -l <"$work/ours_folded") ($(tr '\n' ' ' <"$work/ours_folded"))"
echo "$corpus: calls of functions gcc inlines everywhere: facts only $(wc -l <"$work/to_inlined"), gcc only (their callees, in the caller) $(comm -12 "$work/only_gcc" "$work/through_inlined" | wc -l)"
awk -F, 'NR == FNR { d[$1] = 1; next } ($1 in d)' "$work/shared" "$work/gcc" >"$work/gcc_shared"
echo "$corpus: callers whose body shares statements with another function: $(wc -l <"$work/shared"), GCC's edges from them in the facts: $(comm -12 "$work/gcc_shared" "$work/ours" | wc -l) of $(wc -l <"$work/gcc_shared")"
echo "$corpus: facts only, calls gcc expands in place: $(wc -l <"$work/ours_expanded") ($(tr '\n' ' ' <"$work/ours_expanded"))"
status=0
if [ -s "$work/gcc_unexplained" ] || [ -s "$work/ours_unexplained" ]; then
  echo "$corpus: unexplained: gcc only $(wc -l <"$work/gcc_unexplained"), facts only $(wc -l <"$work/ours_unexplained")"
  sed 's/^/  gcc only: /' "$work/gcc_unexplained" | head -50
  sed 's/^/  facts only: /' "$work/ours_unexplained" | head -50
  status=1
fi
exit $status
