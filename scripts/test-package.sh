#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a build directory (default: build/, the
# optimised build that scripts/test.sh has just made and tested), checks it
# with lintian (no error or warning; the package's own overrides say which
# tags are there on purpose, and why), unpacks it into a scratch root with
# dpkg -x and checks what a user would get: the dependencies found by
# dpkg-shlibdeps, the programs starting from there (a cross build's under
# its emulator), the manual pages where man looks for them, the copyright,
# changelog and documents, and every relative link of the documents.
# Usage: scripts/test-package.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
. "$top/scripts/packages.sh"
# dpkg-shlibdeps; CPack's file type check; man -w; the package check
need_packages dpkg-dev file man-db lintian
# systemd-analyze, for the archive's service
need_packages systemd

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

# lintian run as root says that it is; its findings go to stdout.
check "lintian finds no error or warning" \
  lintian --fail-on error,warning --display-info --show-overrides "$deb" \
    2> >(grep -v '^running with root privileges' >&2)

# A package for another architecture (the aarch64 cross build's) runs its
# programs under the emulator, with that architecture's libraries.
launcher=()
arch=$(dpkg-deb -f "$deb" Architecture)
case $arch in
  "$(dpkg --print-architecture)") ;;
  arm64) need_packages qemu-user; launcher=(qemu-aarch64 -L /) ;;
  *) echo "no emulator known for a $arch package" >&2; exit 1 ;;
esac

depends=$(dpkg-deb -f "$deb" Depends)
check "Depends names the C and C++ libraries ($depends)" \
  grep -Eq '(^|, )libc6 .*(^|, )libstdc\+\+6' <<<"$depends"
check "whetcal --version" same "$("${launcher[@]}" "$root/usr/bin/whetcal" --version)" "whetcal $version"
check "benchresults --version" same \
  "$("${launcher[@]}" "$root/usr/bin/benchresults" --version)" "benchresults $version"
# The programs of this build (the x87 ones only where the processor has the
# unit), from the list of the top CMakeLists.txt.
. "$build/programs.sh"
for program in "${suite_programs[@]}"; do
  check "$program is installed" test -x "$root/usr/bin/$program"
  check "man finds the page of $program" same \
    "$(MANPATH="$root/usr/share/man" man -w "$program")" "$root/usr/share/man/man1/$program.1.gz"
done
docs=$root/usr/share/doc/benchsuite
for doc in README.md CONTRIBUTING.md doc/programs.md doc/man/whetcal.1 doc/examples/whets.txt \
           doc/examples/dhry.txt doc/images/chart-example.png doc/images/archive-page.png \
           copyright LICENSE; do
  check "doc $doc" test -s "$docs/$doc"
done
check "copyright is machine-readable" grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$docs/copyright"
check "changelog.gz names version $version" \
  grep -q "^benchsuite ($version) " <(gzip -dc "$docs/changelog.gz")
# The link test of the documents (tests/doc), run on the installed tree; a
# cross build has no such test binary, and installs the same documents.
links_test=$build/tests/doc/doc_tests
if [ -x "$links_test" ]; then
  check "every relative link of the installed documents resolves" \
    env DOC_LINKS_ROOT="$docs" "$links_test" --gtest_filter='DocLinks.EveryRelative*' --gtest_brief=1
fi

# benchresults sends results from every build, and serves them where the
# build has the archive (the arm64 package as the amd64 one).
commands=(upload)
grep -q '^BENCHRESULTS_ARCHIVE:BOOL=ON$' "$build/CMakeCache.txt" && commands+=(serve copy-archive)
for command in "${commands[@]}"; do
  check "benchresults $command" "${launcher[@]}" "$root/usr/bin/benchresults" "$command" --help \
    >/dev/null
done

# The archive's service, where the build has the archive: systemd's own
# checks of the unit in the unpacked tree (with the system's units beside
# it, for the targets it names), and its exposure, which must be "OK".
unit=$root/usr/lib/systemd/system/benchresults-serve.service
if grep -q '^BENCHRESULTS_ARCHIVE:BOOL=ON$' "$build/CMakeCache.txt"; then
  check "the service is installed, its settings a conffile" \
    grep -qx /etc/default/benchresults-serve <(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles)
  cp -an /lib/systemd/system/. "$root/usr/lib/systemd/system/"
  check "systemd-analyze verify accepts the service" \
    env MANPATH="$root/usr/share/man" systemd-analyze verify --root="$root" "$unit"
  security=$(systemd-analyze security --offline=yes --root="$root" --threshold=25 "$unit" 2>&1 | tail -1)
  check "the service's exposure is at most 2.5 ($security)" grep -q ' OK ' <<<"$security"
fi

echo "$(basename "$deb")"
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
