#!/usr/bin/env python3
"""Checks the logs of scripts/soak.sh against the server and prints the figures.

Usage: soak-check.py WORKDIR PCS PORT. Fails (exit 1) when a window's orders differ from the server's,
when a store told as saved is missing or was undone without another PC's store after it, when a store
refused as a collision left a trace, when two orders share an internal order number (on the server, or
as handed out to new orders over the whole run), when changes reach the other PCs later than 2 s at the
95th percentile (leaving out those made around the server's restart), or when any other error was met.
"""
import statistics
import subprocess
import sys
from collections import defaultdict


def server_rows(port, sql):
    out = subprocess.run(["psql", "-At", "-F", "|", "-h", "127.0.0.1", "-p", str(port), "-U", "pellomar",
                          "-d", "soak", "-c", sql], check=True, capture_output=True, text=True).stdout
    return [line.split("|") for line in out.splitlines() if line]


def main():
    work, pcs, port = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    problems = []
    made, seen = {}, defaultdict(dict)  # marker -> (ms, pc); marker -> {pc: ms}
    numbers = defaultdict(list)  # internal number of a new order -> [(pc, order)]
    oks = defaultdict(int)
    loaded = defaultdict(int)  # pc -> when its start had loaded the orders
    collisions = defaultdict(int)
    away = reconnects = 0
    basics = defaultdict(list)  # order -> [(version, marker)]
    versions = defaultdict(list)  # order -> versions told as stored
    collided_markers = set()
    ticks, memos, invoiced, created, deleted = [], [], set(), set(), set()
    for pc in range(1, pcs + 1):
        with open(f"{work}/pc{pc}.log", encoding="utf-8") as log:
            lines = [line.rstrip("\n").split(" ") for line in log]
        if not lines or lines[-1] != ["done"]:
            problems.append(f"PC {pc} did not finish")
        for f in lines:
            kind = f[0]
            if kind == "made":
                made[f[1]] = (int(f[2]), pc)
            elif kind == "seen":
                seen[f[1]].setdefault(pc, int(f[2]))
            elif kind == "loaded":
                loaded[pc] = int(f[1])
            elif kind == "back":
                reconnects += 1
            elif kind == "away":
                away += 1
            elif kind == "error":
                problems.append(f"PC {pc}: {' '.join(f[1:])}")
            elif kind == "collision":
                collisions[f[1]] += 1
                if f[3] != "-":
                    collided_markers.add(f[3])
                if "changed on another computer" not in " ".join(f[4:]) and "deleted on another computer" not in " ".join(f[4:]):
                    problems.append(f"PC {pc}: collision told as: {' '.join(f[4:])}")
            elif kind == "ok":
                what, order = f[1], int(f[2])
                oks[what] += 1
                if what == "new":
                    created.add(int(f[3]))
                    numbers[f[4]].append((pc, int(f[3])))
                elif what == "basics":
                    basics[order].append((int(f[3]), f[4]))
                    versions[order].append(int(f[3]))
                elif what == "items":
                    versions[order].append(int(f[3]))
                elif what == "tick" and f[3] != "-":
                    ticks.append((order, int(f[3])))
                    versions[order].append(int(f[4]))
                elif what == "memo":
                    memos.append((order, int(f[3])))
                elif what == "invoice":
                    invoiced.add(order)
                    versions[order].append(int(f[3]))
                elif what == "delete":
                    deleted.add(order)

    # Every window shows what the server has, row for row.
    for pc in range(1, pcs + 1):
        try:
            view = open(f"{work}/pc{pc}.log.view", encoding="utf-8").read()
            stored = open(f"{work}/pc{pc}.log.server", encoding="utf-8").read()
        except OSError as e:
            problems.append(f"PC {pc}: no final lists ({e})")
            continue
        if view != stored:
            diff = set(view.splitlines()) ^ set(stored.splitlines())
            problems.append(f"PC {pc}: its window differs from the server in {len(diff)} rows, e.g. {sorted(diff)[:2]}")

    orders = {int(r[0]): r for r in server_rows(
        port, "select b.orderid, b.internalorderno, coalesce(b.rowversion, 0), b.orderinvoiced, "
              "coalesce(s.state1completed, 0), coalesce(s.state2completed, 0), coalesce(s.state3completed, 0) "
              "from brevanta b left join states s on s.stateid = b.masterstatesid")}
    tasks = {int(r[0]) for r in server_rows(port, "select taskid from tasks")}
    for order in created - deleted:
        if order not in orders:
            problems.append(f"order {order} stored and never deleted is missing")
    for order in deleted:
        if order in orders:
            problems.append(f"order {order} deleted is still there")
    for order, told in versions.items():
        if order in orders and int(orders[order][2]) != max(told):
            problems.append(f"order {order}: version {orders[order][2]} on the server, {max(told)} told as stored")
        if len(told) != len(set(told)):
            problems.append(f"order {order}: two stores were told the same version")
    for order, stores in basics.items():
        if order in orders and orders[order][1] != max(stores)[1]:
            problems.append(f"order {order}: internal number {orders[order][1]}, last stored {max(stores)[1]}")
    for order, stage in ticks:
        if order in orders and orders[order][3 + stage] != "1":
            problems.append(f"order {order}: stage {stage} ticked, not stored")
    for order, task in memos:
        if order in orders and task not in tasks:
            problems.append(f"order {order}: memo {task} missing")
    for order in invoiced:
        if order in orders and orders[order][3] != "1":
            problems.append(f"order {order}: invoiced, not stored")
    # No two orders share an internal order number: none handed out twice, none twice on the server.
    for number, holders in numbers.items():
        if len(holders) > 1:
            problems.append(f"internal number {number} handed out {len(holders)} times: {holders}")
    for number, count in server_rows(port, "select internalorderno, count(*) from brevanta "
                                           "group by internalorderno having count(*) > 1"):
        problems.append(f"internal number {number} held by {count} orders on the server")
    for marker in collided_markers:
        if marker in seen or any(r[1] == marker for r in orders.values()):
            problems.append(f"the refused store {marker} left a trace")

    # A change made around the restart waits for it and for the PCs to reconnect (a try every 3 s).
    try:
        halted, resumed = (int(v) for v in open(f"{work}/restart").read().split())
    except (OSError, ValueError):
        halted = resumed = 0
    # What a window shows when its start has loaded the orders was made before it was there to see it.
    delays, restart_delays = [], []
    for marker, (at, maker) in made.items():
        arrivals = [ms - at for pc, ms in seen.get(marker, {}).items() if pc != maker and at > loaded[pc]]
        if halted and halted - 2000 <= at <= resumed + 4000:
            restart_delays += arrivals
        else:
            delays += arrivals
    changes = sum(oks.values())
    print(f"changes made:        {changes} ({', '.join(f'{k} {v}' for k, v in sorted(oks.items()))})")
    print(f"collisions reported: {sum(collisions.values())} ({', '.join(f'{k} {v}' for k, v in sorted(collisions.items()))})")
    print(f"refused while away:  {away}")
    print(f"reconnects:          {reconnects}")
    if delays:
        delays.sort()
        p95 = delays[min(len(delays) - 1, int(round(0.95 * (len(delays) - 1))))]
        late = sum(1 for d in delays if d > 2000)
        print(f"change to other PCs: median {statistics.median(delays):.0f} ms, 95th percentile {p95} ms "
              f"({len(delays)} arrivals, {late} later than 2 s; around the restart {len(restart_delays)} more, "
              f"slowest {max(restart_delays, default=0)} ms)")
        # The server's restart holds back what was stored just before it; all else arrives within 2 s.
        if p95 > 2000:
            problems.append(f"changes reach the other PCs too late: 95th percentile {p95} ms")
    else:
        problems.append("no change reached another PC")
    print(f"server rows:         {len(orders)} orders, {len(tasks)} memos")
    print(f"internal numbers:    {len(numbers)} handed out to {sum(len(h) for h in numbers.values())} new orders")
    for p in problems[:30]:
        print("PROBLEM:", p)
    if len(problems) > 30:
        print(f"... and {len(problems) - 30} more")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
