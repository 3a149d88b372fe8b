#!/usr/bin/env python3
"""Runs the multiplayer benchmark game on 127.0.0.1 for a bounded time and prints its figures.

  drive.py BRINDLE GAME WORKDIR PING_SECONDS FLOOD_SECONDS BATCH

Each phase starts a fresh host and one client, timestamps every line they print as it arrives,
and ends both after the given seconds (a copy that does not stop is killed), so a run always
completes, even when the traffic stalls.
  ping   one guaranteed message to the host and its echo back at a time; the time between two
         echoes is one round trip (both copies' steps included)
  flood  BATCH guaranteed shared-data writes a step, then the count so far; the host prints the
         count whenever a new one arrived
"""
import os
import selectors
import signal
import socket
import statistics
import subprocess
import sys
import time

START_WAIT = 15.0  # seconds for the host to create its session and the client to join
END_WAIT = 5.0  # seconds for a copy to end after SIGTERM
WARM_UP = 1.0  # seconds after the join that the flood's figure leaves out


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Copy:
    """One brindle process whose standard output is read line by line, with arrival times."""

    def __init__(self, brindle, game, work, role, env):
        self.role = role
        self.lines = []  # (monotonic seconds, text)
        self.partial = b""
        self.proc = subprocess.Popen(
            [brindle, "run", game, "--headless"], cwd=work, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, env=dict(env, MPLAY_ROLE=role))
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.cpu = None

    def take(self, now):
        try:
            data = os.read(self.proc.stdout.fileno(), 65536)
        except BlockingIOError:
            return False
        if not data:
            return False
        *whole, self.partial = (self.partial + data).split(b"\n")
        self.lines += [(now, w.decode(errors="replace")) for w in whole]
        return True

    def has(self, text):
        return any(line == text for _, line in self.lines)

    def alive(self):
        # wait4 rather than Popen.poll: it also gives the processor time the copy used.
        if self.cpu is None:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.proc.returncode = os.waitstatus_to_exitcode(status)
                self.cpu = usage.ru_utime + usage.ru_stime
        return self.cpu is None

    def stop(self):
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
        deadline = time.monotonic() + END_WAIT
        while self.alive() and time.monotonic() < deadline:
            time.sleep(0.05)
        if self.alive():
            self.proc.kill()
            while self.alive():
                time.sleep(0.05)
        while self.take(time.monotonic()):
            pass


def run_phase(brindle, game, work, role, seconds, batch):
    """Returns the lines of the host and the client, the join time, and their processor seconds."""
    env = dict(os.environ, MPLAY_ADDR=f"127.0.0.1:{free_port()}", MPLAY_BATCH=str(batch))
    copies = [Copy(brindle, game, work, "host", env)]
    sel = selectors.DefaultSelector()
    sel.register(copies[0].proc.stdout, selectors.EVENT_READ, copies[0])
    joined_at = None
    deadline = time.monotonic() + START_WAIT
    try:
        while time.monotonic() < deadline:
            for key, _ in sel.select(timeout=0.1):
                if not key.data.take(time.monotonic()):
                    sel.unregister(key.fileobj)
            host, client = copies[0], copies[1] if len(copies) > 1 else None
            if client is None and host.has("created"):
                copies.append(Copy(brindle, game, work, role, env))
                sel.register(copies[1].proc.stdout, selectors.EVENT_READ, copies[1])
            if client and joined_at is None:
                if client.has("joined"):
                    joined_at = time.monotonic()
                    deadline = joined_at + seconds
                elif client.has("join failed") or not client.alive():
                    break
            if not host.alive():
                break
    finally:
        for c in copies:
            c.stop()
    if joined_at is None:
        sys.exit(f"{role}: the client did not join within {START_WAIT:.0f} s")
    return copies[0], copies[1], joined_at


def cpu_text(host, client):
    return f"processor time: host {host.cpu:.2f} s, client {client.cpu:.2f} s"


def ping(brindle, game, work, seconds):
    host, client, _ = run_phase(brindle, game, work, "ping", seconds, 1)
    # A sample is the mean of ten round trips in a row: a reader that got the processor late
    # sees several lines at once, which would make single round trips look instant.
    times = [t for t, line in client.lines if line.startswith("trip ")][10::10]
    trips = [(b - a) / 10 for a, b in zip(times, times[1:])]
    if len(trips) < 10:
        print(f"round trip on loopback: only {len(trips)} round trips in {seconds} s")
        return
    p90 = statistics.quantiles(trips, n=10)[8]
    print(f"round trip on loopback: median {statistics.median(trips) * 1e6:.0f} us, "
          f"p90 {p90 * 1e6:.0f} us ({len(trips) * 10} round trips, means of ten; {cpu_text(host, client)})")


def flood(brindle, game, work, seconds, batch):
    host, client, joined_at = run_phase(brindle, game, work, "flood", seconds, batch)
    counts = [(joined_at, 0.0)]
    counts += [(t, float(line.split()[1])) for t, line in host.lines if line.startswith("writes ")]
    end = joined_at + seconds
    counts = [c for c in counts if c[0] <= end]

    def received(at):  # the writes counted by the time at
        return max(n for t, n in counts if t <= at)

    start, half = joined_at + WARM_UP, joined_at + WARM_UP + (seconds - WARM_UP) / 2
    rate = lambda a, b: (received(b) - received(a)) / (b - a)
    times = [t for t, _ in counts] + [end]
    stall = max(b - a for a, b in zip(times, times[1:]))
    print(f"shared-data writes received: {rate(start, end):.0f} per second after the first "
          f"{WARM_UP:.0f} s (first half {rate(start, half):.0f}/s, second half {rate(half, end):.0f}/s; "
          f"longest wait for news {stall * 1000:.0f} ms; {received(end):.0f} writes in {seconds:.0f} s; "
          f"{cpu_text(host, client)})")


def main():
    brindle, game, work, ping_s, flood_s, batch = sys.argv[1:7]
    if float(ping_s) > 0:
        ping(brindle, game, work, float(ping_s))
    if float(flood_s) > 0:
        flood(brindle, game, work, float(flood_s), int(batch))


if __name__ == "__main__":
    main()
