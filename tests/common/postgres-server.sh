#!/usr/bin/env bash
# Starts or stops the PostgreSQL server the "_pg" tests share: a throw-away cluster in DIR, listening on
# 127.0.0.1 on a free port (written to DIR/port), trusting local connections of the user "pellomar".
# The server refuses to run as root, so under root it runs as the system user "postgres".
# "halt" stops it as an administrator's fast shutdown does, keeping its data; "resume" starts it again
# on the same port. PELLOMAR_PG_SERVER_OPTIONS adds server options ("-c ssl=on ...") to start and resume.
set -eu
action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
as_server_user() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
run_server() {
    as_server_user "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-p $1 -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 ${PELLOMAR_PG_SERVER_OPTIONS:-}" \
        start >/dev/null || { cat "$dir/server.log"; exit 1; }
}
case "$action" in
start)
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    as_server_user "$bin/initdb" -D "$dir/data" -U pellomar --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
        --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log"; exit 1; }
    run_server "$port"
    echo "$port" >"$dir/port"
    ;;
halt)
    as_server_user "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
resume)
    run_server "$(cat "$dir/port")"
    ;;
stop)
    [ -d "$dir/data" ] && as_server_user "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
esac
