#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a libFuzzer target for a while from a copy of its corpus (the copy
# collects what the run finds; the committed corpus stays as it is). Crash
# inputs are reported with their bytes in the output.
# Usage: run_fuzzer.sh FUZZER CORPUS_DIR SECONDS [LIBFUZZER_OPTION...]
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
cp -r "$corpus/." "$work/corpus/"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$@" corpus
