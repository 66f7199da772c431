#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The archive's page in a real browser: a server on a free loopback port
# over a fresh SQLite file, the example records uploaded with
# `benchresults upload`, then headless chromium loads the page: its DOM
# must hold every uploaded machine and no script; the pages of a machine,
# of two machines side by side and of a record must hold no script and
# keep their tables in scrolling boxes; each is shot at 1280 and 420 px
# wide beside SCREENSHOT (the records page at 1280 is SCREENSHOT itself),
# for doc/archive.md.
# Usage: browser_test.sh BENCHRESULTS EXAMPLE_DIR SCREENSHOT.png
set -euo pipefail
bin=$1 examples=$2 screenshot=$3
shots=$(dirname "$screenshot")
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

# The pages of a machine, of two machines side by side and of a record.
# Two machines with whetcal records, the fastest first.
timeout 60 "$chromium" "${flags[@]}" --dump-dom "$url/?program=whetcal" >"$tmp/whetcal.html" 2>>"$tmp/chromium.log"
machines=($(grep -o 'href="/machines/[0-9a-f]*"' "$tmp/whetcal.html" | sed 's|.*/||; s|"||' | awk '!seen[$0]++'))
[ ${#machines[@]} -ge 2 ] || { echo "fewer than two machine links on the page"; exit 1; }
record=$(grep -o 'href="/records/[0-9]*"' "$tmp/dom.html" | head -1 | sed 's|.*/||; s|"||')
pages=("/" "/machines/${machines[0]}" "/compare?a=${machines[0]}&b=${machines[1]}"
       "/records/$record")
names=(page machine side-by-side record)
for k in "${!pages[@]}"; do
  timeout 60 "$chromium" "${flags[@]}" --dump-dom "$url${pages[$k]}" >"$tmp/page.html" 2>>"$tmp/chromium.log" || {
    echo "chromium failed on ${pages[$k]}"; exit 1; }
  if grep -qi '<script' "$tmp/page.html"; then echo "${pages[$k]} holds a script"; status=1; fi
  # A table scrolls in its box on a narrow screen instead of being cut.
  tables=$(grep -o '<table' "$tmp/page.html" | wc -l || true)
  boxed=$(grep -o '<div class="scroll"><table' "$tmp/page.html" | wc -l || true)
  if [ "$tables" -ne "$boxed" ]; then
    echo "${pages[$k]}: $((tables - boxed)) of its $tables tables are not in a scrolling box"
    status=1
  fi
  # Each page at a desktop's width and a phone's.
  for width in 1280 420; do
    shot=$shots/archive-${names[$k]}$([ $width = 1280 ] || echo "-$width").png
    [ "${names[$k]}" = page ] && [ $width = 1280 ] && shot=$screenshot
    timeout 60 "$chromium" "${flags[@]}" --hide-scrollbars --window-size=$width,1100 \
      --screenshot="$shot" "$url${pages[$k]}" >>"$tmp/chromium.log" 2>&1 || {
      echo "chromium failed to take the screenshot of ${pages[$k]}:"; tail -20 "$tmp/chromium.log"; exit 1; }
    [ -s "$shot" ] || { echo "no screenshot $shot"; status=1; }
  done
done
[ $status -eq 0 ] && echo "the pages list every machine; screenshots in $shots"
exit $status
