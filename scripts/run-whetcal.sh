#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds whetcal (Release) and runs it in the current directory, where it
# appends its record to Whets.txt. Arguments are passed on (N: no questions;
# --help and --version are answered by whetcal without a run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" run
cmake -S "$top" -B "$top/build-run" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$top/build-run" --target whetcal -j "$(nproc)" >/dev/null
exec "$top/build-run/whetcal/whetcal" "$@"
