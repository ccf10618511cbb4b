"""The automation interface of the headless game: frames, state, errors, quit."""
import json
import sys
import os

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402


def test_steps_advance_and_state(exe):
    with bqdriver.Game(exe) as g:
        s0 = g.state()
        assert "app" in s0, s0
        a = g.ok("step", frames=10, id=1)
        assert a["frames"] == 10 and a["id"] == 1, a
        assert g.state()["app"]["frame"] == s0["app"]["frame"] + 10
        a = g.ok("advance", seconds=1.0)
        assert a["frames"] == 60, a
        t = g.state()["app"]["time"]
        assert abs(t - s0["app"]["time"] - 70 / 60.0) < 1e-3, t


def test_bad_commands_get_errors_and_the_game_goes_on(exe):
    with bqdriver.Game(exe) as g:
        bad = ["this is not json", "[]", json.dumps({"cmd": "teleport"}),
               json.dumps({"cmd": "step", "frames": "many"}),
               json.dumps({"cmd": "tap", "x": 10}),
               json.dumps({"cmd": "screenshot", "file": "/tmp/never.png"})]
        for line in bad:
            a = g.send_raw(line)
            assert a["ok"] is False and a["error"], (line, a)
        # Still alive and counting frames.
        assert g.ok("step", frames=2)["frames"] == 2
        assert g.proc.poll() is None


def test_quit_ends_the_process_cleanly(exe):
    g = bqdriver.Game(exe)
    g.ok("step", frames=3)
    assert g.ok("quit")["ok"] is True
    assert g.proc.wait(timeout=20) == 0
    g.close()


def test_end_of_input_ends_the_process(exe):
    g = bqdriver.Game(exe)
    g.ok("step")
    g.proc.stdin.close()
    assert g.proc.wait(timeout=20) == 0
    g.close()


if __name__ == "__main__":
    bqdriver.run([test_steps_advance_and_state,
                  test_bad_commands_get_errors_and_the_game_goes_on,
                  test_quit_ends_the_process_cleanly,
                  test_end_of_input_ends_the_process])
