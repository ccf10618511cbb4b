"""With "remoteSwitches" the desktop runs the phone's remote-switch path: the example of
docs/desktop-sdk.md starts with the remote crazy maximum, and a remote change of
"ab_ad_interval" is followed by the game."""
import json
import os
import re
import shutil
import tempfile

import bqdriver

DOC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                   "desktop-sdk.md")


def doc_example():
    with open(DOC) as f:
        text = f.read()
    block = re.search(r"## Settings file\s+```json\n(.*?)```", text, re.S)
    assert block, "no settings example in the doc"
    return json.loads(block.group(1))


def test_documented_example_runs_the_remote_path(exe):
    tmp = tempfile.mkdtemp(prefix="bq-remote-")
    try:
        config = os.path.join(tmp, "sdk.json")
        example = doc_example()
        assert example.get("remoteSwitches") is True, "the example shows the remote path"
        with open(config, "w") as f:
            json.dump(example, f)
        with bqdriver.Game(exe, "--sdk-config", config) as g:
            g.ok("advance", seconds=2)
            s = g.state()
            assert s["sdk"]["desktop"]["remoteSwitches"] is True, s["sdk"]
            assert s["crazyMode"]["MAX_ENERGY"] == 120, s["crazyMode"]
            g.ok("sdk", ab_ad_interval={"crazy_on": 90})
            g.ok("advance", seconds=1)
            assert g.state()["crazyMode"]["MAX_ENERGY"] == 90
        # Without the key the test switches win, as before.
        del example["remoteSwitches"]
        with open(config, "w") as f:
            json.dump(example, f)
        with bqdriver.Game(exe, "--sdk-config", config) as g:
            g.ok("advance", seconds=2)
            assert g.state()["crazyMode"]["MAX_ENERGY"] == 150
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_documented_example_runs_the_remote_path])
