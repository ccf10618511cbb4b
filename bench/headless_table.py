#!/usr/bin/env python3
"""Whole-program speed of the headless table: simulated seconds per wall second.

Usage: bench/headless_table.py BINARY [COINS] [SECONDS] [--seed N] [--warmup S] [--nudge]
                               [GAME ARGUMENTS...]

Starts the real binary headless on the table with a fixed 1/60 s frame, passes the first-run
tutorial, puts gold coins onto the table until COINS (default 300) rest on it (untimed), then
times SECONDS (default 30) of simulated play: the plate pushing and a tap every 0.4 s. Coins
pushed over the front edge are collected, as in the game, so the count on the table is reported
at both ends. --seed N (default 7) is the game's seed; the other arguments go to the game, e.g.
--coin-contacts general for the old contact path or --physics-threads 1. --warmup S plays S
seconds the same way before the timed play (untimed): the pile laid down in a grid starts as
straight columns, and the first minute of play says as much about that as about the physics.
--nudge moves every awake coin by 10 micrometres along x when the timed play starts: the game's
first table (COINS 0) starts the same way for every seed, so unnudged runs share one pile's
path for a while, and any change of the physics puts them on another; compare settings over
nudged runs.

A second row describes the play, for comparing physics settings on the game's table: items that
left per simulated minute over the front (paid), over the sides (lost), into the slot and thrown
clear of every volume (lost), coins and other items apart; gold and cash paid; the pile's mean
and top height (coins on the table, sampled every tap); the physics step's mean and worst ms, our and Bullet's general contact calls
per step, awake and frozen bodies (sampled), thaws per second and bodies unjammed.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import bqdriver  # noqa: E402

COINS = ("GoldCoin", "GreenCoin")
AREAS = (("front", "ItemRewardArea"), ("sides", "ItemDestroyArea"), ("slot", "SlotArea"),
         ("fell", "Fell"))


def on_table(g):
    t = g.state()["table"]
    return sum(t["onTable"].values())


def left(table):
    """(coins, other items) that left by each area so far."""
    out = {}
    for name, tag in AREAS:
        counts = table.get("left", {}).get(tag, {})
        coins = sum(n for k, n in counts.items() if k in COINS)
        out[name] = (coins, sum(counts.values()) - coins)
    return out


def pile(table):
    """Mean and top height of the coins lying on the table (not in a tower, not falling)."""
    ys = [i["pos"][1] for i in table["itemList"]
          if i["kind"] in COINS and not i["inTower"] and -0.5 < i["pos"][1] < 3.0]
    if not ys:
        return 0.0, 0.0
    ys.sort()
    return sum(ys) / len(ys), ys[int(0.98 * (len(ys) - 1))]


def tap(g, k):
    """The k-th tap of the steady player: over the back of the table, along five by three spots."""
    g.ok("tap", x=150 + (k % 5) * 60, y=560 + (k % 3) * 40)


def main():
    args = sys.argv[1:]
    seed = 7
    if "--seed" in args:
        i = args.index("--seed")
        seed = int(args[i + 1])
        del args[i:i + 2]
    warmup = 0.0
    if "--warmup" in args:
        i = args.index("--warmup")
        warmup = float(args[i + 1])
        del args[i:i + 2]
    nudge = "--nudge" in args
    if nudge:
        args.remove("--nudge")
    exe = args[0]
    coins = int(args[1]) if len(args) > 1 else 300
    seconds = float(args[2]) if len(args) > 2 else 30.0
    extra = args[3:]  # passed to the game, e.g. --physics-threads 1
    frames = int(round(seconds * 60))
    with bqdriver.Game(exe, "--scene", "main", *extra, timeout=600, seed=seed) as g:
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
        # Laid in a grid, the pile starts as straight columns; a player's table never does.
        g.ok("setBalances", coins=100000)
        for w in range(int(round(warmup / 0.4))):
            g.ok("closeDialog")
            tap(g, w)
            g.ok("step", frames=24)
        if nudge:
            g.ok("physicsNudge", x=1e-5)
        setup = time.perf_counter() - t0
        g.ok("closeDialog")
        s0 = g.state()
        start = sum(s0["table"]["onTable"].values())
        left0 = left(s0["table"])
        paid0 = (s0["table"]["creditedGold"], s0["table"]["creditedCash"])
        phys0 = s0.get("physics") or {}
        # Timed play: a tap every 0.4 s over the back of the table, as a steady player taps,
        # with the coin supply kept full so no tap is refused.
        # Pop-ups (a rating request, a win) hold the table while open: a player closes them, so
        # the bench does too before every tap, or it would time a paused table.
        g.ok("setBalances", coins=100000)
        taps_before = s0["table"]["taps"]
        taps = 0
        dialogs = {}
        heights, awake, frozen = [], [], []
        sampling = 0.0  # wall time of the samples, not part of the timed play
        wall = 0.0
        for f in range(0, frames, 24):
            t0 = time.perf_counter()
            for name in g.ok("closeDialog").get("closed", []):
                dialogs[name] = dialogs.get(name, 0) + 1
            tap(g, taps)
            taps += 1
            g.ok("step", frames=min(24, frames - f))
            wall += time.perf_counter() - t0
            t0 = time.perf_counter()
            st = g.state()
            heights.append(pile(st["table"]))
            if st.get("physics"):
                awake.append(st["physics"]["awake"])
                frozen.append(st["physics"]["frozen"])
            sampling += time.perf_counter() - t0
        for name in g.ok("closeDialog").get("closed", []):
            dialogs[name] = dialogs.get(name, 0) + 1
        st = g.state()
        end = sum(st["table"]["onTable"].values())
        taken = st["table"]["taps"] - taps_before
    sim = frames / 60.0
    print("headless_table,coins_dropped,on_table_start,on_table_end,taps,taps_taken,sim_s,wall_s,"
          "x_real_time")
    print("headless_table,%d,%d,%d,%d,%d,%.1f,%.2f,%.1f"
          % (dropped, start, end, taps, taken, sim, wall, sim / wall))
    per_min = 60.0 / sim
    l1 = left(st["table"])
    gone = {k: tuple((l1[k][i] - left0[k][i]) * per_min for i in (0, 1)) for k in l1}
    phys = st.get("physics") or {}
    steps = phys.get("steps", 0) - phys0.get("steps", 0)
    step_ms = (phys.get("stepMs", 0) - phys0.get("stepMs", 0)) / steps if steps else 0.0
    general = (phys.get("generalPairs", 0) - phys0.get("generalPairs", 0)) / steps if steps else 0
    ours = (phys.get("ourPairs", 0) - phys0.get("ourPairs", 0)) / steps if steps else 0
    mean = lambda v: sum(v) / len(v) if v else 0.0  # noqa: E731
    print("play,anytilt,front_coins_min,front_items_min,side_coins_min,side_items_min,"
          "slot_coins_min,slot_items_min,fell_min,gold_paid,cash_paid,mean_height,top_height,step_ms,"
          "worst_step_ms,our_calls,general_calls,awake,frozen,thaws_per_s,unjammed,dialogs")
    thaws = (phys.get("thaws", 0) - phys0.get("thaws", 0)) / sim
    unjammed = phys.get("unjammed", 0) - phys0.get("unjammed", 0)
    print("play,%s,%.0f,%.1f,%.0f,%.1f,%.0f,%.1f,%.1f,%d,%d,%.3f,%.3f,%.3f,%.2f,%.0f,%.0f,%.0f,%.0f,%.1f,%d,"
          "%s"
          % (phys.get("coinContactsAnyTilt", "?"), gone["front"][0], gone["front"][1],
             gone["sides"][0], gone["sides"][1], gone["slot"][0], gone["slot"][1],
             sum(gone["fell"]), st["table"]["creditedGold"] - paid0[0], st["table"]["creditedCash"] - paid0[1],
             mean([h[0] for h in heights]), mean([h[1] for h in heights]), step_ms,
             phys.get("worstStepMs", 0), ours, general, mean(awake), mean(frozen), thaws, unjammed,
             " ".join("%s:%d" % kv for kv in sorted(dialogs.items())) or "-"))
    print("(setup, untimed: %.1f s wall; samples, untimed: %.1f s)" % (setup, sampling))


if __name__ == "__main__":
    main()
