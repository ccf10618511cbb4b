"""A kill at any moment of play leaves a save whose balances agree with its cash-out orders and
purchase counts: every money move reaches the disk whole or not at all."""
import base64
import json
import os
import random
import shutil
import sqlite3
import tempfile

import bqdriver

CASH0 = 1_000_000_000
GOLD0 = 100_000_000
COINS0 = 1000  # above the regenerating maximum: no coins appear by themselves
BUY_CASH, BUY_GOLD, COINS_PER_MOVE = 20000, 50000, 50
ROUNDS = 12
# Limits high enough that purchases keep succeeding through every round.
SDK = {"freeAdDaily": 100000, "freeBuyDaily": 100000, "freeBuyCoinDaily": 100000}

MOVES = [
    {"cmd": "redeem", "id": 2, "mail": "player@example.com"},
    {"cmd": "redeem", "id": 1, "mail": "player@example.com"},
    {"cmd": "buyFeature", "point": "VIDEO_OBTAIN_COIN"},
    {"cmd": "buyFeature", "point": "VIDEO_WALL"},
    {"cmd": "watchAd", "point": "VIDEO_OBTAIN_COIN"},
    {"cmd": "useFree", "point": "VIDEO_OBTAIN_COIN"},
]


def seed_save(data):
    """A save holding large balances, as a long-time player's would."""
    record = {"cash": CASH0, "gold": GOLD0, "coinCount": COINS0, "firstPlayCoin": 1}
    db = sqlite3.connect(os.path.join(data, "prefs.sqlite"))
    db.execute("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, is_int INTEGER NOT NULL, "
               "value)")
    db.execute("INSERT INTO prefs VALUES (?, 0, ?)",
               ("Kelpwick_GameData", base64.b64encode(json.dumps(record).encode()).decode()))
    db.commit()
    db.close()


def inconsistencies(state):
    reward, game, ad = state["reward"], state["game"], state["ad"]
    orders = state["redeem"]["cashOutRecords"]
    plays, free = ad["playCounts"], ad["useFreeCounts"]
    cash_out = sum(o["rewardVal"] for o in orders if o["redeemId"] == 2)
    gold_out = sum(o["rewardVal"] for o in orders if o["redeemId"] == 1)
    coin_buys = plays.get("AdBuy_VIDEO_OBTAIN_COIN", 0)
    gold_buys = plays.get("AdBuy_VIDEO_WALL", 0) + plays.get("AdBuy_VIDEO_SHAKE", 0)
    coin_grants = (coin_buys + plays.get("AdPlay_VIDEO_OBTAIN_COIN", 0) +
                   free.get("AdUseFree_VIDEO_OBTAIN_COIN", 0))
    found = []
    if reward["cash"] + cash_out + BUY_CASH * coin_buys != CASH0:
        found.append("cash %d, %d paid out, %d coin purchases"
                     % (reward["cash"], cash_out, coin_buys))
    if reward["gold"] + gold_out + BUY_GOLD * gold_buys != GOLD0:
        found.append("gold %d, %d paid out, %d wall purchases"
                     % (reward["gold"], gold_out, gold_buys))
    if game["coinCount"] != COINS0 + COINS_PER_MOVE * coin_grants:
        found.append("coins %d after %d coin grants" % (game["coinCount"], coin_grants))
    return found, len(orders) + coin_grants + gold_buys


def test_random_kills_leave_consistent_saves(exe):
    rng = random.Random(16)
    data = tempfile.mkdtemp(prefix="bq-kill-")
    try:
        seed_save(data)
        with open(os.path.join(data, "sdk.json"), "w") as f:
            json.dump(SDK, f)
        extra = ("--sdk-config", os.path.join(data, "sdk.json"))
        bad, moves = [], 0
        for rnd in range(ROUNDS):
            g = bqdriver.Game(exe, *extra, data=data)
            found, moves = inconsistencies(g.state())
            if found:
                bad.append("round %d: %s" % (rnd, "; ".join(found)))
            # A burst of moves with frames between them; the kill lands after a random answer,
            # often between a move and the frames that used to write its records.
            burst = []
            for _ in range(8):
                burst.append(rng.choice(MOVES))
                burst.append({"cmd": "step", "frames": rng.randint(1, 90)})
            g.send_many(burst)
            for _ in range(rng.randint(1, len(burst))):
                if g.answer() is None:
                    raise AssertionError("the game exited: %s" % "".join(g.stderr[-10:]))
            g.kill()
        g = bqdriver.Game(exe, *extra, data=data)
        found, moves = inconsistencies(g.state())
        g.close()
        if found:
            bad.append("last start: %s" % "; ".join(found))
        assert moves > ROUNDS, "too few money moves happened to test anything (%d)" % moves
        assert not bad, "inconsistent saves after kills:\n" + "\n".join(bad)
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_random_kills_leave_consistent_saves])
