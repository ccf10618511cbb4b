"""The headless game starts the core, runs frames, quits cleanly on a signal, refuses bad
command-line values with exit code 2 and survives a corrupt saved record."""
import base64
import json
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading

BIN = sys.argv[1]
RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
failures = []


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL:", what, detail)


def run(args, data, stdin=None, timeout=60):
    return subprocess.run([BIN, "--headless", "--resources", RES, "--data-dir", data] + args,
                          input=stdin, capture_output=True, text=True, timeout=timeout)


def bad_values(data):
    for args, name in [(["--frames", "abc"], "--frames"), (["--frames", "-3"], "--frames"),
                       (["--frames", "2.5"], "--frames"), (["--seed", "x"], "--seed"),
                       (["--fixed-dt", "0"], "--fixed-dt"), (["--target-fps", "0"], "--target-fps"),
                       (["--coin-contacts", "fast"], "--coin-contacts"),
                       (["--push-out", "maybe"], "--push-out")]:
        r = run(args, data)
        check(r.returncode == 2, f"{args} exits 2", f"rc={r.returncode}")
        first = r.stderr.strip().splitlines()[0] if r.stderr.strip() else ""
        check(first.startswith(name + ":") and args[1] in first and len(first) < 120,
              f"{args} names the option and the value in one short line", repr(first))


def frames_and_state(data):
    r = run(["--frames", "30", "--fixed-dt", "0.02"], data)
    check(r.returncode == 0, "--frames 30 exits 0", r.stderr)
    cmds = [{"cmd": "step", "frames": 61}, {"cmd": "state"}, {"cmd": "quit"}]
    r = run(["--automation", "--fixed-dt", "0.016666667"], data,
            stdin="".join(json.dumps(c) + "\n" for c in cmds))
    answers = [json.loads(l) for l in r.stdout.splitlines() if l.strip()]
    check(r.returncode == 0 and len(answers) == 3, "automation run", r.stdout + r.stderr)
    if len(answers) == 3:
        state = answers[1]["state"]
        player = state.get("player", {})
        check(player.get("isInit") is True and player.get("isInitAllPresenter") is True,
              "state shows the started player root", json.dumps(player))
        for key in ["pusherHand", "crazyMode", "reward", "slot", "world", "game", "mysteryItem",
                    "redeem", "ad"]:
            check(key in state, f"state has {key}")
        # 61 frames of 1/60 s: one tick has happened and a little time is carried.
        check(0 <= player.get("secondTickInterval", -1) < 0.1, "one-second tick carried",
              json.dumps(player))


def signal_quits(data):
    for sig in (signal.SIGTERM, signal.SIGINT):
        p = subprocess.Popen([BIN, "--headless", "--resources", RES, "--data-dir", data],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        # Signal only once the game runs (its handlers are in place before the scene starts);
        # a fixed sleep raced with slow start-ups on loaded machines.
        ready = threading.Event()
        err_lines = []

        def read_err():
            for line in p.stderr:
                err_lines.append(line)
                if "started" in line:
                    ready.set()

        reader = threading.Thread(target=read_err, daemon=True)
        reader.start()
        check(ready.wait(60), f"the game starts before {sig.name}", "".join(err_lines))
        p.send_signal(sig)
        try:
            p.wait(timeout=10)
            reader.join(5)
            check(p.returncode == 0, f"{sig.name} ends the run cleanly",
                  f"rc={p.returncode} {''.join(err_lines)}")
        except subprocess.TimeoutExpired:
            p.kill()
            check(False, f"{sig.name} ends the run")


def corrupt_save(data):
    os.makedirs(data, exist_ok=True)
    db = os.path.join(data, "prefs.sqlite")
    run(["--frames", "1"], data)  # creates the store
    bad = "this is %% not base64"
    good_ad = base64.b64encode(b"{}").decode()
    with sqlite3.connect(db) as c:
        c.execute("INSERT OR REPLACE INTO prefs(key, is_int, value) VALUES(?, 0, ?)",
                  ("Kelpwick_GameData", bad))
        c.execute("INSERT OR REPLACE INTO prefs(key, is_int, value) VALUES(?, 0, ?)",
                  ("Kelpwick_AdData", good_ad))
    r = run(["--frames", "5", "--fixed-dt", "0.02"], data)
    check(r.returncode == 0, "a corrupt record does not stop the game", r.stderr)
    check("Kelpwick_GameData" in r.stderr and "corrupt" in r.stderr, "a warning names the record",
          r.stderr)
    with sqlite3.connect(db) as c:
        rows = dict(c.execute("SELECT key, value FROM prefs").fetchall())
    check(rows.get("Kelpwick_GameData.corrupt") == bad, "the bad text is kept aside", str(rows))
    check("Kelpwick_AdData.corrupt" not in rows, "good records are left alone", str(rows))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        bad_values(os.path.join(tmp, "a"))
        frames_and_state(os.path.join(tmp, "b"))
        signal_quits(os.path.join(tmp, "c"))
        corrupt_save(os.path.join(tmp, "d"))
    print("failures:", len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
