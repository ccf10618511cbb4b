"""The shake, wall and coin offers on every page, the coin shower, the slot-again offer, the
crazy-mode reward (waiting, spinning, result, audit mode) and the mystery item of every kind
with the animal pop-up. One game, short waits: windowed frames are dear."""
import json
import os
import tempfile

import bqdriver

FEATURES = (("ShakeDialog", "VIDEO_SHAKE", "shake"), ("WallDialog", "VIDEO_WALL", "wall"),
            ("ObtainCoinDialog", "VIDEO_OBTAIN_COIN", "coin"))


def _open(game, dialog, args=None, settle=0.65):
    """Offers take touches (and so their close button) once their 0.6 s show has run."""
    game.ok("openDialog", dialog=dialog, args=args or [])
    game.ok("advance", seconds=settle)


def _close(game, dialog):
    game.ok("click", path=dialog + ".frame.closeButton")
    game.ok("advance", seconds=0.25)


def _page(game, dialog):
    return game.state()["offers"][dialog]["page"]


def _feature_pages(gallery, game):
    """The day's counts decide the page, and audit mode takes the purchases away."""
    for dialog, point, tag in FEATURES:
        _open(game, dialog)
        gallery.shoot(game, tag + "_free")
        for counts, audit, page in (({"free": 1}, False, "all_valid"),
                                    ({}, True, "ad_valid"),
                                    ({"plays": 49}, False, "buy_valid"),
                                    ({"buys": 1}, False, "no_valid")):
            game.ok("sdk", auditModeSwitch=audit)
            game.ok("addAdCounts", point=point, **counts)
            game.ok("step", frames=3)
            assert _page(game, dialog) == page, (dialog, page)
            gallery.shoot(game, tag + "_" + page)
        _close(game, dialog)


def _coin_shower(gallery, game):
    game.ok("setBalances", coins=0)
    _open(game, "ObtainCoinDialog")
    game.ok("click", path="ObtainCoinDialog.freeBtn")
    game.ok("advance", seconds=0.6)
    gallery.shoot(game, "coin_shower_burst")
    game.ok("advance", seconds=1.0)
    gallery.shoot(game, "coin_shower_flight")
    game.ok("advance", seconds=1.0)


def _slot_again(gallery, game):
    _open(game, "SlotAgainDialog", settle=0.45)
    gallery.shoot(game, "slot_again_free")
    game.ok("click", path="SlotAgainDialog.freeBtn")
    game.ok("advance", seconds=0.3)
    _open(game, "SlotAgainDialog", settle=1.4)
    gallery.shoot(game, "slot_again_ad")
    game.ok("click", path="SlotAgainDialog.noThanksBtn")
    game.ok("advance", seconds=0.3)


def _crazy(gallery, game):
    _open(game, "CrazyRewardDialog", [15000, 12345], settle=0.45)
    gallery.shoot(game, "crazy_free")
    game.ok("advance", seconds=0.6)  # the buttons' 1 s guard
    game.ok("click", path="CrazyRewardDialog.freeBtn")
    game.ok("advance", seconds=1.58)  # full speed, between two cells
    gallery.shoot(game, "crazy_spinning")
    for _ in range(40):
        if game.state()["offers"]["CrazyRewardDialog"]["resultShown"]:
            break
        game.ok("advance", seconds=0.1)
    game.ok("advance", seconds=1.7)
    gallery.shoot(game, "crazy_result")
    game.ok("advance", seconds=0.5)
    _open(game, "CrazyRewardDialog", [8200, 0], settle=1.35)
    gallery.shoot(game, "crazy_ad")
    game.ok("click", path="CrazyRewardDialog.noThanksBtn")
    game.ok("advance", seconds=0.3)


def _mystery(gallery, game):
    for args, tag in (([0, 0], "bundle"), ([1, 4], "chip"), ([3, 0], "card"), ([2, 6], "animal")):
        # The decline shows after 3 s: waited for once.
        _open(game, "MysteryItemDialog", args, settle=3.3 if tag == "card" else 0.45)
        gallery.shoot(game, "mystery_" + tag)
        game.ok("click", path="MysteryItemDialog.getBtn")
        if tag == "animal":
            game.ok("advance", seconds=1.0)
            gallery.shoot(game, "mystery_animal_popup")
            game.ok("advance", seconds=2.1)
        game.ok("advance", seconds=0.4)


def _crazy_audit(gallery, game):
    """In audit mode the strip stays hidden and the result shows at once."""
    game.ok("sdk", auditModeSwitch=True)
    _open(game, "CrazyRewardDialog", [24000, 31500], settle=1.35)
    gallery.shoot(game, "crazy_audit")
    game.ok("click", path="CrazyRewardDialog.m_btnYes")
    game.ok("advance", seconds=1.7)
    gallery.shoot(game, "crazy_audit_result")


def shots(gallery):
    # No rating request between the shots: it would queue after the first mystery item.
    fd, cfg = tempfile.mkstemp(prefix="bq-offers-", suffix=".json")
    with os.fdopen(fd, "w") as f:
        json.dump({"openRate": False}, f)
    try:
        with gallery.game("--sdk-config", cfg) as game:
            game.ok("step", frames=20)
            bqdriver.finish_tutorial(game)
            game.ok("advance", seconds=0.3)
            _coin_shower(gallery, game)
            _feature_pages(gallery, game)
            _slot_again(gallery, game)
            _crazy(gallery, game)
            _mystery(gallery, game)
            _crazy_audit(gallery, game)
    finally:
        os.remove(cfg)
