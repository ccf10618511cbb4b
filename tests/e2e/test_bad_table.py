"""A broken tuning table stops start-up with one clear message and exit code 3."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

BIN = sys.argv[1]
SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")


def run(resources, data):
    return subprocess.run(
        [BIN, "--headless", "--frames", "2", "--resources", resources, "--data-dir", data],
        capture_output=True, text=True, timeout=60)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        res = os.path.join(tmp, "resources")
        shutil.copytree(SRC, res)
        data = os.path.join(tmp, "data")

        ok = run(res, data)
        if ok.returncode != 0:
            print("shipped tables: exit", ok.returncode, ok.stderr)
            failures += 1

        path = os.path.join(res, "jsonmeta", "pusher_reward_config.json")
        with open(path) as f:
            table = json.load(f)
        table["gold"][0]["weights"] = [1]
        with open(path, "w") as f:
            json.dump(table, f)
        bad = run(res, data)
        if bad.returncode != 3 or "jsonmeta/pusher_reward_config.json" not in bad.stderr \
                or "gold[0].weights" not in bad.stderr:
            print("short weights: exit", bad.returncode, bad.stderr)
            failures += 1
        if bad.stderr.count("\n") > 3:
            print("expected one message, got:", bad.stderr)
            failures += 1

        with open(path, "w") as f:
            f.write('{"gold": [\n  {"id": 1\n')
        broken = run(res, data)
        if broken.returncode != 3 or "line 3" not in broken.stderr:
            print("bad json: exit", broken.returncode, broken.stderr)
            failures += 1

    print(f"{3 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
