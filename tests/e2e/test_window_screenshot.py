"""A windowed run under Xvfb draws the table: the screenshot is neither blank nor just sky."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402
from bqdriver import windowed_game  # noqa: E402
import pngcheck  # noqa: E402


def colour_stats(pixels):
    h, w = len(pixels), len(pixels[0])
    distinct = set()
    for y in range(0, h, 4):
        for x in range(0, w, 4):
            distinct.add(tuple(c // 8 for c in pixels[y][x]))
    return distinct


def test_screenshot_shows_the_table(exe):
    out = tempfile.mkdtemp(prefix="bq-shot-")
    try:
        shot = os.path.join(out, "table.png")
        at_quit = os.path.join(out, "quit.png")
        with windowed_game(exe, "--scene", "demo", "--screenshot", at_quit) as g:
            g.ok("step", frames=2)
            for i in range(12):
                g.ok("tap", x=120 + (i % 4) * 100, y=520 + (i // 4) * 60)
                g.ok("step", frames=4)
            g.ok("step", frames=60)
            render = g.state()["render"]
            assert render["instances"] >= 12 + 5, render
            assert g.ok("screenshot", file=shot)["file"] == shot
            keep = os.environ.get("BQ_KEEP_SHOT")
            if keep:
                g.ok("screenshot", file=keep)
            bad = g.cmd("screenshot", file=os.path.join(out, "no", "such", "dir.png"))
            assert bad["ok"] is False, bad
        assert pngcheck.read_png(at_quit)[:2] == (540, 960)  # --screenshot also at quit
        w, h, px = pngcheck.read_png(shot)
        assert (w, h) == (540, 960), (w, h)
        # Not blank: a blank frame has one colour, the bare sky gradient a few dozen at most.
        distinct = colour_stats(px)
        assert len(distinct) > 60, len(distinct)
        # The middle of the screen (the table) differs clearly from the top corners (sky).
        corner = px[5][5]
        centre = [px[y][x] for y in range(h // 2 - 40, h // 2 + 40, 8)
                  for x in range(w // 2 - 40, w // 2 + 40, 8)]
        far = sum(1 for c in centre if sum(abs(a - b) for a, b in zip(c, corner)) > 60)
        assert far > len(centre) * 0.8, (corner, centre[:5])
    finally:
        shutil.rmtree(out, ignore_errors=True)


def test_resized_window_draws_at_its_new_size(exe):
    out = tempfile.mkdtemp(prefix="bq-shot-")
    try:
        shot = os.path.join(out, "small.png")
        with windowed_game(exe, "--scene", "demo") as g:
            g.ok("step", frames=2)
            a = g.ok("window", width=400, height=712)
            assert (a["width"], a["height"]) == (400, 712), a
            assert g.cmd("window", width=10, height=712)["ok"] is False
            g.ok("step", frames=2)
            # The table is tapped through the new size: the middle still hits the table.
            g.ok("tap", x=200, y=450)
            assert g.state()["table"]["onTable"]["GoldCoin"] == 1
            g.ok("screenshot", file=shot)
            # Full screen covers the (virtual) display; leaving it gives the window back.
            full = g.ok("window", fullscreen=True)
            assert full["fullscreen"] is True and full["width"] >= 400, full
            back = g.ok("window", fullscreen=False)
            assert (back["width"], back["height"]) == (400, 712), back
            assert g.cmd("window", fullscreen="yes")["ok"] is False
        w, h, px = pngcheck.read_png(shot)
        assert (w, h) == (400, 712), (w, h)
        assert len(colour_stats(px)) > 40
    finally:
        shutil.rmtree(out, ignore_errors=True)


def test_frames_then_screenshot_option(exe):
    out = tempfile.mkdtemp(prefix="bq-shot-")
    try:
        import subprocess
        shot = os.path.join(out, "end.png")
        data = os.path.join(out, "data")
        cmd = [exe, "--frames", "20", "--fixed-dt", "0.0166667", "--screenshot", shot,
               "--window", "360x640", "--data-dir", data]
        if not os.environ.get("DISPLAY"):
            cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + cmd
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        r = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=120, env=env)
        assert r.returncode == 0, r.stderr[-2000:]
        w, h, px = pngcheck.read_png(shot)
        assert (w, h) == (360, 640), (w, h)
        n = len(colour_stats(px))
        assert n > 60, n
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_screenshot_shows_the_table, test_resized_window_draws_at_its_new_size,
                  test_frames_then_screenshot_option])
