"""Headless demo table (a test fixture) through the automation interface: taps drop coins that fall and rest."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402


def table(g):
    t = g.state()["table"]
    assert t is not None, "no demo table in the state"
    return t


def test_tap_drops_a_coin_that_falls_onto_the_table(exe):
    with bqdriver.Game(exe, "--scene", "demo") as g:
        g.ok("step", frames=2)
        assert table(g)["onTable"]["GoldCoin"] == 0
        g.ok("tap", x=270, y=600)
        t = table(g)
        assert t["onTable"]["GoldCoin"] == 1, t
        (x, y0, z0), = t["goldCoinPositions"]
        assert y0 > 1.0, y0  # dropped from above the table
        g.ok("step", frames=90)
        (x1, y1, z1), = table(g)["goldCoinPositions"]
        assert 0.0 < y1 < 0.3, y1  # resting on the felt
        # Lower on the screen is nearer the front edge of the table (+z).
        g.ok("tap", x=270, y=700)
        zs = sorted(p[2] for p in table(g)["goldCoinPositions"])
        assert len(zs) == 2 and zs[1] > zs[0] + 0.5, zs


def test_taps_off_the_table_drop_nothing(exe):
    with bqdriver.Game(exe, "--scene", "demo") as g:
        g.ok("step", frames=2)
        g.ok("tap", x=270, y=40)  # sky above the table
        g.ok("tap", x=-50, y=-50)  # outside the window
        assert table(g)["onTable"]["GoldCoin"] == 0


def test_runs_are_repeatable(exe):
    def run():
        with bqdriver.Game(exe, "--scene", "demo") as g:
            g.ok("step", frames=2)
            for x in (150, 270, 390):
                g.ok("tap", x=x, y=620)
                g.ok("step", frames=5)
            g.ok("advance", seconds=2)
            return table(g)["goldCoinPositions"]
    assert run() == run()


if __name__ == "__main__":
    bqdriver.run([test_tap_drops_a_coin_that_falls_onto_the_table,
                  test_taps_off_the_table_drop_nothing,
                  test_runs_are_repeatable])
