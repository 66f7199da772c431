#!/usr/bin/env bash
# Installs what the build needs on Debian. Usage: scripts/setup.sh [run|test]
#   run  - what building the programs needs (compiler, CMake, header libraries)
#   test - also the test and benchmark libraries and libfaketime
# As root the missing packages are installed with apt-get; otherwise the
# script says what to install and fails.
set -euo pipefail

mode=${1:-test}
packages=(cmake make g++ nlohmann-json3-dev libcli11-dev)
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libfaketime valgrind
             clang libclang-rt-14-dev librsvg2-bin)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
