#!/usr/bin/env bash
# The program's actions on generated 1,000/10,000/50,000-order databases, each against the public tool
# that does the same work where there is one (sqlite3, psql): start until the orders tree is built, the
# re-read of the orders after a change, the order search as the user types, the export, and the customer
# import of 100,000 and 1,000,000 rows. Prints one row per action and size: medians, their ratio and peak
# memory. Not a test: nothing here passes or fails on a time.
# On the server also over a link of BENCH_LINK_MS (50) round trip (tools/latency_proxy.py, which counts the
# round trips): the start against psql, and an edit, a stage tick and a new order in the window.
#   BENCH_SIZES="1000 10000 50000"  BENCH_RUNS=7  BENCH_SERVER=1 (0: no PostgreSQL part)  BENCH_LINK_MS=50
set -eu
build=${1:-build}
sizes=${BENCH_SIZES:-"1000 10000 50000"}
runs=${BENCH_RUNS:-7}
server=${BENCH_SERVER:-1}
app="$build/app/PellomarBrevantaLite"
gen="$build/tools/make_bench_db"
root="$build/bench"
here=$(cd "$(dirname "$0")" && pwd)

orders_sql="select Brevanta.*, Customers.* from Brevanta,Customers where Brevanta.CustomerID = Customers.CustomerID order by Brevanta.OrderCreationDate Desc;"
items_sql="select OrderItems.*, Products.* from OrderItems,Products where OrderItems.ProductID = Products.ProductID order by OrderItems.BrevantaID, OrderItems.OrderItemsID;"
# The rows and columns the three export files hold (orders with their items and memos, customers,
# products), as text.
export_sql="select Brevanta.OrderID, Brevanta.OrderCreationDate, Brevanta.OrderCompletionDate, Brevanta.CustomerOrderNo, Brevanta.InternalOrderNo, Brevanta.OrderCompleted, Brevanta.OrderDueDate, Brevanta.OrderAckDate, Brevanta.OrderAcknowledged, Brevanta.OrderInvoiced, Brevanta.OrderInvoicedDate, Brevanta.OrderPaid, Brevanta.OrderPaidDate, Customers.FullName, Customers.Salutation, Customers.CompanyName, Customers.EmailAddress from Brevanta inner join Customers on Brevanta.CustomerID = Customers.CustomerID order by Brevanta.InternalOrderNo Desc;
select OrderItems.BrevantaID, Products.ProductCategory, Products.ProductModel, OrderItems.Price, OrderItems.Quantity from OrderItems inner join Products on OrderItems.ProductID = Products.ProductID order by OrderItems.BrevantaID, OrderItems.OrderItemsID;
select OrderID, TaskShort, TaskLong, CreatedDate, Completed, CompletedDate from Tasks order by OrderID, TaskID;
select FullName, Salutation, CompanyName, EmailAddress, FirstName, LastName, Address1, Address2, Address3, City, PostalCode, Region, Country, InvoiceAddress1, InvoiceAddress2, InvoiceAddress3, InvoiceCity, InvoicePostalCode, InvoiceRegion, InvoiceCountry, Title, MaritalStatus, SpouseName, SpousesInterests, ChildrenNames, Hometown, ContactsInterests, Notes, CreationDate, EditDate, WebSite, Valid, WorkPhone, WorkExtension, HomePhone, MobilePhone, FaxNumber, ImportedType, ImportFile from Customers order by CompanyName;
select ProductCategory, ProductModel, Price from Products order by ProductCategory;"

runtime=$(mktemp -d)
pgdir=""
proxy=""
link_ms=${BENCH_LINK_MS:-50}
cleanup() {
    [ -z "$proxy" ] || kill "$proxy" 2>/dev/null || true
    [ -z "$pgdir" ] || "$here/../tests/common/postgres-server.sh" stop "$pgdir"
    rm -rf "$runtime"
}
trap cleanup EXIT

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {if (NR) print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
peak_mb() { sort -n "$1" | tail -1 | awk '{printf "%.0f", $1 / 1024}'; }

# row ACTION ORDERS PROGRAM-SECONDS REFERENCE-SECONDS PEAK-MB [ROUND-TRIPS] (a reference, peak or round
# trips of "-": none)
row() {
    awk -v a="$1" -v n="$2" -v p="$3" -v s="$4" -v m="$5" -v t="${6:--}" 'BEGIN {
        ref = (s == "-") ? "-" : sprintf("%.3f", s); ratio = (s == "-" || s == 0) ? "-" : sprintf("%.1fx", p / s);
        printf "%-44s %8s %11.3f %13s %7s %8s %12s\n", a, n, p, ref, ratio, m, t }'
}

# timed TAG DIR COMMAND...: runs the command (warmed once unless warm=0) $runs times; times in DIR/TAG.times (ns),
# peak memory in DIR/TAG.rss (kB).
timed() {
    local tag=$1 dir=$2; shift 2
    : > "$dir/$tag.times"; : > "$dir/$tag.rss"
    [ "${warm:-1}" = 0 ] || "$@" > /dev/null 2>&1
    for ((i = 0; i < runs; i++)); do
        t0=$(now_ns)
        /usr/bin/time -f %M -o "$dir/$tag.one" "$@" > /dev/null 2>&1
        t1=$(now_ns)
        echo $(( t1 - t0 )) >> "$dir/$tag.times"
        cat "$dir/$tag.one" >> "$dir/$tag.rss"
    done
}
seconds() { median < "$1" | awk '{printf "%.6f", $1 / 1e9}'; }

# The program started on DIR (against the server at URL, or its file when empty) until its tree is built.
start_program() { # DIR URL
    echo env XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen PELLOMAR_PROGRAM_DIR="$1" \
        PELLOMAR_QUIT_AFTER_LOAD=1 PELLOMAR_DATABASE="$2" "$app" IGNORE
}

printf '%-44s %8s %11s %13s %7s %8s %12s\n' action orders "median (s)" "reference (s)" ratio "peak MB" "round trips"
for n in $sizes; do
    dir="$root/$n"
    if [ ! -s "$dir/PellomarBrevantaLite.mdb" ] || [ "$gen" -nt "$dir/PellomarBrevantaLite.mdb" ]; then
        "$gen" "$dir" "$n" > /dev/null
    fi
    cp -f "$build/app/Style.plm" "$dir/"
    db="$dir/PellomarBrevantaLite.mdb"

    # Start until the tree is built, against sqlite3 reading both joins.
    timed reference "$dir" sqlite3 "$db" "$orders_sql $items_sql"
    timed start "$dir" $(start_program "$dir" "")
    row "start -> tree built" "$n" "$(seconds "$dir/start.times")" "$(seconds "$dir/reference.times")" \
        "$(peak_mb "$dir/start.rss")"

    # The search and the re-read after a change, in the real window (one start per run).
    : > "$dir/search.txt"
    for ((i = 0; i < runs; i++)); do
        XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$build/tools/bench_search" "$dir" >> "$dir/search.txt" 2> /dev/null
    done
    ms() { awk -v k="$1" '$1 == k { print $2 / 1000 }' "$dir/search.txt" | median; }
    row "re-read after an edit (window)" "$n" "$(ms reread_after_edit)" - -
    row "re-read after a new order (window)" "$n" "$(ms reread_after_new_order)" - -
    row "re-read of all (restore, switch)" "$n" "$(ms reread_everything)" - -
    row "search, first key" "$n" "$(ms search_first_key)" - -
    row "search, each further key (median)" "$n" "$(ms search_further_key_median)" - -
    row "search, slowest further key" "$n" "$(ms search_further_key_max)" - -

    # The export of the three files, against sqlite3 writing the same rows as text.
    rm -rf "$dir/export" "$dir/export.sqlite3.txt"
    timed export_reference "$dir" sh -c 'sqlite3 -separator "	" "$1" "$2" > "$3"' sh "$db" "$export_sql" \
        "$dir/export.sqlite3.txt"
    timed export "$dir" env XDG_RUNTIME_DIR="$runtime" PELLOMAR_PROGRAM_DIR="$dir" "$app" --export "$dir/export"
    row "--export" "$n" "$(seconds "$dir/export.times")" "$(seconds "$dir/export_reference.times")" \
        "$(peak_mb "$dir/export.rss")"
done

# The customer import: a standard CSV file against sqlite3's own .import of it.
import_rows() {
    local count=$1 csv="$root/customers_$1.csv" work="$root/import_$1"
    if [ ! -s "$csv" ]; then
        awk -v n="$count" 'BEGIN { print "Full Name,Company,E-mail Address,Business Phone,City,Notes";
                     for (i = 1; i <= n; i++)
                         printf "Customer %d,\"Firm %d, Ltd\",c%d@example.com,0113 496 %04d,Leeds,\"Prefers \"\"early\"\" calls\"\n",
                                i, i % 5000, i, i % 10000 }' > "$csv"
    fi
    mkdir -p "$work"
    local saved=$runs
    runs=$2 warm=$3
    timed reference "$work" sh -c 'rm -f "$1" && sqlite3 "$1" ".import --csv $2 c"' sh "$work/import.db" "$csv"
    timed program "$work" "$build/tools/bench_import" "$work" "$csv"
    runs=$saved warm=1
    row "import of $count customers" - "$(seconds "$work/program.times")" "$(seconds "$work/reference.times")" \
        "$(peak_mb "$work/program.rss")"
}
import_rows 100000 3 1
import_rows 1000000 1 0 # a minute or more each: run once, not warmed

[ "$server" = 1 ] || exit 0
# The same databases on a PostgreSQL server started here: the program against psql reading both joins.
pgdir=$(mktemp -u /tmp/pellomar-bench-pg-XXXXXX)
"$here/../tests/common/postgres-server.sh" start "$pgdir"
port=$(cat "$pgdir/port")
for n in $sizes; do
    dir="$root/$n"
    url="postgresql://pellomar@127.0.0.1:$port/bench_$n"
    psql -q -h 127.0.0.1 -p "$port" -U pellomar -d postgres -c "create database bench_$n" > /dev/null
    "$build/tools/copy_to_server" "$dir" "$url" > /dev/null
    psql -q -h 127.0.0.1 -p "$port" -U pellomar -d "bench_$n" -c "vacuum analyze" > /dev/null
    timed pg_reference "$dir" psql -h 127.0.0.1 -p "$port" -U pellomar -d "bench_$n" -At -c "$orders_sql" -c "$items_sql"
    timed pg_start "$dir" $(start_program "$dir" "$url")
    row "start -> tree built (PostgreSQL)" "$n" "$(seconds "$dir/pg_start.times")" \
        "$(seconds "$dir/pg_reference.times")" "$(peak_mb "$dir/pg_start.rss")"
done

# The same over a slow link: a proxy that delays each direction by half the round trip and counts the
# round trips it sees.
python3 "$here/../tools/latency_proxy.py" --target "127.0.0.1:$port" --rtt-ms "$link_ms" \
    --port-file "$runtime/proxy.port" --count-file "$runtime/proxy.count" 2>/dev/null &
proxy=$!
for _ in $(seq 100); do [ -s "$runtime/proxy.port" ] && break; sleep 0.1; done
link=$(cat "$runtime/proxy.port")
turns() { cat "$runtime/proxy.count"; }
# counted COMMAND...: the round trips of one run of the command
counted() {
    local before
    before=$(turns)
    "$@" > /dev/null 2>&1
    sleep 0.2
    echo $(( $(turns) - before ))
}
for n in $sizes; do
    dir="$root/$n"
    url="postgresql://pellomar@127.0.0.1:$link/bench_$n"
    timed link_reference "$dir" psql -h 127.0.0.1 -p "$link" -U pellomar -d "bench_$n" -At -c "$orders_sql" -c "$items_sql"
    reference_turns=$(counted psql -h 127.0.0.1 -p "$link" -U pellomar -d "bench_$n" -At -c "$orders_sql" -c "$items_sql")
    timed link_start "$dir" $(start_program "$dir" "$url")
    start_turns=$(counted $(start_program "$dir" "$url"))
    row "start -> tree built (PostgreSQL, $link_ms ms link)" "$n" "$(seconds "$dir/link_start.times")" \
        "$(seconds "$dir/link_reference.times")" "$(peak_mb "$dir/link_start.rss")" "$start_turns (psql $reference_turns)"

    # The stores in the real window, one start per run.
    : > "$dir/link.txt"
    for ((i = 0; i < runs; i++)); do
        XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen PELLOMAR_DATABASE="$url" \
            "$build/tools/bench_link" "$dir" "$runtime/proxy.count" >> "$dir/link.txt" 2> /dev/null || true
    done
    for action in edit tick new_order; do
        ms=$(awk -v k="$action" '$1 == k { print $2 / 1000 }' "$dir/link.txt" | median)
        trips=$(awk -v k="$action" '$1 == k { print $3 }' "$dir/link.txt" | median)
        name=$(case $action in edit) echo "edit";; tick) echo "stage tick";; new_order) echo "new order";; esac)
        [ -z "$ms" ] || row "$name over a $link_ms ms link" "$n" "$ms" - - "$trips"
    done
done
