"""The loading screen of the first launch, the consent dialog when the box is left unticked,
and the open ad that covers the table from the second launch on."""
import shutil
import tempfile


def _until_table(game):
    for _ in range(600):
        if "loading" not in game.state().get("hud", {}):
            return
        game.ok("advance", seconds=0.05)
    raise AssertionError("still on the loading screen")


def shots(gallery):
    data = tempfile.mkdtemp(prefix="bq-gallery-loading-")
    try:
        with gallery.game("--scene", "loading", data=data) as game:
            game.ok("advance", seconds=1.5)
            gallery.shoot(game, "first_launch")
            game.ok("click", path="LoadingSceneUI.mTextBtnNode.m_btn")
            game.ok("advance", seconds=3.0)  # the check of second 4 asks
            game.ok("advance", seconds=0.8)
            gallery.shoot(game, "consent")
            game.ok("click", path="LoadingPrivacyDialog.m_btnYes")
            game.ok("advance", seconds=0.5)
            _until_table(game)
        with gallery.game("--scene", "loading", "--ad-seconds", "30", data=data) as game:
            game.ok("advance", seconds=1.2)
            gallery.shoot(game, "later_launch")
            game.ok("advance", seconds=3.0)
            _until_table(game)
            game.ok("advance", seconds=0.8)
            gallery.shoot(game, "open_ad")
    finally:
        shutil.rmtree(data, ignore_errors=True)
