#!/usr/bin/env bash
# Unit tests of the Prolog analyses: cases.c through varnel, then analyses.pl.
#   usage: run.sh VARNEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-analyses.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$1" --out "$work/cases.pl" "$here/cases.c"
swipl --on-error=status "$here/analyses.pl" -- "$work/cases.pl"
