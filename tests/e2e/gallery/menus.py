"""Tutorial steps, rating request, settings (and its language list), rules pages and the
developer panel."""


def shots(gallery):
    with gallery.game("--dev") as game:
        game.ok("advance", seconds=1.0)
        if "GuideDialog" not in game.state()["ui"]["dialogs"]:
            game.ok("openDialog", dialog="GuideDialog", args=[True])
        game.ok("advance", seconds=0.7)
        for step in range(1, 5):
            gallery.shoot(game, "guide_%d" % step)
            game.ok("tap", x=270, y=700)
            game.ok("advance", seconds=0.6)
        game.ok("advance", seconds=0.6)

        game.ok("openDialog", dialog="EvaluateDialog", args=[2])
        game.ok("advance", seconds=0.7)
        gallery.shoot(game, "rating")
        game.ok("click", path="EvaluateDialog.starList.node4")
        gallery.shoot(game, "rating_five_stars")
        game.ok("click", path="EvaluateDialog.m_btnClose")
        game.ok("advance", seconds=0.4)
        game.ok("openDialog", dialog="EvaluateDialog", args=[1])
        game.ok("advance", seconds=0.7)
        game.ok("click", path="EvaluateDialog.starList.node2")
        gallery.shoot(game, "rating_feedback")
        game.ok("click", path="EvaluateDialog.m_btnClose")
        game.ok("advance", seconds=0.4)

        game.ok("openDialog", dialog="SettingDialog")
        game.ok("advance", seconds=0.7)
        game.ok("click", path="SettingDialog.m_btnSound")
        gallery.shoot(game, "settings")
        game.ok("click", path="SettingDialog.m_btnLanguage")
        gallery.shoot(game, "settings_languages")
        game.ok("click", path="SettingDialog.m_btnLanguage.l_en")
        game.ok("click", path="SettingDialog.m_btnSound")
        game.ok("click", path="SettingDialog.frame.closeButton")
        game.ok("advance", seconds=0.4)

        for page, name in ((1, "rules"), (3, "rules_slot"), (4, "rules_lucky_package"),
                           (6, "rules_lucky_spin")):
            game.ok("openDialog", dialog="GameInstructionsDialog", args=[page])
            game.ok("advance", seconds=0.8)
            gallery.shoot(game, name)
            game.ok("click", path="GameInstructionsDialog.closeBtn")
            game.ok("advance", seconds=0.4)

        game.ok("openDialog", dialog="TestModeDialog")
        game.ok("advance", seconds=0.7)
        gallery.shoot(game, "test_panel")
