#!/usr/bin/env bash
# Installs what is missing, builds varnel and translates examples/shapes.c,
# then shows the fact file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"
mkdir -p "$root/out"
"$root/build/varnel" --out "$root/out/shapes.pl" "$root/examples/shapes.c"
cat "$root/out/shapes.pl"
