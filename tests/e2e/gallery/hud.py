"""The HUD over the table: at the start, mid-game with payouts landing, in crazy mode, a
rewarded video's ad screen, and the crash notice."""
import bqdriver


def shots(gallery):
    with gallery.game("--ad-seconds", "30") as game:
        game.ok("advance", seconds=1.0)
        bqdriver.finish_tutorial(game)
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
    # Crazy mode from the developer panel.
    with gallery.game("--dev") as game:
        game.ok("advance", seconds=1.0)
        bqdriver.finish_tutorial(game)
        game.ok("openDialog", dialog="TestModeDialog")
        game.ok("advance", seconds=0.7)
        game.ok("click", path="TestModeDialog.list.EnterCrazyMode")
        game.ok("advance", seconds=0.6)
        for close in ("TestModeDialog.frame.closeButton", "TestModeDialog.closeButton"):
            if game.cmd("click", path=close).get("ok"):
                break
        game.ok("advance", seconds=0.4)
        for i in range(8):
            game.ok("tap", x=140 + (i % 4) * 85, y=500 + (i // 4) * 45)
            game.ok("advance", seconds=0.25)
        game.ok("advance", seconds=1.0)
        gallery.shoot(game, "crazy_mode")
    with gallery.game() as game:
        game.ok("advance", seconds=1.0)
        bqdriver.finish_tutorial(game)
        game.ok("openDialog", dialog="CrashNoticeDialog",
                args=["Brimquay closed unexpectedly last time. A crash report was saved to "
                      "/home/player/.local/share/brimquay/crashes/crash-1766600000-4242.txt",
                      "/home/player/.local/share/brimquay/crashes/crash-1766600000-4242.txt"])
        game.ok("advance", seconds=0.8)
        gallery.shoot(game, "crash_notice")
