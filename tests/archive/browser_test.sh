#!/usr/bin/env bash
# The archive's page in a real browser: a server on a free loopback port
# over a fresh SQLite file, the example records uploaded with
# `benchresults upload`, then headless chromium loads the page: its DOM
# must hold every uploaded machine and no script, and a screenshot is
# written for doc/archive.md.
# Usage: browser_test.sh BENCHRESULTS EXAMPLE_DIR SCREENSHOT.png
set -euo pipefail
bin=$1 examples=$2 screenshot=$3
# A cross build's benchresults runs under its emulator (words in
# BENCHRESULTS_EMULATOR, e.g. "qemu-aarch64 -L /"); chromium is the host's.
read -r -a emulator <<<"${BENCHRESULTS_EMULATOR:-}"
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "chromium is not installed (scripts/setup.sh test installs it)"
  exit 77
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/archive-browser.XXXXXX")
# The log exists before the server starts, so the wait below can read it
# however the two processes are scheduled.
: >"$tmp/serve.log"
"${emulator[@]}" "$bin" serve --db "$tmp/results.sqlite" --listen 127.0.0.1:0 --quiet 2>"$tmp/serve.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT

port=
for _ in $(seq 100); do
  # The whole start line: its port is followed by "; uploads ...".
  port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\);.*|\1|p' "$tmp/serve.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "the server did not start:"; cat "$tmp/serve.log"; exit 1; }
url=http://127.0.0.1:$port
XDG_STATE_HOME="$tmp/state" "${emulator[@]}" "$bin" upload "$url" "$examples/whets.txt" "$examples/dhry.txt" || {
  echo "the upload failed; the server said:"; cat "$tmp/serve.log"; exit 1; }

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$tmp/profile")
# Chromium's sandbox cannot start as root (CI runs as root).
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)

timeout 60 "$chromium" "${flags[@]}" --dump-dom "$url/?sort=file" >"$tmp/dom.html" 2>"$tmp/chromium.log" || {
  echo "chromium failed:"; tail -20 "$tmp/chromium.log"; exit 1; }
status=0
while IFS= read -r machine; do
  if ! grep -qF ">$machine</a>" "$tmp/dom.html"; then
    echo "the page does not list the machine \"$machine\""
    status=1
  fi
done < <(cat "$examples/whets.txt" "$examples/dhry.txt" | tr -d '\r' |
           sed -n 's/^PC \(model\|Supplier\/model\) *//p' | sed 's/ *$//' | sort -u)
if grep -qi '<script' "$tmp/dom.html"; then
  echo "the page holds a script"
  status=1
fi
grep -q '<img class="chart" src="/chart.svg' "$tmp/dom.html" || { echo "no chart on the page"; status=1; }

timeout 60 "$chromium" "${flags[@]}" --hide-scrollbars --window-size=1280,1100 \
  --screenshot="$screenshot" "$url/" >>"$tmp/chromium.log" 2>&1 || {
  echo "chromium failed to take the screenshot:"; tail -20 "$tmp/chromium.log"; exit 1; }
[ -s "$screenshot" ] || { echo "no screenshot"; status=1; }
[ $status -eq 0 ] && echo "the page lists every machine; screenshot in $screenshot"
exit $status
