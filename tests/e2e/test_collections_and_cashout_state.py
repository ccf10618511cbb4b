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
        check(g.quit() == 0, "second run quits cleanly")

    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
