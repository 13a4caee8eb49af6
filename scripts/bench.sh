#!/usr/bin/env bash
# Start-up load benchmark: the program's start until its orders tree is built, against the sqlite3
# program reading the same two joins from the same file. Prints medians, their ratio and peak memory.
# Not a test: nothing here passes or fails on a time.
set -eu
build=${1:-build}
sizes=${BENCH_SIZES:-"1000 10000 50000"}
runs=${BENCH_RUNS:-7}
app="$build/app/PellomarBrevantaLite"
gen="$build/tools/make_bench_db"
root="$build/bench"

orders_sql="select Brevanta.*, Customers.* from Brevanta,Customers where Brevanta.CustomerID = Customers.CustomerID order by Brevanta.OrderCreationDate Desc;"
items_sql="select OrderItems.*, Products.* from OrderItems,Products where OrderItems.ProductID = Products.ProductID order by OrderItems.BrevantaID, OrderItems.OrderItemsID;"

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# compare N DIR DATABASE-URL REFERENCE-COMMAND...: the reference (warmed once) and the program started on
# DIR (against the server at DATABASE-URL, or its file when empty), alternated; prints one row.
compare() {
    local n=$1 dir=$2 url=$3; shift 3
    : > "$dir/reference.times"; : > "$dir/program.times"; : > "$dir/program.rss"
    "$@" > /dev/null
    for ((i = 0; i < runs; i++)); do
        t0=$(now_ns); "$@" > /dev/null; t1=$(now_ns)
        echo $(( t1 - t0 )) >> "$dir/reference.times"
        t0=$(now_ns)
        XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen PELLOMAR_PROGRAM_DIR="$dir" PELLOMAR_QUIT_AFTER_LOAD=1 \
            PELLOMAR_DATABASE="$url" /usr/bin/time -f %M -o "$dir/rss.one" "$app" IGNORE > "$dir/phases.txt" 2>&1
        t1=$(now_ns)
        echo $(( t1 - t0 )) >> "$dir/program.times"
        cat "$dir/rss.one" >> "$dir/program.rss"
    done
    awk -v n="$n" -v s="$(median < "$dir/reference.times")" -v p="$(median < "$dir/program.times")" \
        -v r="$(sort -n "$dir/program.rss" | tail -1)" \
        'BEGIN { printf "%-8s %12.3f %14.3f %6.1fx %10.0f\n", n, s / 1e9, p / 1e9, p / s, r / 1024 }'
}

printf '%-8s %12s %14s %7s %10s\n' orders "sqlite3 (s)" "program (s)" ratio "peak MB"
for n in $sizes; do
    dir="$root/$n"
    if [ ! -s "$dir/PellomarBrevantaLite.mdb" ] || [ "$gen" -nt "$dir/PellomarBrevantaLite.mdb" ]; then
        "$gen" "$dir" "$n"
    fi
    cp -f "$build/app/Style.plm" "$dir/"
    compare "$n" "$dir" "" sqlite3 "$dir/PellomarBrevantaLite.mdb" "$orders_sql $items_sql"
    sed 's/^/         /' "$dir/phases.txt"
done

# The same databases on a PostgreSQL server started here: the program against psql reading both joins.
pgdir=$(mktemp -u /tmp/pellomar-bench-pg-XXXXXX)
"$(dirname "$0")/../tests/common/postgres-server.sh" start "$pgdir"
trap '"$(dirname "$0")/../tests/common/postgres-server.sh" stop "$pgdir"; rm -rf "$runtime"' EXIT
port=$(cat "$pgdir/port")
printf '\n%-8s %12s %14s %7s %10s\n' orders "psql (s)" "program (s)" ratio "peak MB"
for n in $sizes; do
    dir="$root/$n"
    url="postgresql://pellomar@127.0.0.1:$port/bench_$n"
    psql -q -h 127.0.0.1 -p "$port" -U pellomar -d postgres -c "create database bench_$n" > /dev/null
    "$build/tools/copy_to_server" "$dir" "$url"
    psql -q -h 127.0.0.1 -p "$port" -U pellomar -d "bench_$n" -c "vacuum analyze" > /dev/null
    compare "$n" "$dir" "$url" psql -h 127.0.0.1 -p "$port" -U pellomar -d "bench_$n" -At -c "$orders_sql" -c "$items_sql"
done

# The customer import: 100,000 rows of a standard CSV file, against sqlite3's own .import of it.
csv="$root/customers_100000.csv"
if [ ! -s "$csv" ]; then
    awk 'BEGIN { print "Full Name,Company,E-mail Address,Business Phone,City,Notes";
                 for (i = 1; i <= 100000; i++)
                     printf "Customer %d,\"Firm %d, Ltd\",c%d@example.com,0113 496 %04d,Leeds,\"Prefers \"\"early\"\" calls\"\n",
                            i, i % 5000, i, i % 10000 }' > "$csv"
fi
: > "$root/import.ours"; : > "$root/import.sqlite3"
for ((i = 0; i < 3; i++)); do
    rm -f "$root/import.db"
    t0=$(now_ns); sqlite3 "$root/import.db" ".import --csv $csv c" > /dev/null; t1=$(now_ns)
    echo $(( t1 - t0 )) >> "$root/import.sqlite3"
    mkdir -p "$root/import"
    t0=$(now_ns); "$build/tools/bench_import" "$root/import" "$csv" > /dev/null; t1=$(now_ns)
    echo $(( t1 - t0 )) >> "$root/import.ours"
done
awk -v s="$(median < "$root/import.sqlite3")" -v p="$(median < "$root/import.ours")" \
    'BEGIN { printf "import of 100,000 customers: sqlite3 .import %.3f s, program %.3f s, ratio %.1fx\n", s / 1e9, p / 1e9, p / s }'
