#!/usr/bin/env bash
# The leaderboard server's figures beside plain redis-benchmark, on this machine,
# loopback only, every process started here and stopped at the end.
#   bench/server/compare.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
# BW_SERVER_THREADS sets the server's HTTP threads (default: its own, the hardware threads),
# BW_LOAD_THREADS the load tool's (default 4). The load average is printed first and last:
# figures from a busy machine are not a quiet machine's.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-5}
connections=${3:-200}
work=$(mktemp -d)
pids=()
# Stops a process: SIGTERM, at most three seconds to go (a server drains its queue of
# runs on SIGTERM, which can take minutes after a submission test), then SIGKILL.
stop() {
  local p=$1
  kill "$p" 2>/dev/null || return 0
  for _ in $(seq 30); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
}
cleanup() { for p in "${pids[@]}"; do stop "$p"; done; rm -rf "$work"; }
trap cleanup EXIT

port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_http() { for _ in $(seq 100); do curl -fs "http://127.0.0.1:$1/healthz" >/dev/null 2>&1 && return 0; sleep 0.1; done; echo "server on $1 did not start" >&2; exit 1; }

echo "== load average before: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) hardware threads)"
server_threads=()
[ -n "${BW_SERVER_THREADS:-}" ] && server_threads=(--threads "$BW_SERVER_THREADS")
load_threads=(--threads "${BW_LOAD_THREADS:-4}")

redis_port=$(port)
redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no --dir "$work" >"$work/redis.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.1; done

printf '{"address_rate": 0, "token_rate": 0}\n' >"$work/server.json"
load="$build/bench/server/bw_server_load"

echo "== a replay to verify: the bot plays one run"
"$build/bladewheel" --headless --bot --runs 1 --seed 11 --data-dir "$work/game" --record "$work/rec" >/dev/null 2>&1
replay=$(ls "$work"/rec/*.bwr | head -1)
"$load" verify --replay "$replay" --assets "$build/assets" --times 20 --fresh 1

for store in redis sqlite; do
  p=$(port)
  if [ "$store" = redis ]; then args=(--redis "127.0.0.1:$redis_port"); "$load" seed --redis "127.0.0.1:$redis_port" --players 10000
  else args=(--db "$work/boards.db"); "$load" seed --db "$work/boards.db" --players 10000; fi
  "$build/bladewheel-server" --listen "127.0.0.1:$p" --content "$build/assets" --workers 2 "${server_threads[@]}" --queue 1000000 \
    --config "$work/server.json" "${args[@]}" 2>"$work/server-$store.log" &
  pids+=($!)
  wait_http "$p"
  echo "== board reads over $store ($connections connections, $seconds s)"
  "$load" read --port "$p" --players 10000 --connections "$connections" --seconds "$seconds" "${load_threads[@]}"
  echo "== submissions over $store"
  "$load" submit --port "$p" --replay "$replay" --connections 32 --count 5000 "${load_threads[@]}"
  # Its verification queue would otherwise load the machine during the next store's reads.
  stop "${pids[-1]}"
done

echo "== redis-benchmark on the same machine ($connections connections)"
redis-benchmark -p "$redis_port" -c "$connections" -n 200000 -q -t zadd 2>/dev/null | tr '\r' '\n' | grep -v '^$' | tail -1
redis-benchmark -p "$redis_port" -c "$connections" -n 200000 -q ZREVRANGE bw:{board_bench}:scores 0 9 WITHSCORES 2>/dev/null | tr '\r' '\n' | grep -v '^$' | tail -1
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
