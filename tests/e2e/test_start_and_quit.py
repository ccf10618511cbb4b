"""A start, a little play and a normal quit end cleanly: exit 0 and nothing reported on the way
out. scripts/test also runs it against the sanitizer build, where teardown faults show."""
import bqdriver

SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "runtime error:")


def test_start_play_and_quit_exit_cleanly(exe):
    g = bqdriver.Game(exe)
    g.ok("step", frames=2)
    g.ok("useFree", point="VIDEO_OBTAIN_COIN")
    g.ok("mysteryReward", type=0)
    g.ok("collectMystery")
    g.ok("state")
    rc = g.close()
    err = "".join(g.stderr)
    assert rc == 0, "exit %s:\n%s" % (rc, err[-3000:])
    for mark in SANITIZER_MARKS:
        assert mark not in err, err[-3000:]


if __name__ == "__main__":
    bqdriver.run([test_start_play_and_quit_exit_cleanly])
