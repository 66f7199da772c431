#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) and
# runs each of them, all at once, for SECONDS (default 600) from a copy of its
# corpus. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
"$top/scripts/setup.sh" test
cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=Release -DFUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$top/build-fuzz" -j "$(nproc)" --target fuzz_targets
cd "$top/build-fuzz"
ctest --output-on-failure -j 8 --timeout $((seconds + 300))
