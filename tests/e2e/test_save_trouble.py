"""A save the store cannot read does not stop the game: it is kept aside, a new one starts and
the player is told once on the first screen."""
import os
import shutil
import tempfile

import bqdriver


def test_damaged_store_is_set_aside_and_the_player_told(exe):
    data = tempfile.mkdtemp(prefix="bq-damaged-")
    try:
        for damage in (b"G" * 5000, b"SQLite format 3\x00" + b"\x01" * 300):
            store = os.path.join(data, "prefs.sqlite")
            with open(store, "wb") as f:
                f.write(damage)
            with bqdriver.Game(exe, data=data) as g:
                g.ok("step", frames=3)
                s = g.state()
                aside = s["save"]["setAside"]
                assert aside and os.path.exists(aside), s["save"]
                with open(aside, "rb") as f:
                    assert f.read() == damage, "the damaged file is kept as it was"
                assert len(s["save"]["notices"]) == 1, s["save"]
                assert s["ui"]["tips"] >= 1, s["ui"]
                # The fresh store works: a change survives a restart.
                g.ok("useFree", point="VIDEO_OBTAIN_COIN")
            with bqdriver.Game(exe, data=data) as g:
                s = g.state()
                assert s["save"]["setAside"] == "" and s["save"]["notices"] == [], s["save"]
                assert s["game"]["coinCount"] == 100, s["game"]
            shutil.rmtree(data)
            os.makedirs(data)
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_damaged_store_is_set_aside_and_the_player_told])
