"""Drives the game binary through --automation: one JSON line out, one JSON line back."""
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading


class Game:
    def __init__(self, binary, *extra, headless=True, timeout=60, prefix=(), data=None,
                 draw_last=False, seed=7):
        """`prefix` holds arguments that come before the game's own (a wrapper's). `data` is a
        data folder to reuse (kept at close); by default a fresh one is made and removed."""
        self.timeout = timeout
        # Windowed runs that only look at the end of each step or advance skip drawing the
        # frames before it (software GL makes every drawn frame cost tens of milliseconds).
        self.draw_last = draw_last
        self.own_data = data is None
        self.data = tempfile.mkdtemp(prefix="bq-e2e-") if data is None else data
        args = [binary] + list(prefix) + ["--automation", "--data-dir", self.data, "--seed",
                                          str(seed), "--fixed-dt", str(1.0 / 60.0)]
        if headless:
            args.append("--headless")
        # The game picks its physics thread count from the machine's cores: fixed here, so every
        # machine runs the tests the same way.
        if "--physics-threads" not in extra:
            args += ["--physics-threads", "4"]
        args += list(extra)
        env = dict(os.environ)
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env)
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read, daemon=True).start()
        self._err_thread = threading.Thread(target=self._read_err, daemon=True)
        self._err_thread.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def _read_err(self):
        for line in self.proc.stderr:
            self.stderr.append(line)

    def send_raw(self, text):
        """Sends one raw line and returns the parsed answer."""
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()
        try:
            line = self.lines.get(timeout=self.timeout)
        except queue.Empty:
            raise AssertionError("no answer to %r within %ss; stderr:\n%s"
                                 % (text, self.timeout, "".join(self.stderr[-20:])))
        if line is None:
            raise AssertionError("game exited (rc=%s) on %r; stderr:\n%s"
                                 % (self.proc.wait(), text, "".join(self.stderr[-20:])))
        return json.loads(line)

    def cmd(self, name, **fields):
        if self.draw_last and name in ("step", "advance"):
            fields.setdefault("draw", "last")
        fields["cmd"] = name
        return self.send_raw(json.dumps(fields))

    def ok(self, name, **fields):
        answer = self.cmd(name, **fields)
        if answer.get("ok") is not True:
            raise AssertionError("%s %r failed: %r" % (name, fields, answer))
        return answer

    def state(self):
        return self.ok("state")["state"]

    def close(self):
        try:
            if self.proc.poll() is None:
                try:
                    self.cmd("quit")
                except (AssertionError, BrokenPipeError, OSError):
                    pass
                try:
                    self.proc.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
                    self.proc.wait()
            self._err_thread.join(timeout=5)  # all of stderr is in self.stderr after close
        finally:
            if self.own_data:
                shutil.rmtree(self.data, ignore_errors=True)
        return self.proc.returncode

    def send_many(self, lines):
        """Writes several command lines at once without waiting for their answers."""
        self.proc.stdin.write("".join(json.dumps(l) + "\n" for l in lines))
        self.proc.stdin.flush()

    def answer(self):
        """The next answer line, or None once the game has exited."""
        line = self.lines.get(timeout=self.timeout)
        return None if line is None else json.loads(line)

    def kill(self):
        """SIGKILL: no quit, no save; what is on disk is what a crash leaves."""
        self.proc.kill()
        self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def windowed_game(exe, *extra, **kw):
    """A game in a real window: on $DISPLAY when there is one, else under its own Xvfb."""
    if os.environ.get("DISPLAY"):
        return Game(exe, *extra, headless=False, **kw)
    if not shutil.which("xvfb-run"):
        raise AssertionError("no DISPLAY and no xvfb-run")
    # xvfb-run passes stdin and stdout through, so the driver talks to the game as usual.
    wrapper = [shutil.which("xvfb-run"), "-a", "-s", "-screen 0 1280x1024x24", exe]
    return Game(wrapper[0], *extra, headless=False, prefix=wrapper[1:], **kw)


def finish_tutorial(game, x=270, y=480):
    """On a fresh save the first-run tutorial comes up over the table (and holds it); taps at
    (x, y) in window pixels take it through. Does nothing when it is not up."""
    for _ in range(8):
        if "GuideDialog" not in game.state()["ui"]["dialogs"]:
            return
        game.ok("tap", x=x, y=y)
        game.ok("advance", seconds=0.7)
    raise AssertionError("the tutorial did not finish")


def close_popups(game):
    """Closes the dialogs that came up by themselves (a rating request, a win, a mystery item
    gone over the edge), as a player would; answers their names."""
    return game.ok("closeDialog").get("closed", [])


def play(game, seconds, every=1):
    """Runs `seconds` of the table (at the driver's 1/60 s frames) closing pop-ups as they come
    up, checked every `every` frames. A dialog holds the table while it is open, so a script that
    only advances finds a paused table once an item has gone over the edge or a rating request
    came up; which of them come up, and when, depends on the coins' paths. Answers the names of
    the dialogs closed."""
    frames = int(round(seconds * 60))
    lines = []
    for f in range(0, frames, every):
        lines.append({"cmd": "closeDialog"})
        lines.append({"cmd": "step", "frames": min(every, frames - f)})
    closed = []
    for i in range(0, len(lines), 200):  # in batches, so the pipe never fills
        batch = lines[i:i + 200]
        game.send_many(batch)
        for sent in batch:
            answer = game.answer()
            if answer is None or answer.get("ok") is not True:
                raise AssertionError("%r failed: %r; stderr:\n%s"
                                     % (sent, answer, "".join(game.stderr[-20:])))
            closed += answer.get("closed", [])
    return closed


def binary():
    if len(sys.argv) < 2:
        sys.exit("usage: %s path/to/brimquay" % sys.argv[0])
    return sys.argv[1]


def run(tests):
    """Runs test functions taking the binary path; prints a closing count line."""
    exe = binary()
    failed = 0
    for t in tests:
        try:
            t(exe)
            print("PASS", t.__name__)
        except Exception as e:  # report every test, then fail the script
            failed += 1
            print("FAIL", t.__name__, "-", e)
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    sys.exit(1 if failed else 0)
