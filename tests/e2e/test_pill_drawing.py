"""Rounded shapes with a gradient keep their lower corners and their gradient: the OK button of
a message box (a green pill) is rounded at all four corners and lighter at the top than at the
bottom. Under Xvfb."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402
import pngcheck  # noqa: E402


def is_green(c):
    r, g, b = c[:3]
    return g > r + 40 and g > b + 40


def test_pill_button_has_round_lower_corners_and_a_gradient(exe):
    out = tempfile.mkdtemp(prefix="bq-pill-")
    try:
        shot = os.path.join(out, "pill.png")
        with bqdriver.windowed_game(exe) as g:
            g.ok("step", frames=2)
            g.ok("openDialog", dialog="DemoDialog")
            g.ok("step", frames=90)  # past the opening animation
            g.ok("screenshot", file=shot)
            keep = os.environ.get("BQ_KEEP_SHOT")
            if keep:
                shutil.copy(shot, keep)
        w, h, px = pngcheck.read_png(shot)
        # The button lies in the lower half of the box, around the middle of the screen.
        box = [(x, y) for y in range(h // 2, h * 3 // 4) for x in range(w // 5, w * 4 // 5)
               if is_green(px[y][x])]
        assert len(box) > 2000, "no green button found (%d pixels)" % len(box)
        x0, x1 = min(x for x, _ in box), max(x for x, _ in box)
        y0, y1 = min(y for _, y in box), max(y for _, y in box)
        assert (x1 - x0) > 2 * (y1 - y0), (x0, y0, x1, y1)
        def width(y):
            row = [x for x in range(x0, x1 + 1) if is_green(px[y][x])]
            return max(row) - min(row) if row else 0

        for x, y in [(x0 + 2, y0 + 2), (x1 - 2, y0 + 2), (x0 + 2, y1 - 2), (x1 - 2, y1 - 2)]:
            assert not is_green(px[y][x]), "a square corner at %d,%d" % (x, y)
        # The lower corners curve as the upper ones do, row for row.
        for d in range(2, (y1 - y0) // 2):
            top, bottom = width(y0 + d), width(y1 - d)
            assert abs(top - bottom) <= 4, "row %d from the edge: %d wide at the top, %d at " \
                "the bottom" % (d, top, bottom)
        mid = (x0 + x1) // 2
        top, bottom = px[y0 + 8][mid], px[y1 - 8][mid]
        assert is_green(top) and is_green(bottom), (top, bottom)
        assert sum(top[:3]) > sum(bottom[:3]) + 60, "no gradient: %r / %r" % (top, bottom)
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_pill_button_has_round_lower_corners_and_a_gradient])
