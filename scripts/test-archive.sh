#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The archive's stage: starts a throw-away PostgreSQL cluster in a temporary
# directory (as the unprivileged user nobody when run as root; on a unix
# socket in that directory, no TCP port), runs the archive's tests against
# it, and stops it. The SQLite half of the same tests and the browser test
# run in the ordinary ctest run.
# Usage: scripts/test-archive.sh [BUILD_DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
jobs=${JOBS:-$(nproc)}

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
  echo "SKIPPED: the archive's PostgreSQL tests: PostgreSQL is not installed (scripts/setup.sh test)"
  exit 0
fi
# In /tmp rather than $TMPDIR: the user nobody must reach it, and a unix
# socket's path must stay short.
tmp=$(mktemp -d /tmp/archive-pg.XXXXXX)
as=()
if [ "$(id -u)" -eq 0 ]; then
  # PostgreSQL refuses to run as root.
  chown nobody "$tmp"
  as=(runuser -u nobody --)
fi
pg_ctl=("${as[@]}" "$pgbin/pg_ctl" -D "$tmp/data")
stop() {
  "${pg_ctl[@]}" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap stop EXIT

if ! "${as[@]}" "$pgbin/initdb" -D "$tmp/data" -U archive -A trust -E UTF8 --locale=C --no-sync \
       >"$tmp/initdb.log" 2>&1 ||
   ! "${pg_ctl[@]}" -w -t 60 -l "$tmp/server.log" \
       -o "-c listen_addresses='' -k $tmp -p 5432 -c fsync=off" start >/dev/null ||
   ! "${as[@]}" "$pgbin/createdb" -h "$tmp" -p 5432 -U archive archive_test; then
  echo "SKIPPED: the archive's PostgreSQL tests: PostgreSQL could not be started:"
  tail -5 "$tmp/initdb.log" "$tmp/server.log" 2>/dev/null || true
  exit 0
fi
export ARCHIVE_TEST_POSTGRESQL="postgresql:///archive_test?host=$tmp&port=5432&user=archive"
(cd "$build" && ctest --output-on-failure -j "$jobs" -R 'Archive.*/Postgresql' --repeat until-pass:2)  # see test.sh
