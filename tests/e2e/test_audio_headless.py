"""Headless runs use the silent sound device and report the sound switches in `state`."""
import json
import subprocess
import sys
import tempfile

BIN = sys.argv[1]


def main():
    with tempfile.TemporaryDirectory() as data:
        # The table runs a moment after start; effects pause while it does not.
        cmds = [{"cmd": "advance", "seconds": 1}, {"cmd": "state"}, {"cmd": "quit"}]
        p = subprocess.run([BIN, "--headless", "--automation", "--data-dir", data,
                            "--fixed-dt", "0.0166667"],
                           input="".join(json.dumps(c) + "\n" for c in cmds),
                           capture_output=True, text=True, timeout=60)
    answers = [json.loads(line) for line in p.stdout.splitlines() if line.strip()]
    failures = []
    if p.returncode != 0:
        failures.append(f"exit {p.returncode}: {p.stderr[-500:]}")
    state = next((a["state"] for a in answers if "state" in a), None)
    audio = (state or {}).get("audio")
    if audio is None:
        failures.append(f"no audio in state: {answers}")
    else:
        for key, want in [("device", "silent"), ("musicOpen", True), ("soundOpen", True),
                          ("vibrationOpen", True),
                          ("effectsPaused", not state["player"]["isRunning"])]:
            if audio.get(key) != want:
                failures.append(f"audio.{key} = {audio.get(key)!r}, expected {want!r}")
    for f in failures:
        print(f)
    print(f"{1 if not failures else 0} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
