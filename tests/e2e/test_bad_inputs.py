"""Hostile or meaningless input is refused with a clear answer and never kills the game: numbers
too large for any type, numbers that would wrap, endless files and values that are no number."""
import json
import os
import shutil
import subprocess
import tempfile

import bqdriver

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")


def start(exe, *args, data, frames="2"):
    return subprocess.run([exe, "--headless", "--frames", frames, "--data-dir", data, *args],
                          capture_output=True, text=True, timeout=60)


def test_automation_refuses_and_goes_on(exe):
    with bqdriver.Game(exe) as g:
        cases = [
            '{"cmd":"state","x":1e999}',
            '{"cmd":"mysteryReward","type":4294967298}',
            '{"cmd":"redeem","id":4294967298,"mail":"a@example.com"}',
            '{"cmd":"sdk","addNtpSeconds":18446744073709551615}',
        ]
        for line in cases:
            answer = g.send_raw(line)
            assert answer.get("ok") is False and answer.get("error"), (line, answer)
        s = g.state()
        assert s["mysteryItem"]["waitForRewardList"] == [], "nothing was taken as type 2"
        assert s["redeem"]["cashOutRecords"] == []


def test_reading_the_state_does_not_choose_the_profile(exe):
    with bqdriver.Game(exe) as g:
        assert [g.state()["game"]["version"] for _ in range(2)] == [0, 0]


def test_start_up_refuses_bad_values(exe):
    tmp = tempfile.mkdtemp(prefix="bq-bad-")
    try:
        res = os.path.join(tmp, "resources")
        shutil.copytree(SRC, res)
        data = os.path.join(tmp, "data")
        table = os.path.join(res, "jsonmeta", "pusher_global_setting.json")
        with open(table) as f:
            text = f.read()
        with open(table, "w") as f:
            f.write(text.replace('"animalCount":', '"animalCount": 1e999, "x":', 1))
        r = start(exe, "--resources", res, data=data)
        assert r.returncode == 3 and "pusher_global_setting.json" in r.stderr, (r.returncode,
                                                                                r.stderr)
        with open(table, "w") as f:
            f.write(text)
        scene = os.path.join(res, "scenes", "demo.json")
        with open(scene) as f:
            s = json.load(f)
        with open(scene, "w") as f:
            f.write(json.dumps(s)[:-1] + ', "physics": {"gravity": 1e999}}')
        r = start(exe, "--resources", res, "--scene", "demo", data=data)
        assert r.returncode == 1 and "demo.json" in r.stderr and "invalid JSON" in r.stderr, \
            (r.returncode, r.stderr)

        config = os.path.join(tmp, "sdk.json")
        with open(config, "w") as f:
            json.dump({"crazyModeEnergy": 18446744073709551615}, f)
        for args, code, says in [
            (("--sdk-config", config), 2, "crazyModeEnergy"),
            (("--sdk-config", "/dev/zero"), 2, "larger than"),
            (("--fixed-dt", "nan"), 2, "--fixed-dt"),
            (("--ad-seconds", "nan"), 2, "--ad-seconds"),
        ]:
            r = start(exe, *args, data=data)
            assert r.returncode == code and says in r.stderr, (args, r.returncode, r.stderr)
        if os.path.exists("/dev/full"):
            g = bqdriver.Game(exe, "--analytics-log", "/dev/full")
            for _ in range(3):
                g.ok("mysteryReward", type=0)
                g.ok("collectMystery")  # an analytics event each
            assert len(g.ok("analytics")["events"]) == 3, "the events stay in memory"
            g.close()
            said = "".join(g.stderr).count("cannot be written")
            assert said == 1, "the first failed write is reported once: %d" % said
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_automation_refuses_and_goes_on,
                  test_reading_the_state_does_not_choose_the_profile,
                  test_start_up_refuses_bad_values])
