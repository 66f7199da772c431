#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite as Windows console programs: builds them with MinGW-w64 into
# build-windows/ (static .exe files) and tests them under Wine, in a
# throw-away Wine prefix:
#   1. the unit tests, cross-built as .exe files and run under Wine;
#   2. the end-to-end tests of the native build (the directory given as $1,
#      default build/; built here when missing), which run the .exe files
#      under Wine with libfaketime preloaded into Wine, against the same
#      expected texts as on Linux.
# Usage: scripts/test-windows.sh [native-build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
native=${1:-$top/build}
windows=$top/build-windows
. "$top/scripts/packages.sh"
need_packages cmake make g++ g++-mingw-w64-x86-64-posix wine wine64 libgtest-dev \
  libfaketime:amd64 nlohmann-json3-dev libcli11-dev zip

# A prefix of its own, made once per run; Wine writes no debug chatter and
# needs no display for console programs.
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/bench-wine.XXXXXX")
export WINEPREFIX
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
echo "== Wine prefix $WINEPREFIX"
# Console programs need neither Wine's .NET nor its HTML engine: not
# installing them keeps wineboot from asking for a download.
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init </dev/null >/dev/null 2>&1 || true
wineserver -w
# Never update the prefix behind a test's back (Wine would, on a faked
# clock), and keep one server running outside libfaketime for the whole run:
# a server started by a program under a faked clock would time everything
# by it.
echo disable >"$WINEPREFIX/.update-timestamp"
wineserver -p
wine cmd /c ver </dev/null | tr -d '\r' | grep -q Windows

echo "== Windows build"
cmake -S "$top" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/x86_64-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=OFF
cmake --build "$windows" -j "$jobs"

echo "== Windows unit tests under Wine"
# A test binary that Wine ends before it has written a line (seen once in a
# run on two busy cores; the same binary then passes) is tried once more,
# as every stage tries a failed test once more (see test.sh).
(cd "$windows" && ctest --output-on-failure -j "$jobs" --repeat until-pass:2)

echo "== the zip of the .exe files"
(cd "$windows" && cpack -G ZIP)
zip=$(ls "$windows"/benchsuite-*-windows-x86_64.zip)
unpacked=$(mktemp -d)
(cd "$unpacked" && cmake -E tar xf "$zip")
. "$windows/programs.sh"   # the programs of the build, from the top CMakeLists.txt
# Every program needs only the DLLs every Windows has: kernel32 and msvcrt,
# and for benchresults' upload the system's HTTP client, winhttp.
for program in "${suite_programs[@]}"; do
  exe=$(ls "$unpacked"/*/bin/$program.exe)
  system='kernel32|msvcrt'
  [ $program = benchresults ] && system+='|winhttp'
  if x86_64-w64-mingw32-objdump -p "$exe" | grep 'DLL Name' | grep -viqE "$system"; then
    echo "$program.exe needs a DLL beyond ${system//|/, }" >&2
    exit 1
  fi
done
wine "$(ls "$unpacked"/*/bin/benchresults.exe)" upload --help </dev/null | tr -d '\r' | grep -q -- '--no-retry'

wine "$(ls "$unpacked"/*/bin/whetcal.exe)" --version </dev/null | tr -d '\r' | grep -q '^whetcal '
rm -rf "$unpacked"
echo "$(basename "$zip"): every program, static"

echo "== end-to-end tests of the .exe files under Wine"
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$native" -DCMAKE_BUILD_TYPE=Release
fi
# The programs' own tests and those that run every program.
. "$native/programs.sh"
labels=$(IFS='|'; echo "${suite_test_labels[*]}|common|faults")
cmake --build "$native" -j "$jobs" --target "${suite_test_targets[@]}" common_tests faults_tests \
  archive_tests
faketime=$(dpkg -L libfaketime:amd64 | grep '/libfaketime\.so\.1$')
# Wine reads the clock a few times while it loads a program; the tests move
# their clock schedules back by that many steps. Counted on a program of the
# build started the way the tests start them (an absolute path).
clock_reads=$(LD_PRELOAD="$faketime" FAKETIME="@2000-01-01 00:00:00 i0.01" FAKETIME_NO_CACHE=1 \
  NO_FAKE_STAT=1 TZ=UTC wine "$windows/tests/platform/clock_probe.exe" </dev/null | tr -d '\r')
echo "Wine reads the clock $clock_reads times before a program's first reading"
# Left to the Linux stage: the instruction counts (valgrind measures the
# native probes), the fuzz corpora (replayed through native targets),
# --detect (its answers come from a made-up /sys tree), the runs on a terminal
# (a Unix pseudo-terminal is no Windows console) or
# stopped by job control, the faults made with a file-size limit or an
# append-only file, the runs ended by SIGINT (Windows ends a program on
# Ctrl-C with a status of its own, not by a signal), and the benchresults
# cases that go through the shell, /dev/full (here also as standard output)
# or the paths found below a directory (Windows names them with backslashes).
not_here='Fidelity\.|Detect|OnATerminal|ToATerminal|TheKeyWait|SuspendedInTheRatedRun'
not_here+='|EachRecordIsWholeOrAbsentAndNothingStopsTheRun|AProgramEndedBeforeItsLastAnswerAddsNothing'
not_here+='|AFullStandardOutputFailsTheAnswer|FuzzCorpus'
not_here+='|BenchresultsRun\.(NeverWritesOverAResultsFile|FailsWhenItCannotWriteItsOutput)$'
not_here+='|BenchresultsRun\.(ReadsTheResultsFilesBelowADirectory|ListsWhatWasReadTwiceOnce)$'
(cd "$native" && TEST_LAUNCHER="$(command -v wine)" TEST_PROGRAMS_FROM="$windows" \
  TEST_PROGRAM_SUFFIX=.exe TEST_LAUNCHER_CLOCK_READS="$clock_reads" \
  ctest --output-on-failure -j "$jobs" -L "$labels" -E "$not_here" --repeat until-pass:2)
# benchresults.exe upload (WinHTTP) against servers of the native tests on
# loopback: a real archive server of this machine, the scripted failures,
# the proxy and TLS (the archive's other tests are the native ones).
(cd "$native" && TEST_LAUNCHER="$(command -v wine)" TEST_PROGRAMS_FROM="$windows" \
  TEST_PROGRAM_SUFFIX=.exe ctest --output-on-failure -j "$jobs" -R '^ArchiveUpload\.' --repeat until-pass:2)
