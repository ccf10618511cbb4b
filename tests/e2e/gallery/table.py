"""The pusher table: at rest, mid-game with a pile, a slot spin, crazy mode, raised walls."""


def tap_pile(game, n):
    for i in range(n):
        game.ok("tap", x=120 + (i % 6) * 60, y=560 + (i % 3) * 40)
        game.ok("advance", seconds=0.22)


def shots(gallery):
    with gallery.game() as game:
        game.ok("advance", seconds=2.5)
        gallery.shoot(game, "rest")
        tap_pile(game, 30)
        game.ok("tableSpawn", kind="GoldCoin", value=100, x=-2.2, y=0.6, z=-3.6, count=12)
        game.ok("tableSpawn", kind="BundleDollar", x=0.8, y=0.8, z=-2.0)
        game.ok("tableSpawn", kind="AnimalA", value=1, x=-1.2, y=0.8, z=-1.0)
        game.ok("tableSpawn", kind="AmazonCard", x=1.6, y=0.8, z=-3.6)
        game.ok("tableSpawn", kind="Chip", value=4, x=-0.4, y=0.8, z=-4.2)
        game.ok("advance", seconds=3)
        gallery.shoot(game, "pile")
        game.ok("slotSpin", id=7)
        game.ok("advance", seconds=0.6)
        gallery.shoot(game, "slot_spin")
        game.ok("advance", seconds=6)
        game.ok("crazyMode")
        game.ok("advance", seconds=2.2)
        gallery.shoot(game, "crazy")
    with gallery.game() as game:
        game.ok("advance", seconds=1)
        tap_pile(game, 12)
        game.ok("wallRaise")
        game.ok("advance", seconds=2.5)
        gallery.shoot(game, "walls")
