#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The archive server under load, run by hand (not in CI): wrk against a
# server on loopback over a fresh SQLite file of 1,000 records, for
# /api/records?limit=100, / and /style.css, with 32 and 256 keep-alive
# connections, each with and without 1,000 idle keep-alive connections held
# open beside it (from 127.0.0.2 upwards, 63 per address). Prints one table row
# per case: requests/s, p50 and p99 latency, and the requests that failed or
# took longer than wrk's 2 s (which its latencies leave out).
# Usage: bench/archive/load.sh [BENCHRESULTS] [SECONDS]
#   BENCHRESULTS  the program (default: build/benchresults/benchresults)
#   SECONDS       each wrk run's length (default 10)
#   IDLE="0 1000" the numbers of idle connections to run with (an older
#                 server, whose options differ, is run as it is: IDLE=0)
# Needs wrk and python3 (Debian: wrk, python3).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$top/build/benchresults/benchresults}
seconds=${2:-10}
command -v wrk >/dev/null || { echo "wrk is not installed (Debian package wrk)" >&2; exit 1; }

tmp=$(mktemp -d)
server= holder=
stop() {
  local pid
  for pid in $holder $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap stop EXIT

# Idle connections must stay open for the whole run; uploads are not
# limited here.
: >"$tmp/serve.log"
options=()
if "$bin" serve --help | grep -q -- --idle-timeout; then
  # wrk opens all its connections from 127.0.0.1.
  options=(--idle-timeout 600 --upload-rate 0 --max-connections-per-address 1024)
fi
"$bin" serve --db "$tmp/results.sqlite" --listen 127.0.0.1:0 --quiet "${options[@]}" \
  2>"$tmp/serve.log" &
server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\);.*|\1|p' "$tmp/serve.log")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "the server did not start:"; cat "$tmp/serve.log"; exit 1; } >&2
head -1 "$tmp/serve.log" >&2
url=http://127.0.0.1:$port

# 1,000 distinct records: the example's first record, each with a machine
# of its own.
awk '/^Results  to  load/ { n++ } { print } n == 2 { exit }' "$top/doc/examples/whets.txt" \
  >"$tmp/record.txt"
for k in $(seq 1000); do
  sed "s/^PC model          Test bench/PC model          Bench machine $k/" "$tmp/record.txt"
done >"$tmp/Whets.txt"
answer=$(XDG_STATE_HOME="$tmp/state" "$bin" upload "$url" "$tmp/Whets.txt")
echo "$answer" >&2
[[ $answer == *": 1000 accepted, 0 already present"* ]] || { echo "the records are not 1,000 new ones" >&2; exit 1; }

# Holds N idle keep-alive connections, each after one answered request,
# until it is killed; says "ready" once all are open.
idle() {
  exec python3 - "$port" "$1" <<'EOF'
import socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
held = []
for k in range(count):
    s = socket.socket()
    s.bind(("127.0.0.%d" % (2 + k // 63), 0))
    s.connect(("127.0.0.1", port))
    s.sendall(b"GET /style.css HTTP/1.1\r\nHost: bench\r\n\r\n")
    held.append(s)
for s in held:
    s.settimeout(30)
    if not s.recv(65536).startswith(b"HTTP/1.1 200"):
        sys.exit("an idle connection was not answered")
print("ready", flush=True)
time.sleep(3600)
EOF
}

row() {  # row PATH CONNECTIONS IDLE
  local out threads=$(( $2 < 8 ? $2 : 8 ))
  out=$(wrk -t"$threads" -c"$2" -d"${seconds}s" --latency "$url$1")
  local rps p50 p99 errors
  rps=$(awk '/^Requests\/sec:/ { print $2 }' <<<"$out")
  p50=$(awk '$1 == "50%" { print $2 }' <<<"$out")
  p99=$(awk '$1 == "99%" { print $2 }' <<<"$out")
  # wrk leaves requests that took over 2 s out of its latencies and
  # counts them here: a server that starves connections shows it here.
  errors=$(awk '/Socket errors/ { gsub(",", ""); print $4 + $6 + $8 + $10 }' <<<"$out")
  grep -q 'Non-2xx' <<<"$out" && echo "warning: answers other than 2xx for $1" >&2
  printf '| %-22s | %5s | %5s | %10s | %8s | %8s | %8s |\n' "$1" "$2" "$3" "$rps" "$p50" "$p99" \
    "${errors:-0}"
}

printf '| %-22s | %5s | %5s | %10s | %8s | %8s | %8s |\n' path conns idle "requests/s" p50 p99 \
  "errors"
printf '|%s|%s|%s|%s|%s|%s|%s|\n' ------------------------ ------- ------- ------------ ---------- ---------- ----------
for idle_count in ${IDLE:-0 1000}; do
  if [ "$idle_count" -gt 0 ]; then
    coproc IDLE { idle "$idle_count"; }
    holder=$IDLE_PID
    read -r ready <&"${IDLE[0]}"
    [ "$ready" = ready ] || { echo "the idle connections could not be opened" >&2; exit 1; }
  fi
  for connections in 32 256; do
    # The style sheet costs the server next to nothing: its row is the
    # HTTP server's own share.
    for path in '/api/records?limit=100' '/' '/style.css'; do
      row "$path" "$connections" "$idle_count"
    done
  done
done
