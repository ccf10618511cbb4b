"""The real-prize activity end to end: switched on by remote values a round starts, a spin and
a bubble add chips, a lucky package appears and pays, the screens report their analytics
events, a restart keeps the chips, and simulated days bring a new day and end the round."""
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402

FAILS = []


def check(cond, what, detail=""):
    print(("ok   " if cond else "FAIL ") + what + ("" if cond else "  " + str(detail)))
    if not cond:
        FAILS.append(what)


def chips(state):
    return sum(state["real"]["chips"].values())


def main():
    exe = bqdriver.binary()
    tmp = tempfile.mkdtemp(prefix="bq-real-")
    data = os.path.join(tmp, "data")
    os.makedirs(data)
    cfg = os.path.join(tmp, "sdk.json")
    log = os.path.join(tmp, "analytics.jsonl")
    with open(cfg, "w") as f:
        json.dump({"real_reward": {"lucky_gift_switch": 1, "lucky_gift_open": 1},
                   "audit_mode": {"audit_mode_switch": 0}}, f)
    try:
        with bqdriver.Game(exe, "--sdk-config", cfg, "--analytics-log", log, data=data) as g:
            g.ok("advance", seconds=2.5)
            s = g.state()
            check(s["real"]["isInActivity"] and s["real"]["roundCount"] == 1,
                  "the remote switch starts a round", s["real"])
            g.ok("realSpin")
            g.ok("step", frames=2)
            s = g.state()
            won = [slot for slot in s["real"]["spinList"] if slot["isClaimed"]]
            check(len(won) == 1 and chips(s) > 0, "a spin wins one slot and adds its chip", s["real"])
            before = chips(s)
            g.ok("realBubble", index=2)
            g.ok("step", frames=2)
            s = g.state()
            check(chips(s) > before, "a bubble adds a chip", s["real"]["chips"])
            bad = g.cmd("realBubble", index=9)
            check(bad["ok"] is False and "1 to 6" in bad["error"], "a bubble out of range is refused", bad)

            g.ok("realEnterMainScene")
            g.ok("advance", seconds=1.5)
            s = g.state()
            check(s["real"]["packageOnScreen"] and s["real"]["luckyPackageCd"] >= 178,
                  "a lucky package flies once the table shows", s["real"])
            g.ok("openDialog", dialog="LuckyPackageDialog")
            g.ok("advance", seconds=0.6)
            g.ok("click", dialog="LuckyPackageDialog", path="m_btnFreeClaim")
            g.ok("advance", seconds=1.0)
            s = g.state()
            check(s["real"]["luckyPackageRewardCount"] == 1 and "RealMainDialog" in s["ui"]["dialogs"],
                  "the free package pays and opens the main dialog", s["ui"])
            g.ok("click", dialog="RealMainDialog", path="containerList.content.prizeGroup.list.prize1.iconBtn")
            g.ok("advance", seconds=0.6)
            check("RealPrizeInfoDialog" in g.state()["ui"]["dialogs"], "a prize opens its pictures")
            g.ok("click", dialog="RealPrizeInfoDialog", path="m_btnClose")
            g.ok("click", dialog="RealMainDialog", path="topBg.m_btnRule")
            g.ok("advance", seconds=0.6)
            g.ok("click", dialog="RealRuleDialog", path="m_btnClose")
            g.ok("click", dialog="RealMainDialog", path="topBg.m_btnBack")
            g.ok("advance", seconds=0.5)
            g.ok("openDialog", dialog="RealForeshowDialog")
            g.ok("advance", seconds=0.6)
            g.ok("click", dialog="RealForeshowDialog", path="m_btnClose")
            r = g.ok("realRefresh")
            check(r["refreshed"] is True, "the spin board refreshes once", r)
            check(g.ok("realRefresh")["refreshed"] is False, "then the refresh is locked")
            kept = g.state()["real"]["chips"]
        with bqdriver.Game(exe, "--sdk-config", cfg, "--analytics-log", log, data=data) as g:
            g.ok("advance", seconds=1.5)
            s = g.state()
            check(s["real"]["chips"] == kept and s["real"]["roundCount"] == 1,
                  "a restart keeps the round and its chips", (kept, s["real"]["chips"]))
            g.ok("sdk", addNtpSeconds=1000 * 86400)
            g.ok("advance", seconds=2.5)
            s = g.state()
            check(s["real"]["roundCount"] == 2 and s["real"]["chips"] == {},
                  "simulated days end the round and the next starts empty", s["real"])
            check(s["real"]["isSpinNewDay"] is True,
                  "the clock's new day reaches the spin board", s["real"])
        with open(log) as f:
            names = [json.loads(line)["name"] for line in f if line.strip()]
        for event in ("gift_s", "gift_lock_s", "gift_c", "rule_s", "package_show", "package_s",
                      "refresh_c"):
            check(event in names, "analytics event " + event, sorted(set(names)))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if FAILS:
        print("%d checks failed" % len(FAILS))
        sys.exit(1)


if __name__ == "__main__":
    main()
