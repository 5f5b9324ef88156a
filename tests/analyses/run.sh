#!/usr/bin/env bash
# Unit tests of the Prolog analyses: small C programs through varnel, then
# analyses.pl (cases.c; shared/t.c, one body included twice; names_a.c and
# names_b.c, a static of one name in each; unknown.c, calls through pointers
# nothing in the program sets; recursion.c, mutual recursion).
#   usage: run.sh VARNEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-analyses.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$1" --out "$work/cases.pl" "$here/cases.c"
"$1" --out "$work/shared.pl" --detailout "$work/shared-detail.pl" "$here/shared/t.c"
(cd "$here" && "$1" --out "$work/names.pl" --detailout "$work/names-detail.pl" names_a.c names_b.c)
"$1" --out "$work/unknown.pl" --detailout "$work/unknown-detail.pl" "$here/unknown.c"
"$1" --out "$work/recursion.pl" "$here/recursion.c"
swipl --on-error=status "$here/analyses.pl" -- "$work"
