"""The table as the game starts, and with coins dropped on it."""


def shots(gallery):
    with gallery.game() as game:
        game.ok("step", frames=30)
        gallery.shoot(game, "start")
        for i in range(16):
            game.ok("tap", x=130 + (i % 4) * 90, y=540 + (i // 4) * 50)
            game.ok("advance", seconds=0.25)
        game.ok("advance", seconds=3)
        gallery.shoot(game, "pile")
