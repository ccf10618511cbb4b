"""The slot machine driven headless: the reels stop on the drawn symbols and report back to the
rules, and the bucket resumes where the saved table left it."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402

SCENE = ("--scene", "main")


def test_reels_stop_on_the_drawn_symbols(exe):
    with bqdriver.Game(exe, *SCENE) as g:
        g.ok("advance", seconds=0.5)
        bqdriver.finish_tutorial(g)
        bad = g.cmd("slotEntry", result=99)
        assert bad["ok"] is False and "table position" in bad["error"], bad
        started = g.ok("slotEntry", result=-1)
        assert started["spinning"] is True, started
        targets = started["targets"]
        # The table plays on meanwhile: items it pushes over the edge bring up dialogs, closed
        # as they come, and coins it pushes into the slot may queue further spins.
        bqdriver.play(g, 4)
        reels = g.state()["reels"]
        assert reels["playing"] and all(r["spinning"] for r in reels["reels"]), reels
        for _ in range(90):
            bqdriver.play(g, 0.1)
            state = g.state()
            reels = state["reels"]
            if not reels["playing"]:
                break
        else:
            raise AssertionError("the reels still spin 13 s after the spin began: %r" % reels)
        assert [r["shown"] for r in reels["reels"]] == targets, (reels, targets)
        # The rules hear of the stop: the spin is over unless a coin queued the next one.
        for _ in range(10):
            slot = g.state()["slot"]
            if not slot["isSpinning"] or slot["entityEnterSlotCount"] > 0:
                break
            bqdriver.play(g, 0.1)
        assert slot["isSpinning"] is False or slot["entityEnterSlotCount"] > 0, slot


def test_bucket_resumes_after_a_restart(exe):
    data = tempfile.mkdtemp(prefix="bq-e2e-")
    try:
        with bqdriver.Game(exe, *SCENE, data=data) as g:
            g.ok("advance", seconds=0.5)
            bqdriver.finish_tutorial(g)
            start = g.state()["reels"]["bucket"]["elapsed"]
            # The bucket runs with the table; a pop-up holds both for the frame it came up in.
            closed = bqdriver.play(g, 7)
            before = g.state()["reels"]["bucket"]["elapsed"]
            assert abs(before - start - 7) < 0.2 + len(closed) / 60.0, (start, before, closed)
            g.ok("quit")
        with bqdriver.Game(exe, *SCENE, data=data) as g:
            g.ok("step", frames=1)
            after = g.state()["reels"]["bucket"]["elapsed"]
            assert abs(after - before) < 0.1, (before, after)
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_reels_stop_on_the_drawn_symbols, test_bucket_resumes_after_a_restart])
