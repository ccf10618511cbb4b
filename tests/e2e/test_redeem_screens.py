"""A cash-out from start to finish through the screens: the collection screen and the redeem
screen opened from the HUD, a refused click, the address checks, a request offline, the request itself, the
success notice and the history, which is the same after a restart. Every redeem analytics
event is sent, and the payment address appears in no event, log line or automation answer."""
import json
import os
import shutil
import tempfile

import bqdriver

HERE = os.path.dirname(os.path.abspath(__file__))
ADDRESS = "jo.player@example.com"
CASH_GOAL = 2  # the numerical version 1000 cash goal: $1000 for 10,000,000 units


def hud_scene():
    """The table scene once the HUD is part of it, else the HUD's own fixture scene."""
    with open(os.path.join(HERE, "..", "..", "resources", "scenes", "main.json")) as f:
        return "main" if "MainSceneUI" in f.read() else "hud_fixture"


def events(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def test_cash_out_through_the_screens(exe):
    data = tempfile.mkdtemp(prefix="bq-redeem-")
    log = os.path.join(data, "analytics.jsonl")
    answers = []
    try:
        scene = hud_scene()
        with bqdriver.Game(exe, "--dev", "--scene", scene, "--analytics-log", log,
                           data=data) as g:
            send = lambda name, **kw: answers.append(g.cmd(name, **kw)) or answers[-1]
            ok = lambda name, **kw: answers.append(g.ok(name, **kw)) or answers[-1]
            ok("advance", seconds=1.5)
            for _ in range(6):  # the first start's tutorial: a tap moves it on
                if "GuideDialog" not in g.state()["ui"]["dialogs"]:
                    break
                ok("tap", x=270, y=700)
                ok("advance", seconds=0.6)
            assert g.state()["ui"]["dialogs"] == [], g.state()["ui"]

            # The HUD's collection button: nothing collected yet, the bundle goal's target.
            ok("click", path="MainSceneUI.right.collectBtn")
            ok("advance", seconds=0.6)
            collection = g.state()["redeemScreens"]["collection"]
            assert collection == {"tab": 1, "held": 0, "target": 100}, collection
            ok("click", path="CollectInfoDialog.m_btnClose")
            ok("advance", seconds=0.4)

            # The HUD's cash label opens the redeem screen.
            ok("click", path="MainSceneUI.cashLabel")
            ok("advance", seconds=0.8)
            assert g.state()["ui"]["dialogs"] == ["RedeemDialog"], g.state()["ui"]
            cards = g.state()["redeemScreens"]["cards"]
            assert [c["redeemId"] for c in cards][:2] == [2, 1], cards
            assert not any(c["dot"] for c in cards), "nothing can be paid on a new save"

            # Below the goal: a tip, no address entry.
            ok("click", path="RedeemDialog.m_redeemList.goal%d" % CASH_GOAL)
            s = g.state()
            assert s["ui"]["dialogs"] == ["RedeemDialog"] and s["ui"]["tips"] == 1, s["ui"]

            ok("setBalances", cash=12000000)
            ok("click", path="RedeemDialog.m_redeemList.goal%d" % CASH_GOAL)
            ok("advance", seconds=0.6)
            assert "RedeemPaypalDialog" in g.state()["ui"]["dialogs"]
            ok("text", text="jo.player")
            mail = g.state()["redeemScreens"]["mailInput"]
            assert mail == {"length": 9, "valid": False, "submitEnabled": False}, mail
            assert send("click", path="RedeemPaypalDialog.btnOK")["ok"] is False
            ok("text", text="@example.com")
            assert g.state()["redeemScreens"]["mailInput"]["submitEnabled"] is True

            # Offline the entry stays open and nothing is taken.
            ok("sdk", network=False)
            ok("click", path="RedeemPaypalDialog.btnOK")
            s = g.state()
            assert "RedeemPaypalDialog" in s["ui"]["dialogs"]
            assert s["redeem"]["cashOutRecords"] == [] and s["reward"]["cash"] == 12000000, s
            ok("sdk", network=True)

            ok("click", path="RedeemPaypalDialog.btnOK")
            ok("advance", seconds=0.6)
            s = g.state()
            assert "CashoutSuccessDialog" in s["ui"]["dialogs"], s["ui"]
            assert "RedeemPaypalDialog" not in s["ui"]["dialogs"]
            assert s["reward"]["cash"] == 2000000, s["reward"]
            records = s["redeem"]["cashOutRecords"]
            assert len(records) == 1 and records[0]["redeemId"] == CASH_GOAL, records
            ok("click", path="CashoutSuccessDialog.btnOK")
            ok("advance", seconds=0.4)
            ok("click", path="RedeemDialog.m_btnRecord")
            ok("advance", seconds=0.6)
            history = g.state()["redeemScreens"]["history"]
            assert [(h["redeemId"], h["reward"]) for h in history] == [(CASH_GOAL, "1000")], history
            ok("click", path="RedeemRecordDialog.m_btnClose")
            ok("click", path="RedeemDialog.m_btnRedeemInfo")
            ok("advance", seconds=0.6)
            ok("click", path="RedeemInstructionsDialog.m_btnClose")
            stderr = "".join(g.stderr)

        with bqdriver.Game(exe, "--dev", "--scene", scene, data=data) as g:
            g.ok("step", frames=5)
            g.ok("openDialog", dialog="RedeemRecordDialog")
            g.ok("advance", seconds=0.6)
            again = g.state()
            assert again["redeemScreens"]["history"] == history, again["redeemScreens"]
            assert again["reward"]["cash"] == 2000000
            answers.append(again)
            stderr += "".join(g.stderr)

        sent = events(log)
        names = [e["name"] for e in sent]
        assert ("c_index", "5") in [(e["name"], e["ebk1"]) for e in sent], "collection button"
        assert ("c_index", "4") in [(e["name"], e["ebk1"]) for e in sent], "cash label"
        for name in ("s_redeem", "s_enter_mail", "s_redeem_sus", "s_redeem_record",
                     "s_instructions"):
            assert name in names, (name, names)
        clicks = [(e["ebk1"], e["ebk2"]) for e in sent if e["name"] == "c_redeem"]
        assert clicks == [("2", "1"), ("2", "0")], clicks
        for where, text in (("analytics", open(log).read()), ("log", stderr),
                            ("automation answers", json.dumps(answers))):
            assert ADDRESS not in text and "jo.player" not in text, where
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_cash_out_through_the_screens])
