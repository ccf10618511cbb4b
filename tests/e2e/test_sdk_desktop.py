"""The desktop SDK from the outside: its settings file (and a clear refusal of a bad one),
the automation "sdk" and "analytics" commands, days away through a network time shift, the
analytics log, and a crash report after a fatal signal that the next start points to."""
import json
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

BIN = sys.argv[1]
RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
failures = []


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL:", what, detail)


def run(args, data, cmds=None, timeout=60):
    stdin = None
    if cmds is not None:
        args = ["--automation", "--fixed-dt", "0.016666667"] + args
        stdin = "".join(json.dumps(c) + "\n" for c in cmds)
    r = subprocess.run([BIN, "--headless", "--resources", RES, "--data-dir", data] + args,
                       input=stdin, capture_output=True, text=True, timeout=timeout)
    answers = [json.loads(l) for l in r.stdout.splitlines() if l.strip()]
    return r, answers


def bad_settings(tmp):
    data = os.path.join(tmp, "bad")
    cases = [("{\"log\": tru", "not valid JSON"), ("{\"logg\": true}", "unknown setting"),
             ("{\"numerical_version\": \"300\"}", "numerical_version")]
    for text, reason in cases:
        path = os.path.join(tmp, "bad.json")
        with open(path, "w") as f:
            f.write(text)
        r, _ = run(["--sdk-config", path, "--frames", "1"], data)
        check(r.returncode == 2, f"bad settings {text!r} exit 2", f"rc={r.returncode}")
        check("--sdk-config" in r.stderr and reason in r.stderr and path in r.stderr,
              f"bad settings {text!r} are named", r.stderr)
    r, _ = run(["--sdk-config", os.path.join(tmp, "missing.json"), "--frames", "1"], data)
    check(r.returncode == 2 and "cannot be read" in r.stderr, "missing settings file", r.stderr)
    r, _ = run(["--ad-seconds", "soon", "--frames", "1"], data)
    check(r.returncode == 2, "bad --ad-seconds exits 2", r.stderr)


def settings_and_days_away(tmp):
    data = os.path.join(tmp, "play")
    cfg = os.path.join(tmp, "sdk.json")
    with open(cfg, "w") as f:
        json.dump({"crazyModeEnergy": 150, "real_reward": {"lucky_gift_switch": 0}}, f)
    log = os.path.join(tmp, "events.jsonl")
    cmds = [
        {"cmd": "step", "frames": 130},
        {"cmd": "state"},
        {"cmd": "sdk", "addNtpSeconds": 3 * 86400},
        {"cmd": "step", "frames": 70},
        {"cmd": "state"},
        {"cmd": "sdk", "numerical_version": 300, "ab_ad_interval": "not json"},
        {"cmd": "sdk", "nonsense": 1},
        {"cmd": "analytics"},
        {"cmd": "quit"},
    ]
    r, a = run(["--sdk-config", cfg, "--analytics-log", log], data, cmds)
    check(r.returncode == 0 and len(a) == len(cmds), "automation run", r.stdout + r.stderr)
    if len(a) != len(cmds):
        return
    s1 = a[1]["state"]
    check(s1["player"]["gameSdkData"]["crazyModeEnergy"] == 150, "settings file switch used",
          json.dumps(s1["player"]["gameSdkData"]))
    check(s1["sdk"]["testMode"] is False and s1["sdk"]["needLog"] is False,
          "players get no test mode and no debug log", json.dumps(s1["sdk"]))
    check(s1["sdk"]["desktop"]["remote"]["real_reward"] == '{"lucky_gift_switch":0}',
          "remote content from the settings file", json.dumps(s1["sdk"]))
    t1 = s1["clock"]["curTime"]
    check(t1 > 1555100000 and s1["clock"]["playTime"] >= 1, "the clock runs", json.dumps(s1["clock"]))
    check(a[2]["ok"] and a[2]["ntpTime"] // 1000 >= t1 + 3 * 86400 - 5, "network time shifted",
          json.dumps(a[2]))
    s2 = a[4]["state"]
    t2 = s2["clock"]["curTime"]
    # Fixed-dt frames run ahead of the wall clock by a few seconds; network time never goes back.
    check(t2 - t1 >= 3 * 86400 - 10, "three days passed on the game clock", f"{t1} -> {t2}")
    check(0 < s2["clock"]["countdownNewDay"] <= 25 * 3600 and s2["clock"]["nextNewDay"] > t2,
          "next new day lies ahead", json.dumps(s2["clock"]))
    check(a[5]["ok"] and a[5]["sdk"]["testData"]["numerical_version"] == 300,
          "sdk command sets a switch", json.dumps(a[5]))
    check(a[6]["ok"] is False and "unknown setting" in a[6].get("error", ""),
          "sdk command refuses unknown keys", json.dumps(a[6]))
    check(a[7]["ok"] and isinstance(a[7]["events"], list), "analytics command", json.dumps(a[7]))
    with open(log) as f:
        lines = [json.loads(l) for l in f if l.strip()]
    check(len(lines) == len(a[7]["events"]) and all("name" in l and "text" in l for l in lines),
          "analytics log has one JSON line per recorded event", f"{len(lines)} lines")


def crash_report(tmp):
    data = os.path.join(tmp, "crash")
    # No core file: the report is what is being tested.
    no_core = lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    p = subprocess.Popen([BIN, "--headless", "--resources", RES, "--data-dir", data],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         preexec_fn=no_core)
    time.sleep(1.0)
    p.send_signal(signal.SIGSEGV)
    out, err = p.communicate(timeout=20)
    check(p.returncode == -signal.SIGSEGV, "the game still dies of the signal", f"rc={p.returncode}")
    crashes = os.path.join(data, "crashes")
    reports = sorted(f for f in os.listdir(crashes) if f.startswith("crash-")) \
        if os.path.isdir(crashes) else []
    check(len(reports) == 1, "one crash report written", str(reports) + err)
    if not reports:
        return
    with open(os.path.join(crashes, reports[0])) as f:
        text = f.read()
    check("signal: 11 SIGSEGV" in text and "backtrace:" in text and "brimquay" in text,
          "report holds the signal and a backtrace", text[:400])
    r, a = run([], data, [{"cmd": "state"}, {"cmd": "quit"}])
    check(reports[0] in r.stderr, "the next start tells where the report is", r.stderr[-400:])
    if a:
        prev = a[0]["state"]["crash"]["previousReports"]
        check(len(prev) == 1 and prev[0].endswith(reports[0]), "state lists the report", str(prev))
    r, _ = run(["--frames", "2"], data)
    check(reports[0] not in r.stderr, "told only once", r.stderr[-400:])


def main():
    with tempfile.TemporaryDirectory() as tmp:
        bad_settings(tmp)
        settings_and_days_away(tmp)
        crash_report(tmp)
    print("failures:", len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
