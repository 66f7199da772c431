#!/usr/bin/env bash
# Fuzzes the benchresults parser and output formats with libFuzzer (clang,
# AddressSanitizer, UndefinedBehaviorSanitizer) from a copy of the corpus
# in this folder; what the run finds stays in the copy. Crash inputs are
# left in the current directory.
# Usage: run_fuzz.sh [SECONDS] [JOBS]    (default 600 s, 1 job)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
seconds=${1:-600}
jobs=${2:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Wall -Wextra -Wpedantic -I"$top" \
  "$here/benchresults_parser_fuzz.cpp" "$top"/benchresults/{parser,text,list_format,csv_format,json_format,chart_format}.cpp \
  -o "$work/benchresults_parser_fuzz"
mkdir "$work/corpus"
cp "$here"/corpus/* "$work/corpus/"
"$work/benchresults_parser_fuzz" -max_total_time="$seconds" -max_len=65536 -dict="$here/benchresults.dict" -print_final_stats=1 \
  -jobs="$jobs" -workers="$jobs" "$work/corpus"
echo "corpus after the run: $(ls "$work/corpus" | wc -l) inputs"
