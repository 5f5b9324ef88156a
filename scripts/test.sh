#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the normal
# build and in the AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"
bash "$root/scripts/build.sh" "$root/build-asan" -DVARNEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
status=0
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)") || status=1
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$(nproc)") || status=1
exit $status
