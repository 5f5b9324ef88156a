#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need,
# each only when it is missing. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ libgtest-dev clang-format
  libclang-cpp19-dev llvm-19-dev libclang-19-dev libclang-common-19-dev clang-19
  libc6-dev-i386 gcc-multilib qemu-user csmith libcsmith-dev swi-prolog-nox
  libjemalloc-dev libclang-rt-19-dev bear zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi
