#!/usr/bin/env python3
"""Frame cost of the real table (scene "main", its items and rules) with N items on it.

Usage: bench/real_table.py BINARY [--window] [--seconds S] [N ...]   (default N: 100 300 600 1000 2000)

Starts the real binary (headless, or windowed under Xvfb with --window), takes the first-run
tutorial out of the way, spawns N items over the table (nine in ten coins of both colours, the
rest bundles, cards, animal balls and chips), lets them settle (untimed), then steps S
simulated seconds (default 10) one frame at a time and times each frame from outside. The
round trip of an empty command is measured first and taken off every frame. One frame is the
whole frame of the game: physics, rules, table behaviours, the data store (and the drawing,
windowed). Prints machine-readable rows: items on the table at both ends, mean, p50, p99 and
max milliseconds per frame.
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import bqdriver  # noqa: E402

KINDS = [("GoldCoin", 10), ("GreenCoin", 10), ("GoldCoin", 100), ("GreenCoin", 20),
         ("GoldCoin", 50), ("GreenCoin", 5), ("GoldCoin", 20), ("GreenCoin", 50),
         ("GoldCoin", 5), ("BundleDollar", 0), ("GoldCoin", 10), ("GreenCoin", 10),
         ("GoldCoin", 100), ("GreenCoin", 20), ("GoldCoin", 50), ("GreenCoin", 5),
         ("GoldCoin", 20), ("GreenCoin", 50), ("AmazonCard", 0), ("AnimalA", 1),
         ("GoldCoin", 10), ("GreenCoin", 10), ("GoldCoin", 5), ("GreenCoin", 20),
         ("GoldCoin", 50), ("GreenCoin", 5), ("GoldCoin", 20), ("GreenCoin", 50),
         ("Chip", 4), ("AnimalB", 1)]



def on_table(g):
    return g.state()["table"]["items"]


def fill(g, n):
    """Spawns batches of 36 (a 6 x 6 layer) over the table until n items lie on it."""
    batch = 0
    for _ in range(200):
        missing = n - on_table(g)
        if missing <= 0:
            return
        count = min(missing, 36)
        kind, value = KINDS[batch % len(KINDS)]
        x = -2.4 + (batch % 2) * 0.45
        z = -0.6 - (batch % 3) * 0.3
        g.ok("tableSpawn", kind=kind, value=value, x=x, y=1.2, z=z, count=count)
        g.ok("advance", seconds=0.25)
        batch += 1
        if batch % 8 == 0:
            g.ok("advance", seconds=2)


def measure(g, seconds):
    trips = []
    for _ in range(100):
        t0 = time.perf_counter()
        g.ok("step", frames=0)
        trips.append(time.perf_counter() - t0)
    trip = statistics.median(trips)
    frames = []
    for _ in range(int(seconds * 60)):
        t0 = time.perf_counter()
        g.ok("step", frames=1)
        frames.append(max(time.perf_counter() - t0 - trip, 0.0) * 1000)
    frames.sort()
    return (statistics.mean(frames), frames[len(frames) // 2],
            frames[min(len(frames) - 1, int(len(frames) * 0.99))], frames[-1], trip * 1000)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--window", action="store_true")
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("counts", type=int, nargs="*", default=[100, 300, 600, 1000, 2000])
    a = ap.parse_intermixed_args()
    mode = "window" if a.window else "headless"
    print("real_table,mode,target,on_table_start,on_table_end,mean_ms,p50_ms,p99_ms,max_ms,"
          "trip_ms", flush=True)
    for n in a.counts:
        args = ("--scene", "main")
        g = (bqdriver.windowed_game(a.binary, *args, timeout=900) if a.window
             else bqdriver.Game(a.binary, *args, timeout=900))
        with g:
            g.ok("advance", seconds=0.5)
            bqdriver.finish_tutorial(g)
            fill(g, n)
            g.ok("advance", seconds=5)  # settle, untimed
            start = on_table(g)
            mean, p50, p99, worst, trip = measure(g, a.seconds)
            end = on_table(g)
        print("real_table,%s,%d,%d,%d,%.2f,%.2f,%.2f,%.2f,%.3f" % (
            mode, n, start, end, mean, p50, p99, worst, trip), flush=True)


if __name__ == "__main__":
    main()
