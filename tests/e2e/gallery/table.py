"""The pusher table: at rest, mid-game with a pile, a slot spin, crazy mode, raised walls."""
import bqdriver


def clear_dialogs(game):
    """Closes what the game opened by itself (the rating prompt after a cash win, ...)."""
    for _ in range(6):
        if not game.state()["ui"]["dialogs"]:
            return
        game.ok("closeDialog")
        game.ok("advance", seconds=0.4)


def tap_pile(game, n):
    for i in range(n):
        if i % 8 == 0:
            clear_dialogs(game)
        game.ok("tap", x=120 + (i % 6) * 60, y=560 + (i % 3) * 40)
        game.ok("advance", seconds=0.22)
    clear_dialogs(game)


def shots(gallery):
    with gallery.game("--scene", "main") as game:
        game.ok("advance", seconds=0.5)
        bqdriver.finish_tutorial(game)
        game.ok("advance", seconds=2)
        gallery.shoot(game, "rest")
        tap_pile(game, 20)
        game.ok("tableSpawn", kind="GoldCoin", value=100, x=-2.2, y=0.6, z=-3.6, count=12)
        game.ok("tableSpawn", kind="BundleDollar", x=0.8, y=0.8, z=-2.0)
        game.ok("tableSpawn", kind="AnimalA", value=1, x=-1.2, y=0.8, z=-1.0)
        game.ok("tableSpawn", kind="AmazonCard", x=1.6, y=0.8, z=-3.6)
        game.ok("tableSpawn", kind="Chip", value=4, x=-0.4, y=0.8, z=-4.2)
        game.ok("advance", seconds=2.5)
        clear_dialogs(game)
        gallery.shoot(game, "pile")
        game.ok("slotEntry", result=6)
        game.ok("advance", seconds=1.5)
        clear_dialogs(game)  # a dialog would hold the reels; they run again once it is gone
        game.ok("advance", seconds=0.3)  # the reels at full speed
        gallery.shoot(game, "slot_spin")
        game.ok("wallRaise")
        game.ok("advance", seconds=4)
        clear_dialogs(game)
        gallery.shoot(game, "walls")
        game.ok("crazyMode")
        game.ok("advance", seconds=2.2)
        gallery.shoot(game, "crazy")
