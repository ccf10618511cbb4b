"""From the first start to play: the loading screen, consent, the table with its HUD; later
launches with the open ad; declining consent; the crash notice; the analytics the screens owe."""
import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402


def analytics(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def hud(game):
    return game.state().get("hud", {})


def until_table(game, limit=600):
    """Frames until the table scene took over (its build runs on a thread of its own, in wall
    time, while frames of --fixed-dt go by faster)."""
    for i in range(limit):
        if "loading" not in hud(game):
            return i
        game.ok("advance", seconds=0.05)
    raise AssertionError("still on the loading screen: %r" % hud(game))


def test_first_launch_reaches_the_table_and_payouts_roll_up(exe):
    tmp = tempfile.mkdtemp(prefix="bq-hud-")
    log = os.path.join(tmp, "analytics.jsonl")
    try:
        with bqdriver.Game(exe, "--analytics-log", log) as g:
            g.ok("step", frames=2)
            loading = hud(g)["loading"]
            assert loading["enterGameCount"] == 1 and not loading["openAdPreloaded"], loading
            assert loading["timeNeedForLoad"] == 15 and loading["agreeTicked"], loading
            g.ok("advance", seconds=3.8)  # the desktop SDK is ready at once: 1 s + 3 s
            assert not hud(g)["loading"]["hasSwitchScene"], "the countdown still runs"
            g.ok("advance", seconds=0.4)
            assert hud(g)["loading"]["hasSwitchScene"]
            until_table(g)
            h = hud(g)
            assert "gold" in h, h
            bqdriver.finish_tutorial(g)
            # A new player's taps drop green coins: they pay cash.
            start_cash = g.state()["reward"]["cash"]
            for i in range(12):
                g.ok("tap", x=150 + (i % 4) * 80, y=520 + (i // 4) * 40)
                g.ok("advance", seconds=0.25)
            g.ok("advance", seconds=8)
            s = g.state()
            assert s["reward"]["cash"] > start_cash, ("no payout", s["reward"])
            h = s["hud"]
            # The balance labels sit on the balances once the payouts have landed.
            assert h["cash"] == s["reward"]["cashString"], (h, s["reward"])
            assert h["gold"] == s["reward"]["goldString"], (h, s["reward"])
            assert h["flyCash"] == 0 and not h["cashRolling"], h
            assert h["coinCount"] == str(s["game"]["coinCount"]), h
            # The share icon: the platform's page opens and its reward is only an effect.
            money = (s["reward"]["gold"], s["reward"]["cash"])
            assert h["buttons"]["right.fissionBtn"] and h["fissionTitle"] == "$60", h
            g.ok("click", path="MainSceneUI.right.fissionBtn")
            g.ok("advance", seconds=0.2)
            s = g.state()
            assert (s["reward"]["gold"], s["reward"]["cash"]) == money, "nothing credited"
            g.ok("click", path="MainSceneUI.goldLabel")
            g.ok("click", path="MainSceneUI.settingBtn")
            assert "SettingDialog" in g.state()["ui"]["dialogs"]
            g.ok("advance", seconds=0.6)
            g.ok("click", path="SettingDialog.m_btnSound")
        names = [e["name"] for e in analytics(log)]
        assert names.index("s_load") < names.index("s_index"), names
        clicks = [e for e in analytics(log) if e["name"] == "c_index"]
        assert [c["ebk1"] for c in clicks] == ["3", "1"], clicks
        settings = [e for e in analytics(log) if e["name"] == "c_setting"]
        assert [c["ebk1"] for c in settings] == ["1"], settings
        assert "s_share_icon" in names, "the share icon was shown"
        assert names.index("s_share_icon") < names.index("c_share_icon"), names
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def test_second_launch_preloads_and_shows_the_open_ad(exe):
    data = tempfile.mkdtemp(prefix="bq-hud-")
    try:
        with bqdriver.Game(exe, data=data) as g:
            g.ok("advance", seconds=4.2)
            until_table(g)
        with bqdriver.windowed_game(exe, "--ad-seconds", "1", data=data) as g:
            g.ok("step", frames=2)
            loading = hud(g)["loading"]
            assert loading["enterGameCount"] == 2 and loading["openAdPreloaded"], loading
            assert loading["timeNeedForLoad"] == 3, loading
            g.ok("advance", seconds=4.2)
            until_table(g)
            ui = g.state()["ui"]
            assert "AdScreenDialog" in ui["dialogs"], ("the open ad covers the table", ui)
            # The close button comes when the ad has played (its clock is the wall clock).
            for _ in range(400):
                answer = g.cmd("click", path="AdScreenDialog.m_btnClose")
                if answer.get("ok"):
                    break
                g.ok("advance", seconds=0.05)
            g.ok("advance", seconds=0.5)
            assert "AdScreenDialog" not in g.state()["ui"]["dialogs"]
    finally:
        shutil.rmtree(data, ignore_errors=True)


def test_declining_consent_quits_with_a_message(exe):
    g = bqdriver.Game(exe)
    try:
        g.ok("step", frames=2)
        g.ok("click", path="LoadingSceneUI.mTextBtnNode.m_btn")
        assert not hud(g)["loading"]["agreeTicked"]
        g.ok("advance", seconds=4.7)
        assert "LoadingPrivacyDialog" in g.state()["ui"]["dialogs"]
        g.ok("click", path="LoadingPrivacyDialog.m_btnNo")
        assert g.state()["ui"]["tips"] == 1, "it says why"
        try:
            g.cmd("advance", seconds=3)
            g.cmd("state")
        except (AssertionError, BrokenPipeError, OSError):
            pass
        rc = g.proc.wait(timeout=20)
        assert rc == 0, rc
        assert any("needs your consent" in line for line in g.stderr), g.stderr[-5:]
    finally:
        g.close()


def test_crash_notice_names_the_report(exe):
    data = tempfile.mkdtemp(prefix="bq-hud-")
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # the report is what is tested
    try:
        g = bqdriver.Game(exe, data=data)
        g.ok("step", frames=2)
        g.proc.send_signal(signal.SIGSEGV)
        assert g.proc.wait(timeout=20) == -signal.SIGSEGV
        g.close()
        reports = [f for f in os.listdir(os.path.join(data, "crashes")) if f.startswith("crash-")]
        assert len(reports) == 1, reports
        with bqdriver.Game(exe, data=data) as g:
            g.ok("step", frames=3)
            assert g.state()["ui"]["dialogs"] == ["CrashNoticeDialog"]
            g.ok("advance", seconds=0.6)
            g.ok("click", path="CrashNoticeDialog.okBtn")
            g.ok("advance", seconds=0.5)
            assert g.state()["ui"]["dialogs"] == []
        with bqdriver.Game(exe, data=data) as g:
            g.ok("step", frames=3)
            assert "CrashNoticeDialog" not in g.state()["ui"]["dialogs"], "told once"
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_first_launch_reaches_the_table_and_payouts_roll_up,
                  test_second_launch_preloads_and_shows_the_open_ad,
                  test_declining_consent_quits_with_a_message,
                  test_crash_notice_names_the_report])
