#!/usr/bin/env python3
"""Whole-program speed of the headless table: simulated seconds per wall second.

Usage: bench/headless_table.py BINARY [COINS] [SECONDS]

Starts the real binary headless with a fixed 1/60 s frame, drops coins (default COINS = 300)
onto the demo table by taps spread over its back half, topping up what falls off until COINS
rest on it (untimed), then times SECONDS (default 30) of simulated play with the plate pushing. Coins pushed over the front edge are
collected, as in the game, so the count on the table is reported at both ends of the run.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import bqdriver  # noqa: E402


def on_table(g):
    t = g.state()["table"]
    return sum(t["onTable"].values())


def main():
    exe = sys.argv[1]
    coins = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
    frames = int(round(seconds * 60))
    with bqdriver.Game(exe, "--scene", "main", timeout=600) as g:
        g.ok("step", frames=2)
        # A grid of taps over the table; each tap runs one frame, a few more let the coin land
        # before the next one falls on the same spot.
        xs = [110 + 40 * i for i in range(9)]
        ys = [430 + 20 * j for j in range(8)]
        spots = [(x, y) for y in ys for x in xs]
        t0 = time.perf_counter()
        # Some coins go over the edge while the pile builds up: drop until COINS are on the
        # table after settling (or give up after three times as many).
        dropped = 0
        while dropped < 3 * coins:
            missing = coins - on_table(g)
            if missing <= 0:
                break
            for _ in range(missing):
                x, y = spots[dropped % len(spots)]
                g.ok("tap", x=x, y=y)
                g.ok("step", frames=2)
                dropped += 1
            g.ok("advance", seconds=4)
        setup = time.perf_counter() - t0
        start = on_table(g)
        t0 = time.perf_counter()
        g.ok("step", frames=frames)
        wall = time.perf_counter() - t0
        end = on_table(g)
    sim = frames / 60.0
    print("headless_table,coins_dropped,on_table_start,on_table_end,sim_s,wall_s,x_real_time")
    print("headless_table,%d,%d,%d,%.1f,%.2f,%.1f" % (dropped, start, end, sim, wall, sim / wall))
    print("(setup, untimed: %.1f s wall)" % setup)


if __name__ == "__main__":
    main()
