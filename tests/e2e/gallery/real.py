"""The real-prize activity: its main dialog (prizes, bubbles, spin board), a reward pop-up and
the chip flight after it, the running spin light, the prize pictures, the ball exchange, the
rules, the lucky package and the announcement shown before a round can start. Waits are kept
to what the show animations need: windowed frames are slow under a software renderer."""
import json
import os
import tempfile

SDK = {"real_reward": {"lucky_gift_switch": 1, "lucky_gift_open": 1},
       "audit_mode": {"audit_mode_switch": 0}}
SHOW = 0.45  # a dialog's show animation


def shots(gallery):
    cfg = os.path.join(tempfile.mkdtemp(prefix="bq-real-"), "sdk.json")
    with open(cfg, "w") as f:
        json.dump(SDK, f)
    with gallery.game("--sdk-config", cfg) as game:
        game.ok("advance", seconds=2.05)  # the switch arrives, then the round starts
        game.ok("realPackage", action="open")
        game.ok("realPackage", action="free")
        game.ok("openDialog", dialog="RealMainDialog", args=[1])
        game.ok("advance", seconds=SHOW)
        gallery.shoot(game, "main")
        # A bubble's chip: the reward pop-up, then the chip flight on the main dialog.
        game.ok("realBubble", index=5)
        game.ok("advance", seconds=SHOW)
        gallery.shoot(game, "reward")
        game.ok("click", dialog="PrizeRewardDialog", path="m_btnClaim")
        game.ok("advance", seconds=0.7)
        gallery.shoot(game, "chip_flight")
        game.ok("openDialog", dialog="RealPrizeInfoDialog", args=[1])
        game.ok("advance", seconds=SHOW)
        gallery.shoot(game, "prize_pictures")
        game.ok("click", dialog="RealPrizeInfoDialog", path="m_btnClose")
        game.ok("openDialog", dialog="RealPrizeRedeemDialog", args=[11])
        game.ok("advance", seconds=SHOW)
        gallery.shoot(game, "ball_exchange")
        game.ok("click", dialog="RealPrizeRedeemDialog", path="m_btnClose")
        game.ok("openDialog", dialog="RealRuleDialog", args=[1])
        game.ok("advance", seconds=SHOW)
        gallery.shoot(game, "rules")
        game.ok("click", dialog="RealRuleDialog", path="m_btnClose")
        # Down to the spin board; the light runs over the open slots.
        game.ok("swipe", x0=270, y0=850, x1=270, y1=150, frames=12)
        game.ok("realSpin")
        game.ok("advance", seconds=0.5)
        gallery.shoot(game, "spin_running")
        game.ok("click", dialog="RealMainDialog", path="topBg.m_btnBack")
        game.ok("openDialog", dialog="LuckyPackageDialog")
        game.ok("advance", seconds=SHOW)
        gallery.shoot(game, "lucky_package")
    # Before a round can start: the announcement (the default condition needs $95).
    with open(cfg, "w") as f:
        json.dump({"real_reward": {"lucky_gift_switch": 1}}, f)
    with gallery.game("--sdk-config", cfg) as game:
        game.ok("openDialog", dialog="RealForeshowDialog")
        game.ok("advance", seconds=SHOW)
        gallery.shoot(game, "announcement")
