"""The automation state shows collections, ad counts, redeem goals and the network switch, and
what a run saves (the excluded collection ids) is what the next run reads."""
import json
import subprocess
import sys
import tempfile

BIN = sys.argv[1]


class Game:
    def __init__(self, data, *extra):
        self.p = subprocess.Popen(
            [BIN, "--headless", "--automation", "--fixed-dt", "0.016", "--seed", "7",
             "--data-dir", data, *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def send(self, cmd):
        self.p.stdin.write(json.dumps(cmd) + "\n")
        self.p.stdin.flush()
        line = self.p.stdout.readline()
        if not line:
            raise RuntimeError("no answer to %s: %s" % (cmd, self.p.stderr.read()))
        return json.loads(line)

    def state(self):
        a = self.send({"cmd": "state"})
        if not a.get("ok"):
            raise RuntimeError("state failed: %s" % a)
        return a["state"]

    def quit(self):
        self.send({"cmd": "quit"})
        self.p.wait(timeout=30)
        return self.p.returncode


def find(state, key):
    """The presenter values may sit at the top of the state or under the player root's entry."""
    if key in state:
        return state[key]
    for v in state.values():
        if isinstance(v, dict) and key in v:
            return v[key]
    raise KeyError(key)


def main():
    failures = []

    def check(cond, what):
        if not cond:
            failures.append(what)
            print("FAIL:", what)

    with tempfile.TemporaryDirectory() as data:
        g = Game(data)
        g.send({"cmd": "step", "frames": 3})
        s = g.state()
        mystery = find(s, "mysteryItem")
        ad = find(s, "ad")
        redeem = find(s, "redeem")
        world = find(s, "world")
        check(mystery["invalidAnimalId"] >= 1, "an excluded animal id is chosen at the first start")
        check(mystery["invalidChipId"] >= 1, "an excluded chip id is chosen at the first start")
        check(mystery["waitForRewardList"] == [], "nothing waits on a new save")
        check(ad["totalAdPlayCount"] == 0 and ad["shake"]["freeCount"] == 1,
              "a new save has one free shake and no plays")
        check(isinstance(redeem["goals"], list) and redeem["cashOutRecords"] == [],
              "redeem goals listed, no history")
        check(redeem["networkReachable"] is True, "the desktop is online by default")
        check(world["savedEntityCount"] == 0, "an empty table")

        # A rewarded coin video through the SDK front: 50 coins, one play, saved at once.
        coins = find(s, "game")["coinCount"]
        watched = g.send({"cmd": "watchAd", "point": "VIDEO_OBTAIN_COIN"})
        check(watched.get("rewarded") is True, "the desktop video rewards at once: %s" % watched)
        s = g.state()
        check(find(s, "game")["coinCount"] == coins + 50, "50 coins from the video")
        ad = find(s, "ad")
        check(ad["totalAdPlayCount"] == 1 and ad["dailyCounts"].get("AdPlay_VIDEO_OBTAIN_COIN") == 1,
              "one coin video counted: %s" % ad)
        check(g.send({"cmd": "useFree", "point": "VIDEO_SHAKE"}).get("result") == "Ok",
              "the free shake")
        check(g.send({"cmd": "useFree", "point": "VIDEO_SHAKE"}).get("result") == "Error",
              "only one free shake")
        check(g.send({"cmd": "buyFeature", "point": "VIDEO_WALL"}).get("result") == "NotEnoughGold",
              "no gold, no purchase")
        check(g.send({"cmd": "watchAd", "point": "nope"}).get("ok") is False, "unknown placement")

        # A mystery item reaches the reward area just before the game closes.
        g.send({"cmd": "mysteryReward", "type": 2, "flagIndex": 3})
        check(len(find(g.state(), "mysteryItem")["waitForRewardList"]) == 1, "one item waits")
        check(g.send({"cmd": "redeem", "id": 2, "mail": "p@example.com"}).get("result") == "Error",
              "a cash-out without the balance is refused")

        off = g.send({"cmd": "sdk", "network": False})
        check(off.get("ok") is True and off.get("network") is False, "sdk network switch answers")
        check(find(g.state(), "redeem")["networkReachable"] is False, "network switched off")
        first_ids = (mystery["invalidAnimalId"], mystery["invalidChipId"])
        check(g.quit() == 0, "first run quits cleanly")

        g = Game(data, "--offline")
        g.send({"cmd": "step", "frames": 2})
        s = g.state()
        mystery = find(s, "mysteryItem")
        check((mystery["invalidAnimalId"], mystery["invalidChipId"]) == first_ids,
              "the excluded ids are kept across runs")
        check(find(s, "redeem")["networkReachable"] is False, "--offline starts without network")
        check(find(s, "game")["coinCount"] == coins + 50, "the video's coins were saved")
        check(find(s, "ad")["useFreeCounts"].get("AdUseFree_VIDEO_SHAKE") == 1, "free use saved")
        waiting = mystery["waitForRewardList"]
        check(len(waiting) == 1 and waiting[0]["itemType"] == 2 and waiting[0]["flagIndex"] == 3,
              "the waiting item survived the restart: %s" % waiting)
        took = g.send({"cmd": "collectMystery"})
        check(took.get("itemType") == 2 and took.get("waiting") == 0, "collected: %s" % took)
        counts = find(g.state(), "mysteryItem")["animalCountList"]
        check(counts is not None and len(counts) >= 3 and counts[2] == 1, "animal 3 collected")
        check(g.send({"cmd": "redeem", "id": 2, "mail": "p@example.com"}).get("result")
              == "NetworkError", "no cash-out without network")
        check(g.quit() == 0, "second run quits cleanly")

    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
