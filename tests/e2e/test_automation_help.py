"""`help` lists every command of the running game, built in or added by a layer, each with a
line on its fields."""
import bqdriver


def test_help_describes_every_command(exe):
    with bqdriver.Game(exe) as g:
        commands = g.ok("help")["commands"]
        for name in ("step", "state", "quit", "help", "openDialog", "showTips", "watchAd",
                     "useFree", "buyFeature", "mysteryReward", "collectMystery", "redeem",
                     "analytics"):
            assert name in commands, name
        undescribed = [n for n, h in commands.items() if not h or "no description" in h]
        assert not undescribed, "commands without a description: %s" % undescribed
        # Each listed command exists: an unknown one would answer "unknown command".
        for name in commands:
            if name in ("quit", "screenshot", "window"):
                continue
            answer = g.cmd(name)
            assert "unknown command" not in answer.get("error", ""), (name, answer)


if __name__ == "__main__":
    bqdriver.run([test_help_describes_every_command])
