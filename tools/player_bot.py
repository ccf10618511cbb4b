#!/usr/bin/env python3
"""A player bot on the real table: drives the game binary headless through --automation, taps
at a human cadence over the pile, takes the offers the game makes the way tools/economy_sim's
player does (coin videos up to the daily limit, spin-again and crazy-double half the time, the
free buttons always), waits for coins to regenerate, and prints economy_sim's report line.

    tools/player_bot.py build/release/brimquay --profile 150 --minutes 60 --seed 1

Real physics, real rules: what falls off the table is what the pusher really pushes."""
import argparse
import os
import random
import sys
import tempfile
import shutil
import json

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import bqdriver  # noqa: E402

TAP_SECONDS = 0.4  # economy_sim's tap interval
AD_SECONDS = 30.0  # a rewarded video, as economy_sim counts it
DIALOG_SECONDS = 3.0  # reading a dialog before answering it
COIN_ADS_PER_DAY = 10
TAKE_CHANCE = 0.5
# Goals of the redeem screen (docs/tuning.md): cash in 1/10,000 dollar, gold.
GOALS = {150: (1_500_000, 1_000_000), 300: (3_000_000, 1_500_000), 1000: (10_000_000, 1_500_000)}


class Bot:
    def __init__(self, game, profile, seed):
        self.g = game
        self.profile = profile
        self.rng = random.Random(seed)
        self.t = 0.0
        self.coin_ads = 0
        self.crazy_modes = 0
        self.spins = 0
        self.wins = 0
        self.was_crazy = False
        self.was_spinning = False
        self.gold_goal_min = -1.0
        self.cash_goal_min = -1.0
        self.columns = [150, 210, 270, 330, 390]

    def advance(self, seconds):
        self.g.ok("advance", seconds=seconds)
        self.t += seconds

    def click_first(self, dialog, names):
        self.last_errors = getattr(self, "last_errors", [])
        for n in names:
            a = self.g.cmd("click", path="%s.%s" % (dialog, n))
            if a.get("ok"):
                return n
            self.last_errors.append(a.get("error"))
        return None

    def answer(self, dialog, state):
        """One open dialog: answer it as economy_sim's player would."""
        if dialog == "GuideDialog":
            self.g.ok("tap", x=270, y=480)
            self.advance(0.7)
            return
        self.advance(DIALOG_SECONDS)
        self.last_errors = []
        state = self.g.state()
        if dialog not in state["ui"]["dialogs"]:
            return  # it went away by itself (the tutorial shows and closes some)
        if dialog == "ObtainCoinDialog":
            if self.click_first(dialog, ["freeBtn"]):
                return
            if self.coin_ads < COIN_ADS_PER_DAY and self.click_first(dialog, ["m_btnYes"]):
                self.coin_ads += 1
                self.advance(AD_SECONDS)
                return
        elif dialog in ("SlotAgainDialog", "CrazyRewardDialog"):
            if self.click_first(dialog, ["freeBtn"]):
                return
            if self.rng.random() < TAKE_CHANCE and self.click_first(dialog, ["m_btnYes"]):
                self.advance(AD_SECONDS)
                return
        elif dialog == "MysteryItemDialog":
            if self.click_first(dialog, ["getBtn"]):
                return
        if not self.click_first(dialog, ["frame.closeButton", "closeButton", "m_btnClose", "m_btnNo"]):
            # A dialog without a way out would stop the bot: say so and leave.
            raise RuntimeError("cannot close %s: %s; %s" % (dialog, self.last_errors,
                                                              state.get("offers")))

    def pile_column(self, state):
        """The tap column over the most coins near the drop line (pushes the pile on)."""
        items = state["table"].get("itemList", [])
        if not items:
            return self.rng.choice(self.columns)
        xs = sorted(i["pos"][0] for i in items if "pos" in i)
        if not xs:
            return self.rng.choice(self.columns)
        mid = xs[len(xs) // 2]
        # The camera looks along the table: screen x grows with world x or against it; the
        # columns span the table either way, so aim at the median's side with some spread.
        span = max(abs(xs[0]), abs(xs[-1]), 1e-3)
        k = mid / span
        x = 270 + k * 100 * self.side + self.rng.uniform(-50, 50)
        return int(min(max(x, 140), 400))

    def note(self, state):
        crazy = state["crazyMode"]["isInCrazyMode"]
        if crazy and not self.was_crazy:
            self.crazy_modes += 1
        self.was_crazy = crazy
        slot = state["slot"]
        spinning = slot["isSpinning"]
        if spinning and not self.was_spinning:
            self.spins += 1
            self.wins += 1 if slot["bonusResult"]["isWin"] else 0
        self.was_spinning = spinning
        cash_goal, gold_goal = GOALS.get(self.profile, (0, 0))
        r = state["reward"]
        if self.cash_goal_min < 0 and r["cash"] >= cash_goal > 0:
            self.cash_goal_min = self.t / 60
        if self.gold_goal_min < 0 and r["gold"] >= gold_goal > 0:
            self.gold_goal_min = self.t / 60

    def run(self, minutes, rows):
        self.side = 1
        end = minutes * 60.0
        next_row = 0.0
        while self.t < end:
            s = self.g.state()
            self.note(s)
            if rows and self.t >= next_row:
                self.row(s)
                next_row += 600
            dialogs = s["ui"]["dialogs"]
            if dialogs:
                self.answer(dialogs[-1], s)
                continue
            if s["game"]["coinCount"] <= 0:
                if s["ad"]["obtainCoin"]["freeCount"] > 0 or self.coin_ads < COIN_ADS_PER_DAY:
                    # A tap with no coins opens the coin offer.
                    self.g.ok("tap", x=270, y=600)
                    self.advance(0.1)
                else:
                    self.advance(3.0)  # the next coin regenerates
                continue
            self.g.ok("tap", x=self.pile_column(s), y=self.rng.randint(540, 640))
            self.advance(TAP_SECONDS)
        return self.g.state()

    def row(self, s):
        r = s["reward"]
        print("%6.0f %10d %10s %6d %6d %6d %6d %6d" % (
            self.t / 60, r["gold"], r["cashString"], s["table"]["taps"], self.spins, self.wins,
            self.crazy_modes, len(s["table"].get("itemList", []))), flush=True)

    def summary(self, s, minutes):
        r = s["reward"]

        def goal(m):
            return "not-reached" if m < 0 else "%.1fh(day%d)" % (m / 60, int(m / 1440) + 1)

        print("profile=%d audit=0 minutes=%.0f gold=%d cash=%s spins=%d wins=%d crazy=%d taps=%d "
              "coinAds=%d goldGoal=%s cashGoal=%s" % (
                  self.profile, minutes, r["gold"], r["cashString"], self.spins, self.wins,
                  self.crazy_modes, s["table"]["taps"], self.coin_ads, goal(self.gold_goal_min),
                  goal(self.cash_goal_min)), flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("binary")
    ap.add_argument("--profile", type=int, choices=(150, 300, 1000), default=150)
    ap.add_argument("--minutes", type=float, default=60)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--rows", action="store_true", help="a report row every 10 minutes")
    a = ap.parse_args()
    tmp = tempfile.mkdtemp(prefix="bq-bot-")
    try:
        cfg = os.path.join(tmp, "sdk.json")
        with open(cfg, "w") as f:
            json.dump({"numerical_version": a.profile}, f)
        with bqdriver.Game(a.binary, "--scene", "main", "--sdk-config", cfg, seed=a.seed,
                           timeout=600) as g:
            bot = Bot(g, a.profile, a.seed)
            if a.rows:
                print("# profile %d" % a.profile)
                print("%6s %10s %10s %6s %6s %6s %6s %6s" % (
                    "minute", "gold", "cash$", "taps", "spins", "wins", "crazy", "onTable"))
            final = bot.run(a.minutes, a.rows)
            bot.summary(final, a.minutes)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
