"""The slot machine at rest, mid-spin and after a win; crazy mode with its speed lines and the
overlay on the machine."""

SCENE = ("--scene", "reels_fixture")


def shots(gallery):
    with gallery.game(*SCENE) as game:
        game.ok("step", frames=30)
        gallery.shoot(game, "machine")
        game.ok("slotEntry", result=6)  # the gold tower
        game.ok("advance", seconds=3.0)
        gallery.shoot(game, "spin")
        game.ok("advance", seconds=10.0)
        state = game.state()["reels"]
        assert not state["playing"], state
        gallery.shoot(game, "win")
    with gallery.game(*SCENE) as game:
        game.ok("step", frames=30)
        game.ok("crazyMode", on=True)
        game.ok("advance", seconds=1.5)
        gallery.shoot(game, "crazy")
