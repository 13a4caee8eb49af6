#!/usr/bin/env bash
# Several PCs on one server under load: a throw-away server as the tests start it, SOAK_PCS (5) copies
# of the real main window (tests/soak/soak_pc.cpp), each in a program directory of its own, each
# storing a random mix for SOAK_SECONDS (120), and the server stopped (-m fast) and started again
# halfway. Then every window's orders must equal the server's and every store told as saved must be
# there (scripts/soak-check.py); the figures are printed. SOAK_DELAY_MS (0) puts the PCs behind a link
# with that round trip (tools/latency_proxy.py). Usage: soak.sh [BUILD_DIR]
set -eu
build=${1:-build}
seconds=${SOAK_SECONDS:-120}
pcs=${SOAK_PCS:-5}
delay=${SOAK_DELAY_MS:-0}
root=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target soak_pc -j "${JOBS:-2}" >/dev/null
soak_pc=$(cd "$build" && pwd)/tests/soak_pc

work=$(mktemp -d /tmp/pellomar-soak-XXXXXX)
chmod 755 "$work"
server_script="$root/tests/common/postgres-server.sh"
pids=()
proxy=""
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -z "$proxy" ] || kill "$proxy" 2>/dev/null || true
    "$server_script" stop "$work/pg"
    [ "$keep" -eq 1 ] || rm -rf "$work"
}
keep=1
trap finish EXIT
"$server_script" start "$work/pg"
port=$(cat "$work/pg/port")
psql -q -h 127.0.0.1 -p "$port" -U pellomar -d postgres -c "create database soak"
link=$port
if [ "$delay" != 0 ]; then
    python3 "$root/tools/latency_proxy.py" --target "127.0.0.1:$port" --rtt-ms "$delay" \
        --port-file "$work/proxy.port" --count-file "$work/proxy.count" 2>"$work/proxy.out" &
    proxy=$!
    for _ in $(seq 100); do [ -s "$work/proxy.port" ] && break; sleep 0.1; done
    link=$(cat "$work/proxy.port")
fi
export PELLOMAR_DATABASE="postgresql://pellomar@127.0.0.1:$link/soak"
export QT_QPA_PLATFORM=offscreen
unset PELLOMAR_TEST_PG

now_ms() { date +%s%3N; }
start=$(now_ms)
# Room for the windows to start; the last stores end at `until`, the windows are compared at `check`.
until=$((start + 10000 + seconds * 1000))
check=$((until + 12000))
# The first window makes the tables; the others start once they are there.
"$soak_pc" 1 "$work/pc1.log" "$until" "$check" >"$work/pc1.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/pc1.log" ] && break; sleep 0.2; done
for i in $(seq 2 "$pcs"); do
    "$soak_pc" "$i" "$work/pc$i.log" "$until" "$check" >"$work/pc$i.out" 2>&1 &
    pids+=($!)
done
echo "soak: $pcs PCs for ${seconds}s on 127.0.0.1:$port, ${delay} ms round trip (logs in $work)"

halfway=$((start + 10000 + seconds * 500))
sleep $(((halfway - $(now_ms)) / 1000))
halted=$(now_ms)
"$server_script" halt "$work/pg"
echo "soak: server stopped (-m fast)"
sleep 3
"$server_script" resume "$work/pg"
echo "$halted $(now_ms)" >"$work/restart"
echo "soak: server started again"

failed=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "soak: PC $((i + 1)) failed:"
        tail -5 "$work/pc$((i + 1)).out"
        failed=1
    fi
done
pids=()
python3 "$root/scripts/soak-check.py" "$work" "$pcs" "$port" || failed=1
if [ "$failed" -eq 0 ]; then
    keep=0
    echo "soak: passed"
else
    echo "soak: FAILED (logs kept in $work.logs)"
    mkdir -p "$work.logs" && cp "$work"/pc* "$work.logs"/
fi
exit "$failed"
