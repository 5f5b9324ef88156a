#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the normal
# build and in the AddressSanitizer + UndefinedBehaviorSanitizer build; then
# the tests of files parsed on several threads (label `threads`) in a
# ThreadSanitizer build of the program alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"
bash "$root/scripts/build.sh" "$root/build-asan" -DVARNEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
status=0
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)") || status=1
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$(nproc)") || status=1
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DVARNEL_TSAN=ON >/dev/null
cmake --build "$root/build-tsan" --target varnel -- -j"$(nproc)"
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
  ctest --output-on-failure -L threads) || status=1
exit $status
