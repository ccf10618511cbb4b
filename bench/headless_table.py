#!/usr/bin/env python3
"""Whole-program speed of the headless table: simulated seconds per wall second.

Usage: bench/headless_table.py BINARY [COINS] [SECONDS] [GAME ARGUMENTS...]

Starts the real binary headless on the table with a fixed 1/60 s frame, passes the first-run
tutorial, puts gold coins onto the table until COINS (default 300) rest on it (untimed), then
times SECONDS (default 30) of simulated play: the plate pushing and a tap every 0.4 s. Coins
pushed over the front edge are collected, as in the game, so the count on the table is reported
at both ends.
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
    extra = sys.argv[4:]  # passed to the game, e.g. --physics-threads 1
    frames = int(round(seconds * 60))
    with bqdriver.Game(exe, "--scene", "main", *extra, timeout=600) as g:
        g.ok("step", frames=2)
        bqdriver.finish_tutorial(g)
        t0 = time.perf_counter()
        # Taps are limited by the coin supply, so the pile is put down as gold coins in layers
        # of 36 over the table in front of the plate, each layer given time to settle; what
        # falls off while it settles is topped up (at most three times COINS in all).
        dropped = 0
        while dropped < 3 * coins:
            missing = coins - on_table(g)
            if missing <= 0:
                break
            n = min(36, missing)
            g.ok("closeDialog")
            g.ok("tableSpawn", kind="GoldCoin", value=1, x=-2.4, y=0.6, z=0.9, count=n)
            dropped += n
            g.ok("advance", seconds=1.5)
        setup = time.perf_counter() - t0
        start = on_table(g)
        # Timed play: a tap every 0.4 s over the back of the table, as a steady player taps,
        # with the coin supply kept full so no tap is refused.
        # Pop-ups (a rating request, a win) hold the table while open: a player closes them, so
        # the bench does too before every tap, or it would time a paused table.
        g.ok("setBalances", coins=100000)
        taps_before = g.state()["table"]["taps"]
        taps = 0
        t0 = time.perf_counter()
        for f in range(0, frames, 24):
            g.ok("closeDialog")
            g.ok("tap", x=150 + (taps % 5) * 60, y=560 + (taps % 3) * 40)
            taps += 1
            g.ok("step", frames=min(24, frames - f))
        wall = time.perf_counter() - t0
        st = g.state()
        end = sum(st["table"]["onTable"].values())
        taken = st["table"]["taps"] - taps_before
    sim = frames / 60.0
    print("headless_table,coins_dropped,on_table_start,on_table_end,taps,taps_taken,sim_s,wall_s,"
          "x_real_time")
    print("headless_table,%d,%d,%d,%d,%d,%.1f,%.2f,%.1f"
          % (dropped, start, end, taps, taken, sim, wall, sim / wall))
    print("(setup, untimed: %.1f s wall)" % setup)


if __name__ == "__main__":
    main()
