"""The redeem screens and the collection screen: goals in progress and reached, the address
entry empty and filled, the success notice, the history empty and with a request, the
instructions, and the collection tabs with a few items owned."""


def _open(game, dialog):
    game.ok("openDialog", dialog=dialog)
    game.ok("advance", seconds=0.8)  # show animation and the cards' entrance


def _close(game, dialog):
    game.ok("click", path=dialog + ".m_btnClose")
    game.ok("advance", seconds=0.4)


def _finish_guide(game):
    for _ in range(8):  # the first start's tutorial: a tap moves it on
        if "GuideDialog" not in game.state()["ui"]["dialogs"]:
            return
        game.ok("tap", x=270, y=480)
        game.ok("advance", seconds=0.7)


def shots(gallery):
    with gallery.game("--dev", "--scene", "main") as game:
        game.ok("advance", seconds=1.0)
        _finish_guide(game)
        game.ok("advance", seconds=0.5)
        _open(game, "RedeemDialog")
        gallery.shoot(game, "goals")
        _open(game, "RedeemInstructionsDialog")
        gallery.shoot(game, "instructions")
        _close(game, "RedeemInstructionsDialog")
        _open(game, "RedeemRecordDialog")
        gallery.shoot(game, "history_empty")
        _close(game, "RedeemRecordDialog")
        _close(game, "RedeemDialog")

        # Enough gold and cash for both balance goals; a goal card opens the address entry.
        game.ok("setBalances", gold=2000000, cash=12500000)
        game.ok("showRedeemPage")
        game.ok("advance", seconds=0.9)
        gallery.shoot(game, "goals_reached")
        game.ok("click", path="RedeemDialog.m_redeemList.goal2")
        game.ok("advance", seconds=0.6)
        gallery.shoot(game, "address_empty")
        game.ok("text", text="jo.player")
        gallery.shoot(game, "address_invalid")
        game.ok("text", text="@example.com")
        gallery.shoot(game, "address_valid")
        game.ok("click", path="RedeemPaypalDialog.btnOK")
        game.ok("advance", seconds=0.8)
        gallery.shoot(game, "success")
        game.ok("click", path="CashoutSuccessDialog.btnOK")
        game.ok("advance", seconds=0.4)
        gallery.shoot(game, "goals_after_request")
        game.ok("click", path="RedeemDialog.m_btnRecord")
        game.ok("advance", seconds=0.8)
        gallery.shoot(game, "history")

    # The demo table has no HUD to take the items off the queue, so they are collected here.
    with gallery.game("--dev", "--scene", "demo") as game:
        game.ok("step", frames=30)
        for t, flag in ((2, 1), (2, 4), (2, 7), (1, 2), (1, 5), (0, 0), (0, 0), (3, 0)):
            game.ok("mysteryReward", type=t, flagIndex=flag)
            game.ok("collectMystery")
        _open(game, "CollectInfoDialog")
        gallery.shoot(game, "collection_bundles")
        for tab, name in ((2, "chips"), (3, "animals"), (4, "gift_cards")):
            game.ok("click", path="CollectInfoDialog.tabNode.tab%d" % tab)
            game.ok("advance", seconds=0.3)
            gallery.shoot(game, "collection_" + name)
