"""The slot machine on the table: mid-spin, settled on a win with the tower's burst, and the
crazy-mode overlay on the machine's screen with the speed lines."""
import bqdriver


def shots(gallery):
    with gallery.game("--scene", "main") as game:
        game.ok("advance", seconds=0.5)
        bqdriver.finish_tutorial(game)
        game.ok("slotEntry", result=6)  # an item falls into the slot: the bucket sparkles
        game.ok("advance", seconds=0.3)
        gallery.shoot(game, "entry")
        # Pop-ups (an item gone over the edge, a rating request) hold the reels: closed as
        # they come, as a player would.
        bqdriver.play(game, 3.0, every=6)
        gallery.shoot(game, "spin")
        for _ in range(40):
            if not game.state()["reels"]["playing"]:
                break
            bqdriver.play(game, 0.5, every=6)
        assert not game.state()["reels"]["playing"], game.state()["reels"]
        # A rating request or a mystery prize may have come up meanwhile: the shot is of the
        # reels, so any pop-up is closed as a player would.
        game.ok("closeDialog")
        gallery.shoot(game, "win")
        game.ok("advance", seconds=3.0)
        game.ok("closeDialog")
        gallery.shoot(game, "after_win")
    with gallery.game("--scene", "main") as game:
        game.ok("advance", seconds=0.5)
        bqdriver.finish_tutorial(game)
        game.ok("crazyMode")
        game.ok("advance", seconds=1.5)
        gallery.shoot(game, "crazy")
