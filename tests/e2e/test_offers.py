"""The offer and reward dialogs end to end: out of coins, the coin offer's free use, purchase and
video (also with a simulated ad that rewards later), counts saved across a restart, shake and
walls acting on the table, and the analytics the dialogs send."""
import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402


def events(path, name):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        rows = [json.loads(line) for line in f if line.strip()]
    return [r["ebk1"] for r in rows if r["name"] == name]


def dialogs(g):
    return g.state()["ui"]["dialogs"]


TABLE = ("--scene", "main")


def start(g):
    """The table with the HUD; the first-run tutorial is tapped through."""
    g.ok("step", frames=5)
    bqdriver.finish_tutorial(g)
    g.ok("advance", seconds=0.3)
    assert dialogs(g) == [], dialogs(g)


def open_coin_offer(g):
    """A tap on the table with no coins left opens the offer."""
    g.ok("tap", x=270, y=600)
    assert dialogs(g) == ["ObtainCoinDialog"], dialogs(g)
    g.ok("advance", seconds=0.7)
    return g.state()["offers"]["ObtainCoinDialog"]["page"]


def coins(g):
    return g.state()["game"]["coinCount"]


def test_coin_offer_free_buy_and_video_are_saved(exe):
    data = tempfile.mkdtemp(prefix="bq-offers-")
    log = os.path.join(data, "analytics.jsonl")
    try:
        with bqdriver.Game(exe, *TABLE, "--analytics-log", log, data=data) as g:
            start(g)
            g.ok("setBalances", coins=0, cash=20000)
            assert open_coin_offer(g) == "free"
            g.ok("click", path="ObtainCoinDialog.freeBtn")
            assert coins(g) == 50
            g.ok("advance", seconds=1.4)  # the shower, then the offer closes
            assert "ObtainCoinDialog" not in dialogs(g)

            g.ok("setBalances", coins=0)
            assert open_coin_offer(g) == "all_valid"
            g.ok("click", path="ObtainCoinDialog.m_btnCost")
            assert coins(g) == 50 and g.state()["reward"]["cash"] == 0
            g.ok("advance", seconds=1.4)

            g.ok("setBalances", coins=0)
            open_coin_offer(g)
            g.ok("click", path="ObtainCoinDialog.m_btnYes")  # the desktop SDK pays at once
            assert coins(g) == 50
            g.ok("advance", seconds=1.4)
            assert dialogs(g) == []
        with bqdriver.Game(exe, *TABLE, data=data) as g:
            g.ok("step", frames=2)
            ad = g.state()["ad"]
            assert ad["dailyCounts"].get("AdPlay_VIDEO_OBTAIN_COIN") == 1, ad
            assert ad["dailyCounts"].get("AdBuy_VIDEO_OBTAIN_COIN") == 1, ad
            assert ad["useFreeCounts"].get("AdUseFree_VIDEO_OBTAIN_COIN") == 1, ad
            assert coins(g) == 50
        # The purchase and the video button, in that order.
        assert events(log, "s_no_token_buy") == ["2", "1"], events(log, "s_no_token_buy")
    finally:
        shutil.rmtree(data, ignore_errors=True)


def test_a_simulated_ad_rewards_once_after_it_played(exe):
    with bqdriver.Game(exe, *TABLE, "--ad-seconds", "1") as g:
        start(g)
        # A full supply does not refill while we wait for the ad in wall time.
        g.ok("setBalances", coins=60)
        g.ok("addAdCounts", point="VIDEO_OBTAIN_COIN", free=1)
        g.ok("openDialog", dialog="ObtainCoinDialog")
        g.ok("advance", seconds=0.7)
        for _ in range(3):  # presses while the video plays start nothing more
            g.ok("click", path="ObtainCoinDialog.m_btnYes")
        assert coins(g) == 60
        assert g.state()["sdk"]["desktop"]["pendingAds"] == 1
        # The ad ends a second of wall time later, on a thread of its own.
        deadline = time.time() + 15
        while coins(g) == 60 and time.time() < deadline:
            g.ok("step", frames=1)
        assert coins(g) == 110, coins(g)
        g.ok("advance", seconds=1.4)
        assert coins(g) == 110 and dialogs(g) == []
        assert g.state()["ad"]["dailyCounts"].get("AdPlay_VIDEO_OBTAIN_COIN") == 1


def test_shake_and_walls_act_on_the_table(exe):
    with bqdriver.Game(exe, *TABLE) as g:
        start(g)
        gold_coins = g.state()["table"]["onTable"]["GoldCoin"]
        g.ok("openDialog", dialog="ShakeDialog")
        g.ok("advance", seconds=0.7)
        g.ok("click", path="ShakeDialog.freeBtn")
        g.ok("openDialog", dialog="WallDialog")
        g.ok("advance", seconds=0.7)
        g.ok("click", path="WallDialog.freeBtn")
        g.ok("advance", seconds=1.5)
        assert dialogs(g) == []
        state = g.state()
        hand, table = state["pusherHand"], state["table"]
        assert hand["isShakeWorldInCD"] and hand["isWallRaiseUp"], hand
        # The shake drops its big coin onto the pile; the side walls are up.
        assert table["onTable"]["GoldCoin"] == gold_coins + 1, table["onTable"]
        assert table["wallTweenPos"] == 1.0, table["wallTweenPos"]
        cd, wall = hand["shakeWorldCD"], hand["wallRaiseUpTime"]
        g.ok("advance", seconds=3)
        hand = g.state()["pusherHand"]
        # The cool-downs run while the table runs, and the HUD's buttons count them down.
        assert hand["shakeWorldCD"] < cd and hand["wallRaiseUpTime"] < wall, hand
        buttons = g.state()["offers"]["hud"]
        assert buttons["right.shakeBtn"] == {
            "time": "show", "timeText": "%ds" % hand["shakeWorldCD"], "touchable": False}, buttons
        assert buttons["right.wallBtn"] == {
            "time": "show", "timeText": "%ds" % hand["wallRaiseUpTime"],
            "touchable": False}, buttons
        # Another shake is refused while cooling down: a purchase takes nothing.
        g.ok("setBalances", gold=60000)
        g.ok("openDialog", dialog="ShakeDialog")
        g.ok("advance", seconds=0.7)
        g.ok("click", path="ShakeDialog.m_btnCost")
        assert g.state()["reward"]["gold"] == 60000
        assert g.state()["ui"]["tips"] >= 1
        assert g.state()["table"]["onTable"]["GoldCoin"] == gold_coins + 1


def test_reward_dialogs_credit_once_and_report(exe):
    data = tempfile.mkdtemp(prefix="bq-offers-")
    log = os.path.join(data, "analytics.jsonl")
    try:
        with bqdriver.Game(exe, *TABLE, "--analytics-log", log, "--sdk-config",
                           write_config(data, {"openRate": False}), data=data) as g:
            start(g)
            g.ok("openDialog", dialog="CrazyRewardDialog", args=[15000, 2500])
            g.ok("advance", seconds=1.1)
            g.ok("click", path="CrazyRewardDialog.freeBtn")
            reward = g.state()["reward"]
            assert (reward["gold"], reward["cash"]) == (15000, 2500), reward
            g.ok("advance", seconds=7)
            reward = g.state()["reward"]
            assert (reward["gold"], reward["cash"]) == (15000, 2500), reward
            # Without its amounts the dialog closes and grants nothing.
            g.ok("openDialog", dialog="CrazyRewardDialog")
            g.ok("advance", seconds=0.5)
            assert dialogs(g) == [] and g.state()["reward"]["gold"] == 15000

            g.ok("openDialog", dialog="MysteryItemDialog", args=[1, 9999])  # a corrupt chip id
            g.ok("advance", seconds=0.5)
            chip = g.state()["offers"]["MysteryItemDialog"]["chipId"]
            assert 1 <= chip <= 10, chip
            g.ok("click", path="MysteryItemDialog.getBtn")
            g.ok("advance", seconds=1.5)
            assert g.state()["mysteryItem"]["chipCollectCount"] == 1

            # A chip reaching the reward area: the HUD queues its dialog with the saved id.
            g.ok("mysteryReward", type=1, flagIndex=3)
            g.ok("advance", seconds=1.6)
            assert dialogs(g) == ["MysteryItemDialog"], dialogs(g)
            shown = g.state()["offers"]["MysteryItemDialog"]
            assert (shown["page"], shown["chipId"]) == ("chip", 3), shown
            g.ok("advance", seconds=3.2)  # the decline shows after 3 s
            g.ok("click", path="MysteryItemDialog.noThanksBtn")
            g.ok("advance", seconds=1.0)
            assert g.state()["mysteryItem"]["chipCollectCount"] == 1  # declined: nothing added

            g.ok("openDialog", dialog="SlotAgainDialog")
            g.ok("advance", seconds=2.5)
            g.ok("click", path="SlotAgainDialog.freeBtn")
            g.ok("advance", seconds=0.5)
            assert g.state()["ad"]["useFreeCounts"].get("FirstSlotAgain") == 1
        assert events(log, "get_counter") == ["0"], events(log, "get_counter")
    finally:
        shutil.rmtree(data, ignore_errors=True)


def write_config(folder, settings):
    path = os.path.join(folder, "sdk.json")
    with open(path, "w") as f:
        json.dump(settings, f)
    return path


if __name__ == "__main__":
    bqdriver.run([test_coin_offer_free_buy_and_video_are_saved,
                  test_a_simulated_ad_rewards_once_after_it_played,
                  test_shake_and_walls_act_on_the_table,
                  test_reward_dialogs_credit_once_and_report])
