#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that behaves like a slow link: each direction is delayed by half the round
trip, per burst of data (each chunk leaves at its arrival time plus the delay, in order), never per byte.
A new connection pays one round trip before its first bytes go, as a TCP handshake would.

It counts the turns it sees: a turn is the client sending after it last heard from the server (or on a
new connection), i.e. one round trip the client waited for. The total is printed on exit and on SIGUSR1,
and kept in the --count-file after every turn.

    latency_proxy.py --listen PORT --target HOST:PORT --rtt-ms 50 [--count-file FILE] [--port-file FILE]

--listen 0 picks a free port (written to --port-file when given).
"""
import argparse
import asyncio
import os
import signal
import sys
import time


class Counter:
    def __init__(self, path):
        self.turns = 0
        self.path = path
        self.write()

    def add(self):
        self.turns += 1
        self.write()

    def write(self):
        if not self.path:
            return
        tmp = self.path + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % self.turns)
        os.replace(tmp, self.path)


async def pump(reader, writer, delay, start_at, on_chunk):
    """Forwards chunks from reader to writer, each at max(its arrival, start_at) + delay, in order."""
    queue = asyncio.Queue()

    async def send():
        while True:
            item = await queue.get()
            if item is None:
                break
            due, data = item
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            try:
                writer.write(data)
                await writer.drain()
            except (ConnectionError, OSError):
                break
        try:
            if writer.can_write_eof():
                writer.write_eof()
        except (ConnectionError, OSError):
            pass

    sender = asyncio.ensure_future(send())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            on_chunk()
            queue.put_nowait((max(time.monotonic(), start_at) + delay, data))
    except (ConnectionError, OSError):
        pass
    queue.put_nowait(None)
    await sender


async def handle(client_reader, client_writer, args, counter):
    accepted = time.monotonic()
    half = args.rtt_ms / 2000.0
    try:
        server_reader, server_writer = await asyncio.open_connection(args.host, args.port)
    except OSError:
        client_writer.close()
        return
    state = {"last": "server"}  # a new connection: the client's first bytes are a turn

    def from_client():
        if state["last"] != "client":
            counter.add()
        state["last"] = "client"

    def from_server():
        state["last"] = "server"

    # The handshake: the client's first bytes reach the server one round trip after it connected.
    await asyncio.gather(
        pump(client_reader, server_writer, half, accepted + 2 * half, from_client),
        pump(server_reader, client_writer, half, accepted, from_server),
    )
    for w in (client_writer, server_writer):
        try:
            w.close()
        except OSError:
            pass


async def main():
    parser = argparse.ArgumentParser(description="A TCP proxy that delays each direction.")
    parser.add_argument("--listen", type=int, default=0)
    parser.add_argument("--target", required=True, help="HOST:PORT")
    parser.add_argument("--rtt-ms", type=float, default=50.0)
    parser.add_argument("--count-file")
    parser.add_argument("--port-file")
    args = parser.parse_args()
    args.host, _, port = args.target.rpartition(":")
    args.port = int(port)
    counter = Counter(args.count_file)
    server = await asyncio.start_server(lambda r, w: handle(r, w, args, counter), "127.0.0.1", args.listen)
    port = server.sockets[0].getsockname()[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write("%d\n" % port)
        os.replace(args.port_file + ".tmp", args.port_file)
    loop = asyncio.get_running_loop()
    done = loop.create_future()
    report = lambda: print("turns %d" % counter.turns, file=sys.stderr, flush=True)
    loop.add_signal_handler(signal.SIGUSR1, report)
    for s in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(s, lambda: done.done() or done.set_result(None))
    async with server:
        await done
    report()


if __name__ == "__main__":
    asyncio.run(main())
