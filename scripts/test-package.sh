#!/usr/bin/env bash
# Builds the Debian package from a build directory (default: build/, the
# optimised build that scripts/test.sh has just made and tested), unpacks
# it into a scratch root with dpkg -x and checks what a user would get:
# the dependencies found by dpkg-shlibdeps, the programs starting from
# there, the manual pages where man looks for them, and the documents.
# Usage: scripts/test-package.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
. "$top/scripts/packages.sh"
need_packages dpkg-dev file man-db   # dpkg-shlibdeps; CPack's file type check; man -w

rm -f "$build"/benchsuite_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/benchsuite_*.deb)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

passed=0 failed=0
check() {  # check DESCRIPTION COMMAND...: counts and reports one check
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what" >&2; fi
}
same() { [ "$1" = "$2" ] || { echo "  expected '$2', got '$1'" >&2; return 1; }; }

depends=$(dpkg-deb -f "$deb" Depends)
check "Depends names the C and C++ libraries ($depends)" \
  grep -Eq '(^|, )libc6 .*(^|, )libstdc\+\+6' <<<"$depends"
check "whetcal --version" same "$("$root/usr/bin/whetcal" --version)" "whetcal $version"
check "benchresults --version" same "$("$root/usr/bin/benchresults" --version)" "benchresults $version"
programs=(whetcal dhry whetcompiled benchresults)
# whetform and whetclassic are built where the processor has the x87 unit.
if grep -q '^HAVE_X87:INTERNAL=1$' "$build/CMakeCache.txt"; then
  programs+=(whetform whetclassic)
fi
for program in "${programs[@]}"; do
  check "$program is installed" test -x "$root/usr/bin/$program"
  check "man finds the page of $program" same \
    "$(MANPATH="$root/usr/share/man" man -w "$program")" "$root/usr/share/man/man1/$program.1.gz"
done
for doc in README.md CONTRIBUTING.md doc/programs.md doc/man/whetcal.1 doc/examples/whets.txt \
           doc/examples/dhry.txt doc/images/chart-example.png doc/images/archive-page.png; do
  check "doc $doc" test -s "$root/usr/share/doc/benchsuite/$doc"
done

echo "$(basename "$deb")"
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
