#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build needs on Debian. Usage: scripts/setup.sh [run|test]
#   run  - what building the programs needs (compiler, CMake, header libraries)
#   test - also the test and benchmark libraries and libfaketime
# As root the missing packages are installed with apt-get; otherwise the
# script says what to install and fails.
set -euo pipefail
. "$(dirname "$0")/packages.sh"

mode=${1:-test}
packages=(cmake make g++ nlohmann-json3-dev libcli11-dev libxxhash-dev
          pkg-config libsqlite3-dev libpq-dev libcpp-httplib-dev libssl-dev libmicrohttpd-dev
          libcurl4-openssl-dev rapidjson-dev)
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libfaketime valgrind
             clang libclang-rt-14-dev librsvg2-bin postgresql chromium man-db
             python3 python3-markdown openssl)
fi
need_packages "${packages[@]}"
