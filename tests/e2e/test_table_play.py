"""The real table end to end, headless: taps pay exactly what the balances gain, a slot win
builds its tower, and the table survives a quit and a kill."""
import json
import os
import shutil
import tempfile

import bqdriver


def items(state):
    return state["table"]["itemList"]


def gold_left(table):
    """Gold coins gone from the table (over the front, the sides or into the slot) so far."""
    return sum(by_kind.get("GoldCoin", 0) for by_kind in table["left"].values())


def settle_taps(g, n, x0=150, dx=60):
    # A rating request, a reward or an item gone over the edge may pop up and hold the table:
    # closed before every tap, as a player would.
    for i in range(n):
        bqdriver.close_popups(g)
        g.ok("tap", x=x0 + (i % 5) * dx, y=560 + (i % 3) * 40)
        g.ok("advance", seconds=0.25)


def settle_credits(g, seconds=20):
    """Plays on until no won coin is still flying to the balance (coins the plate pushes over
    the edge meanwhile fly too), at most `seconds`; answers the last state."""
    for _ in range(int(seconds * 2)):
        s = g.state()
        if s["table"]["pendingCredits"] == 0:
            return s
        bqdriver.play(g, 0.5, every=6)
    return g.state()


def test_taps_pay_exactly_what_the_balances_gain(exe):
    log = tempfile.mktemp(prefix="bq-analytics-", suffix=".jsonl")
    try:
        with bqdriver.Game(exe, "--scene", "main", "--analytics-log", log) as g:
            g.ok("advance", seconds=0.5)
            bqdriver.finish_tutorial(g)
            s0 = g.state()
            gold0, cash0 = s0["reward"]["gold"], s0["reward"]["cash"]
            float0 = s0["reward"]["floatGold"]
            settle_taps(g, 200)
            bqdriver.play(g, 5, every=6)
            s = settle_credits(g)
            t = s["table"]
            assert t["taps"] > 50, t["taps"]
            assert t["pendingCredits"] == 0, t
            paid_gold = s["reward"]["gold"] - gold0
            paid_cash = s["reward"]["cash"] - cash0
            assert paid_gold + paid_cash > 0, "nothing was paid"
            assert paid_cash == t["creditedCash"], (paid_cash, t["creditedCash"])
            tenths = round((s["reward"]["floatGold"] - float0) * 10)
            assert paid_gold * 10 + tenths == t["creditedGold"] * 10 + t["creditedGoldTenths"], (
                paid_gold, tenths, t)
            # What remains on the table is what the sums say.
            gold_on_table = sum(i["value"] for i in items(s) if i["kind"] == "GoldCoin")
            assert gold_on_table == s["reward"]["goldValueOnTable"]
        with open(log) as f:
            names = [json.loads(line).get("name") for line in f if line.strip()]
        assert "s_index" in names, names[:20]
    finally:
        if os.path.exists(log):
            os.remove(log)


def test_a_slot_win_builds_its_tower_and_the_coins_land(exe):
    with bqdriver.Game(exe, "--scene", "main") as g:
        g.ok("advance", seconds=0.5)
        bqdriver.finish_tutorial(g)
        t0 = g.state()["table"]
        before = t0["onTable"]["GoldCoin"] + gold_left(t0)
        # Reward id 7 is the gold tower.
        spin = g.ok("slotSpin", id=7)
        assert spin["started"] and spin["result"]["rewardType"] == 10, spin
        for _ in range(40):
            bqdriver.play(g, 0.5)
            if not g.state()["slot"]["isSpinning"]:
                break
        else:
            g.ok("slotFinish")
        built = False
        for _ in range(40):
            bqdriver.play(g, 0.5)
            t = g.state()["table"]
            if t["buildingTower"]:
                built = True
            elif built:
                break
        assert built, "no tower was built"
        bqdriver.play(g, 3)
        s = g.state()
        t = s["table"]
        # Counted with the coins the plate pushed off meanwhile.
        assert t["onTable"]["GoldCoin"] + gold_left(t) >= before + 40, (before, t["onTable"],
                                                                        t["left"])
        assert t["inTower"] == 0 and t["towerQueue"] == 0
        # Every coin over the table came down onto it (none left hanging or under it); coins
        # past its edges are falling off.
        ys = [i["pos"][1] for i in items(s) if i["kind"] == "GoldCoin"
              and abs(i["pos"][0]) < 3.0 and -5.1 < i["pos"][2] < 4.9]
        assert all(-0.2 < y < 1.5 for y in ys), sorted(ys)[:3] + sorted(ys)[-3:]
        assert t["plate"]["running"] == 1, t["plate"]


def test_coin_contacts_switch_and_what_left_the_table(exe):
    """--coin-contacts picks the path for every coin (anytilt: Bullet's general test never runs
    for one), and every item that leaves the table passes one of its volumes: over the front
    (paid), over the sides or into the slot."""
    for mode, anytilt in (("general", False), ("anytilt", True)):
        with bqdriver.Game(exe, "--scene", "main", "--coin-contacts", mode) as g:
            g.ok("step", frames=1)
            items0 = g.state()["table"]["items"]
            g.ok("advance", seconds=0.5)
            bqdriver.finish_tutorial(g)
            settle_taps(g, 20)
            bqdriver.play(g, 3, every=6)
            t = g.state()["table"]
            p = g.state()["physics"]
            assert p["coinContactsAnyTilt"] is anytilt, p
            assert p["pushOutOfFixedBodies"] is True, p
            assert p["steps"] > 200 and p["ourPairs"] > 0, p
            assert (p["generalPairs"] == 0) is anytilt, (mode, p)
            left = t["left"]
            assert set(left) <= {"ItemRewardArea", "ItemDestroyArea", "SlotArea", "Fell"}, left
            # Thrown clear of every volume (off a high pile over a side's rim, with either
            # path): a few a minute at most.
            assert sum(left.get("Fell", {}).values()) <= 2, left
            gone = sum(sum(by_kind.values()) for by_kind in left.values())
            assert gone > 0, left
            # Each tap drops one coin, and every item that goes is counted: with anytilt the
            # plate's first push throws coins of the first-run table over the front at 4-5
            # units/s, which once flew past the front volume and vanished unpaid.
            assert items0 + t["taps"] == t["items"] + gone, (mode, items0, t["taps"], t["items"],
                                                             left)
            if not anytilt:
                # The benches' nudge: a few micrometres, nothing that could throw a coin.
                assert "0.01" in g.cmd("physicsNudge", x=0.5)["error"]
                assert "number" in g.cmd("physicsNudge", z="far")["error"]
                g.ok("physicsNudge", x=1e-5)


def snapshot(s):
    return sorted((i["kind"], i["value"], tuple(round(c, 3) for c in i["pos"])) for i in items(s))


def test_quitting_and_starting_again_restores_the_table(exe):
    data = tempfile.mkdtemp(prefix="bq-e2e-table-")
    try:
        with bqdriver.Game(exe, "--scene", "main", data=data) as g:
            g.ok("advance", seconds=0.5)
            bqdriver.finish_tutorial(g)
            settle_taps(g, 12)
            g.ok("tableSpawn", kind="Chip", value=3, x=1.0, y=1.0, z=-3.5)
            g.ok("tableSpawn", kind="AnimalA", value=2, x=-1.5, y=1.0, z=-3.0)
            g.ok("wallRaise")
            g.ok("advance", seconds=4)
            # A dialog pauses the table; the coins already flying to the balance land.
            g.ok("openDialog", dialog="SettingDialog")
            g.ok("advance", seconds=3)
            s = g.state()
            assert s["table"]["pendingCredits"] == 0, s["table"]
            before = snapshot(s)
            balances = (s["reward"]["gold"], s["reward"]["cash"], s["game"]["coinCount"])
            walls = [w["pos"] for w in s["table"]["walls"]]
        with bqdriver.Game(exe, "--scene", "main", data=data) as g:
            g.ok("step", frames=2)
            s = g.state()
            after = snapshot(s)
            assert len(after) == len(before), (len(before), len(after))
            for (k0, v0, p0), (k1, v1, p1) in zip(before, after):
                assert (k0, v0) == (k1, v1)
                assert max(abs(a - b) for a, b in zip(p0, p1)) < 0.05, (p0, p1)
            assert (s["reward"]["gold"], s["reward"]["cash"]) == balances[:2]
            assert s["game"]["coinCount"] >= balances[2]
            for w0, w in zip(walls, [w["pos"] for w in s["table"]["walls"]]):
                assert abs(w0[1] - w[1]) < 0.05, (w0, w)
    finally:
        shutil.rmtree(data, ignore_errors=True)


def test_a_killed_game_loses_at_most_the_last_second(exe):
    data = tempfile.mkdtemp(prefix="bq-e2e-kill-")
    try:
        with bqdriver.Game(exe, "--scene", "main", data=data) as g:
            g.ok("advance", seconds=0.5)
            bqdriver.finish_tutorial(g)
            settle_taps(g, 16)
            g.ok("advance", seconds=3)
            # The table over the last 1.1 s before the kill: the save is one of these moments.
            # Items come and go (coins fall, won coins drip), so the count is sampled.
            samples = []
            for _ in range(12):
                samples.append(g.state())
                g.ok("advance", seconds=0.1)
            samples.append(g.state())
            early, late = samples[0], samples[-1]
            g.kill()
        with bqdriver.Game(exe, "--scene", "main", data=data) as g:
            g.ok("step", frames=2)
            s = g.state()
            n = len(items(s))
            counts = [len(items(x)) for x in samples]
            # Between two samples a tenth of a second apart a coin or two may still change.
            assert min(counts) - 2 <= n <= max(counts) + 2, (counts, n)
            for key in ("gold", "cash"):
                assert early["reward"][key] <= s["reward"][key] <= late["reward"][key], key
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_taps_pay_exactly_what_the_balances_gain,
                  test_coin_contacts_switch_and_what_left_the_table,
                  test_a_slot_win_builds_its_tower_and_the_coins_land,
                  test_quitting_and_starting_again_restores_the_table,
                  test_a_killed_game_loses_at_most_the_last_second])
