"""Dialogs and tips through the automation driver: headless clicks by path, and a windowed
screenshot of a dialog and a tip drawn over the 3D table."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402
import pngcheck  # noqa: E402
from bqdriver import windowed_game  # noqa: E402


def test_dialog_clicks_headless(exe):
    with bqdriver.Game(exe, "--scene", "demo") as g:
        g.ok("step", frames=2)
        ui = g.state()["ui"]
        assert ui["dialogs"] == [] and ui["hasAnyDialog"] is False, ui
        opened = g.ok("openDialog", dialog="DemoDialog", args=["Hello from the test"])
        assert opened["isOpen"] is True, opened
        assert g.state()["ui"]["dialogs"] == ["DemoDialog"]
        # Until the show animation ends the dialog takes no taps.
        early = g.cmd("click", path="DemoDialog.okBtn")
        assert early["ok"] is False and "touchable" in early["error"], early
        g.ok("advance", seconds=0.6)
        assert g.cmd("click", path="DemoDialog.nothing")["ok"] is False
        assert g.cmd("click", path="Nowhere.okBtn")["ok"] is False
        g.ok("click", path="okBtn", dialog="DemoDialog")
        ui = g.state()["ui"]
        assert ui["hasAnyDialog"] is False and ui["dialogs"] == [], ui
        assert g.cmd("openDialog", dialog="NoSuchDialog")["ok"] is False
        # Three tips: two stay stacked, the newer one gives way to the third.
        for text in ("one", "two", "three"):
            g.ok("showTips", text=text)
        assert g.state()["ui"]["tips"] == 2
        g.ok("advance", seconds=1.2)
        assert g.state()["ui"]["tips"] == 0
        g.ok("showTips", code=3)
        g.ok("step", frames=1)
        for bad in ({"code": 99}, {"code": -1}, {"code": "3"}, {}, {"text": 5}):
            reply = g.cmd("showTips", **bad)
            assert reply["ok"] is False and "showTips" in reply["error"], (bad, reply)


def region_changed(before, after, x0, y0, x1, y1, threshold=40):
    total = changed = 0
    for y in range(y0, y1, 3):
        for x in range(x0, x1, 3):
            total += 1
            if sum(abs(a - b) for a, b in zip(before[y][x], after[y][x])) > threshold:
                changed += 1
    return changed / max(1, total)


def bright_pixels(px, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2) if min(px[y][x]) > 225)


def test_dialog_and_tip_over_the_table(exe):
    out = tempfile.mkdtemp(prefix="bq-ui-")
    try:
        plain = os.path.join(out, "plain.png")
        shot = os.path.join(out, "dialog.png")
        with windowed_game(exe, "--scene", "demo") as g:
            g.ok("step", frames=30)
            g.ok("screenshot", file=plain)
            g.ok("openDialog", dialog="DemoDialog")
            g.ok("showTips", text="Not enough coins!")
            g.ok("advance", seconds=0.5)
            assert g.state()["ui"]["dialogs"] == ["DemoDialog"]
            g.ok("screenshot", file=shot)
            keep = os.environ.get("BQ_KEEP_UI_SHOT")
            if keep:
                g.ok("screenshot", file=keep)
        w, h, before = pngcheck.read_png(plain)
        _, _, after = pngcheck.read_png(shot)
        # The dimming layer darkens the corners of the table view.
        corner_before = sum(before[h - 20][20])
        corner_after = sum(after[h - 20][20])
        assert corner_after < corner_before * 0.5, (corner_before, corner_after)
        # The dialog covers the middle of the screen: its panel differs from the table there.
        assert region_changed(before, after, w // 5, int(h * 0.35), w * 4 // 5, int(h * 0.6)) > 0.8
        # White title and message text is drawn inside the panel.
        assert bright_pixels(after, w // 6, int(h * 0.3), w * 5 // 6, int(h * 0.7)) > 80
        # The tip's text near 30–40 % of the height, above the panel's message.
        assert bright_pixels(after, w // 6, int(h * 0.25), w * 5 // 6, int(h * 0.42)) > 20
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_dialog_clicks_headless, test_dialog_and_tip_over_the_table])
