#!/usr/bin/env bash
# Installs what is missing, builds varnel and translates examples/shapes.c,
# then shows the fact file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# Only the program: the test command builds the tests.
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target varnel -- -j"$(nproc)"
mkdir -p "$root/out"
"$root/build/varnel" --out "$root/out/shapes.pl" "$root/examples/shapes.c"
cat "$root/out/shapes.pl"
