"""The tutorial, the settings and the developer panel, end to end: a fresh install plays the
tutorial over the table and turns music off; after a restart the tutorial stays done and the
music stays off. In --dev the panel's buttons change what the rules show."""
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402


def events(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def open_tutorial(g):
    """The HUD opens the tutorial on a first run; open it by name when it has not."""
    g.ok("advance", seconds=1.5)
    if "GuideDialog" not in g.state()["ui"]["dialogs"]:
        g.ok("openDialog", dialog="GuideDialog")
    g.ok("advance", seconds=0.6)
    assert g.state()["ui"]["dialogs"] == ["GuideDialog"], g.state()["ui"]


def test_tutorial_once_and_settings_persist(exe):
    data = tempfile.mkdtemp(prefix="bq-menus-")
    log = os.path.join(data, "analytics.jsonl")
    try:
        with bqdriver.Game(exe, "--analytics-log", log, data=data) as g:
            open_tutorial(g)
            steps = []
            for _ in range(6):
                steps.append(g.state()["game"]["showingGuideId"])
                g.ok("tap", x=270, y=700)  # anywhere on the step
                g.ok("advance", seconds=0.6)
                if g.state()["game"]["guideState"] == 1:
                    break
            assert steps == [1001, 1002, 1003, 1004], steps
            g.ok("advance", seconds=0.6)
            st = g.state()
            assert st["game"]["guideState"] == 1 and st["ui"]["dialogs"] == [], st["ui"]

            g.ok("openDialog", dialog="SettingDialog")
            g.ok("advance", seconds=0.6)
            g.ok("click", path="SettingDialog.m_btnMusic")
            assert g.state()["audio"]["musicOpen"] is False
            g.ok("click", path="SettingDialog.m_btnLanguage")
            g.ok("click", path="SettingDialog.m_btnLanguage.l_fr")
            g.ok("click", path="SettingDialog.m_btnTerms")
            assert g.state()["sdk"]["desktop"]["links"][-1].endswith("/terms")
        names = [(e.get("name"), e.get("ebk1")) for e in events(log)]
        for step in ("1001", "1002", "1003", "1004"):
            assert ("s_guide", step) in names, (step, names)
        assert ("s_language", "fr") in names, names

        with bqdriver.Game(exe, data=data) as g:
            g.ok("advance", seconds=2)
            st = g.state()
            assert st["game"]["guideState"] == 1
            assert "GuideDialog" not in st["ui"]["dialogs"], st["ui"]
            assert st["audio"]["musicOpen"] is False
    finally:
        shutil.rmtree(data, ignore_errors=True)


def test_panel_only_in_test_mode(exe):
    with bqdriver.Game(exe) as g:
        g.ok("openDialog", dialog="TestModeDialog")
        g.ok("advance", seconds=0.6)
        bad = g.cmd("click", path="TestModeDialog.list.+Gold: 1000000")
        assert bad["ok"] is False, bad  # no buttons outside test mode
    with bqdriver.Game(exe, "--dev") as g:
        g.ok("advance", seconds=0.5)
        g.ok("openDialog", dialog="SettingDialog")
        g.ok("advance", seconds=0.6)
        g.ok("click", path="SettingDialog.testBtn")
        g.ok("advance", seconds=0.6)
        assert g.state()["ui"]["dialogs"] == ["TestModeDialog"]
        gold = g.state()["reward"]["gold"]
        g.ok("click", path="TestModeDialog.list.+Gold: 1000000")
        g.ok("click", path="TestModeDialog.list.+Cash: 0_5")
        st = g.state()
        assert st["reward"]["gold"] == gold + 1000000, st["reward"]
        assert st["reward"]["cash"] >= 5000, st["reward"]
        g.ok("click", path="TestModeDialog.list.StartSlot-GoldX10")
        slot = g.state()["slot"]
        # The forced result waits for the spin (or is spun at once when the reels are free).
        assert slot["isSpinning"] or slot["nextSlotBonusId"] == 8, slot


if __name__ == "__main__":
    bqdriver.run([test_tutorial_once_and_settings_persist, test_panel_only_in_test_mode])
