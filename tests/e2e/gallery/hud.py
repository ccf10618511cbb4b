"""The HUD over the table: at the start, mid-game with payouts landing, a rewarded video's ad
screen, and the crash notice."""


def _finish_guide(game):
    for _ in range(8):
        if "GuideDialog" not in game.state()["ui"]["dialogs"]:
            return
        game.ok("tap", x=270, y=480)
        game.ok("advance", seconds=0.7)


def shots(gallery):
    with gallery.game("--ad-seconds", "30") as game:
        game.ok("advance", seconds=1.0)
        _finish_guide(game)
        game.ok("advance", seconds=0.5)
        gallery.shoot(game, "start")
        for i in range(16):
            game.ok("tap", x=140 + (i % 4) * 85, y=500 + (i // 4) * 45)
            game.ok("advance", seconds=0.2)
        game.ok("advance", seconds=1.2)
        gallery.shoot(game, "midgame")
        game.ok("watchAd", point="VIDEO_SHAKE")
        game.ok("advance", seconds=1.2)
        gallery.shoot(game, "rewarded_ad")
    with gallery.game() as game:
        game.ok("advance", seconds=1.0)
        _finish_guide(game)
        game.ok("openDialog", dialog="CrashNoticeDialog",
                args=["Brimquay closed unexpectedly last time. A crash report was saved to "
                      "/home/player/.local/share/brimquay/crashes/crash-1766600000-4242.txt",
                      "/home/player/.local/share/brimquay/crashes/crash-1766600000-4242.txt"])
        game.ok("advance", seconds=0.8)
        gallery.shoot(game, "crash_notice")
