#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# benchresults, which serves the network, is built hardened; the benchmark
# programs keep their flags (their machine code is what they measure).
# Read from the binaries: position-independent, relocations read-only and
# bound at start, stack protector and fortified calls in benchresults; no
# stack protector, no fortified call and no bind-now in the programs.
# Usage: hardening_test.sh BENCHRESULTS PROGRAM...
set -euo pipefail
hardened=$1
shift
status=0
fail() { echo "$1: $2"; status=1; }
# What readelf says, read whole (grep -q would end it early, and a broken
# pipe is a failure here).
has() { grep -Eq "$2" <<<"$1"; }

text=$(readelf --wide --file-header --program-headers --dynamic --dyn-syms "$hardened")
has "$text" 'Type:[[:space:]]+DYN' || fail "$hardened" "not position-independent"
has "$text" 'GNU_RELRO' || fail "$hardened" "no read-only relocations (relro)"
has "$text" 'BIND_NOW|FLAGS.*NOW' || fail "$hardened" "lazy binding (no -z now)"
has "$text" '__stack_chk_fail' || fail "$hardened" "no stack protector"
has "$text" '__[a-z]+_chk@' || fail "$hardened" "no fortified calls"

for program in "$@"; do
  text=$(readelf --wide --dynamic --dyn-syms "$program")
  has "$text" '__stack_chk_fail' && fail "$program" "built with a stack protector"
  has "$(grep -v __stack_chk <<<"$text")" '__[a-z]+_chk@' && fail "$program" "built with fortified calls"
  has "$text" 'BIND_NOW|FLAGS.*NOW' && fail "$program" "built with -z now"
done
[ "$status" -eq 0 ] && echo "benchresults hardened; $# programs as they were"
exit "$status"
