#!/usr/bin/env python3
"""Session rate and idle-session memory of an FTP server on loopback.

  session_rate.py rate HOST PORT USER PASS [--clients 20] [--seconds 10]
      connect + USER + PASS + PWD + QUIT from N concurrent clients; prints sessions per second.
  session_rate.py idle HOST PORT PID [--sessions 1000]
      opens N idle sessions (banner read), prints the server's resident memory per session (KiB),
      summed over PID and its children (servers that fork a process per session are counted whole).
"""
import argparse
import asyncio
import os
import time


async def read_reply(reader):
    line = await reader.readline()
    if not line:
        raise ConnectionError("closed")
    # Multi-line replies: read until "ddd " of the same code.
    if len(line) > 3 and line[3:4] == b"-":
        code = line[:3]
        while True:
            nxt = await reader.readline()
            if not nxt or (nxt[:3] == code and nxt[3:4] == b" "):
                break
    return line


async def one_session(host, port, user, password):
    reader, writer = await asyncio.open_connection(host, port)
    try:
        await read_reply(reader)
        for cmd in (f"USER {user}", f"PASS {password}", "PWD", "QUIT"):
            writer.write(cmd.encode() + b"\r\n")
            reply = await read_reply(reader)
            if cmd.startswith("PASS") and not reply.startswith(b"230"):
                raise RuntimeError(f"login refused: {reply!r}")
    finally:
        writer.close()
        try:
            await writer.wait_closed()
        except OSError:
            pass


async def rate(args):
    done = 0
    failures = 0
    stop_at = time.monotonic() + args.seconds

    async def worker():
        nonlocal done, failures
        while time.monotonic() < stop_at:
            try:
                await asyncio.wait_for(one_session(args.host, args.port, args.user, args.password), 10)
                done += 1
            except (OSError, ConnectionError, RuntimeError, asyncio.TimeoutError):
                failures += 1
                if failures > 1000:
                    return

    start = time.monotonic()
    await asyncio.gather(*(worker() for _ in range(args.clients)))
    elapsed = time.monotonic() - start
    print(f"sessions {done} failures {failures} seconds {elapsed:.2f} rate {done / elapsed:.1f}/s")


def rss_kib(pid):
    total = 0
    pids = [pid]
    try:
        children = open(f"/proc/{pid}/task/{pid}/children").read().split()
        pids += [int(c) for c in children]
    except OSError:
        pass
    for p in pids:
        try:
            for line in open(f"/proc/{p}/status"):
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


async def idle(args):
    before = rss_kib(args.pid)
    conns = []
    for _ in range(args.sessions):
        reader, writer = await asyncio.open_connection(args.host, args.port)
        await read_reply(reader)
        conns.append(writer)
    await asyncio.sleep(1.0)
    after = rss_kib(args.pid)
    per = (after - before) / max(len(conns), 1)
    print(f"sessions {len(conns)} rss_before_kib {before} rss_after_kib {after} per_session_kib {per:.1f}")
    for w in conns:
        w.close()


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="mode", required=True)
    r = sub.add_parser("rate")
    r.add_argument("host"); r.add_argument("port", type=int); r.add_argument("user"); r.add_argument("password")
    r.add_argument("--clients", type=int, default=20); r.add_argument("--seconds", type=float, default=10)
    i = sub.add_parser("idle")
    i.add_argument("host"); i.add_argument("port", type=int); i.add_argument("pid", type=int)
    i.add_argument("--sessions", type=int, default=1000)
    args = p.parse_args()
    asyncio.run(rate(args) if args.mode == "rate" else idle(args))


if __name__ == "__main__":
    main()
