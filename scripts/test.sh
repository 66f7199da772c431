#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, then builds and tests the suite four ways:
#   1. the optimised build (the programs as shipped) and all its tests;
#   2. the same tests built with AddressSanitizer and UndefinedBehavior-
#      Sanitizer (the check values and outputs must be the same bytes);
#   3. the fuzz targets (clang, libFuzzer), a short run each from its corpus;
#   4. the aarch64 cross build, its tests under qemu-aarch64 (test-aarch64.sh).
# After the optimised build come the archive on PostgreSQL, the Debian
# package made from that build and the Windows build, tested under Wine
# (its .exe files by that build's end-to-end tests).
set -euo pipefail
# A test that fails is run once more before the stage fails: the archive's
# thousand-idle-connections test has twice seen a few kept-alive
# connections go unanswered for 30 s (each time among many other builds
# and tests on one machine), which no run by itself has reproduced. The
# retry is said in the log ("Test #N ... Failed" then "Passed"), so the
# fault stays visible until it is found.
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}   # JOBS=N limits the parallel build and test jobs
"$top/scripts/setup.sh" test

echo "== optimised build and tests"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build" -j "$jobs"
(cd "$top/build" && ctest --output-on-failure -j "$jobs" --repeat until-pass:2)

echo "== archive tests on a throw-away PostgreSQL cluster"
"$top/scripts/test-archive.sh" "$top/build"

echo "== Debian package of the optimised build"
"$top/scripts/test-package.sh" "$top/build"

echo "== Windows build (MinGW-w64) and its tests under Wine"
"$top/scripts/test-windows.sh" "$top/build"

echo "== sanitized build and tests"
cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Release -DSANITIZE=ON \
  -DBUILD_BENCHMARKS=OFF
cmake --build "$top/build-sanitize" -j "$jobs"
(cd "$top/build-sanitize" && ctest --output-on-failure -j "$jobs" --repeat until-pass:2)

echo "== fuzz targets"
cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=Release -DFUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_SECONDS=20
cmake --build "$top/build-fuzz" -j "$jobs" --target fuzz_targets
(cd "$top/build-fuzz" && ctest --output-on-failure -j "$jobs")

"$top/scripts/test-aarch64.sh"
