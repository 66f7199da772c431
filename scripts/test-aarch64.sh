#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the suite for 64-bit ARM Linux (cmake/aarch64-linux-gnu.cmake)
# into build-aarch64/ and runs its tests there under qemu-aarch64 (user-mode
# emulation; binfmt_misc is not needed): the same test binaries and the same
# expected texts as on x86-64. whetform and whetclassic need the x87 unit
# and are left out; the instruction-count tests report themselves skipped.
# Timings under emulation mean nothing, so no rating is compared; bench/ is
# built, not run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}   # JOBS=N limits the parallel build and test jobs
if [ "$(uname -m)" = aarch64 ]; then
  echo "== aarch64: this machine is one; the optimised build above was its native build"
  exit 0
fi
. "$top/scripts/packages.sh"
"$top/scripts/setup.sh" run
# The cross compiler, the emulator, and the arm64 libraries the tests link
# and run with (multiarch: PKG:arm64 adds the architecture to dpkg first).
need_packages g++-aarch64-linux-gnu qemu-user libc6:arm64 libstdc++6:arm64 \
  libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64 libfaketime:arm64 \
  libcurl4-openssl-dev:arm64
# The archive (serve, copy-archive, upload) and its tests: SQLite, the
# server library and TLS of arm64; libpq from libpq5:arm64 with the host's
# libpq-dev headers (libpq-dev is not multiarch, see the toolchain file).
# Its PostgreSQL tests stay with the x86-64 stage.
need_packages libsqlite3-dev:arm64 libmicrohttpd-dev:arm64 libssl-dev:arm64 \
  libcpp-httplib-dev:arm64 libpq5:arm64 libpq-dev

echo "== aarch64 cross build and tests under qemu-aarch64"
cmake -S "$top" -B "$top/build-aarch64" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake"
cmake --build "$top/build-aarch64" -j "$jobs"
(cd "$top/build-aarch64" && ctest --output-on-failure -j "$jobs" --repeat until-pass:2)  # see test.sh

echo "== the arm64 Debian package of the cross build"
"$top/scripts/test-package.sh" "$top/build-aarch64"
