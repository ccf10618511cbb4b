"""The real-prize activity: its main dialog (prizes, bubbles, spin board), a spin's reward
pop-up, the announcement, the prize pictures, the ball exchange, the rules and the lucky
package."""
import json
import os
import tempfile

SDK = {"real_reward": {"lucky_gift_switch": 1, "lucky_gift_open": 1},
       "audit_mode": {"audit_mode_switch": 0}}


def shots(gallery):
    cfg = os.path.join(tempfile.mkdtemp(prefix="bq-real-"), "sdk.json")
    with open(cfg, "w") as f:
        json.dump(SDK, f)
    with gallery.game("--sdk-config", cfg) as game:
        game.ok("advance", seconds=2.5)  # the switch, then the round
        game.ok("realBubble", index=5)
        game.ok("realPackage", action="open")
        game.ok("realPackage", action="free")
        game.ok("advance", seconds=0.2)
        game.ok("openDialog", dialog="RealMainDialog", args=[1])
        game.ok("advance", seconds=1.0)
        gallery.shoot(game, "main")
        # Down to the spin board.
        game.ok("swipe", x0=270, y0=850, x1=270, y1=150, frames=20)
        game.ok("advance", seconds=1.0)
        game.ok("realSpin")
        game.ok("advance", seconds=0.6)
        gallery.shoot(game, "spin_running")
        game.ok("advance", seconds=5.0)
        gallery.shoot(game, "spin_reward")
        game.ok("click", dialog="PrizeRewardDialog", path="m_btnClaim")
        game.ok("advance", seconds=0.9)
        gallery.shoot(game, "chip_flight")
        game.ok("advance", seconds=2.0)
        game.ok("openDialog", dialog="RealPrizeInfoDialog", args=[1])
        game.ok("advance", seconds=0.6)
        gallery.shoot(game, "prize_pictures")
        game.ok("click", dialog="RealPrizeInfoDialog", path="m_btnClose")
        game.ok("openDialog", dialog="RealPrizeRedeemDialog", args=[11])
        game.ok("advance", seconds=0.6)
        gallery.shoot(game, "ball_exchange")
        game.ok("click", dialog="RealPrizeRedeemDialog", path="m_btnClose")
        game.ok("openDialog", dialog="RealRuleDialog", args=[1])
        game.ok("advance", seconds=0.6)
        gallery.shoot(game, "rules")
        game.ok("click", dialog="RealRuleDialog", path="m_btnClose")
        game.ok("click", dialog="RealMainDialog", path="topBg.m_btnBack")
        game.ok("advance", seconds=0.5)
        game.ok("openDialog", dialog="LuckyPackageDialog")
        game.ok("advance", seconds=0.6)
        gallery.shoot(game, "lucky_package")
        game.ok("click", dialog="LuckyPackageDialog", path="m_btnClose")
        game.ok("advance", seconds=0.5)
    # Before a round can start: the announcement.
    with open(cfg, "w") as f:
        json.dump({"real_reward": {"lucky_gift_switch": 1, "lucky_gift_open": 3}}, f)
    with gallery.game("--sdk-config", cfg) as game:
        game.ok("advance", seconds=1.5)
        game.ok("openDialog", dialog="RealForeshowDialog")
        game.ok("advance", seconds=0.6)
        gallery.shoot(game, "announcement")
