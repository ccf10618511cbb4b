"""Screen gallery: runs every module of tests/e2e/gallery/ against the real binary in a window
(under Xvfb when there is no display) and writes one PNG per screen and state.

    python3 tests/e2e/gallery_run.py path/to/brimquay OUT_DIR [module ...]

Each module defines `shots(gallery)` and uses `gallery.game(...)` to start a windowed game and
`gallery.shoot(game, name)` to write OUT_DIR/<module>_<name>.png. A shot that is blank (one
flat colour) or that raises fails the run; the others still run."""
import concurrent.futures
import glob
import importlib.util
import io
import os
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bqdriver  # noqa: E402
import pngcheck  # noqa: E402


class Gallery:
    def __init__(self, exe, out):
        self.exe = exe
        self.out = out
        self.module = ""
        self.written = []
        self.failures = []

    def game(self, *extra, **kw):
        """A windowed game with a fresh data folder (540 x 960 unless --window is given). It
        starts on the table unless the module names another scene (--scene loading). Steps
        and advances draw only their last frame: a screen is judged by where it ends."""
        if "--scene" not in extra:
            extra = ("--scene", "main") + tuple(extra)
        kw.setdefault("draw_last", True)
        return bqdriver.windowed_game(self.exe, *extra, **kw)

    def shoot(self, game, name):
        path = os.path.join(self.out, "%s_%s.png" % (self.module, name))
        game.ok("screenshot", file=path)
        w, h, px = pngcheck.read_png(path)
        colours = {tuple(c // 16 for c in px[y][x])
                   for y in range(0, h, 8) for x in range(0, w, 8)}
        if len(colours) < 8:
            raise AssertionError("%s looks blank (%d colours)" % (path, len(colours)))
        self.written.append(path)
        print("wrote", path, flush=True)
        return path


def modules(only):
    for path in sorted(glob.glob(os.path.join(HERE, "gallery", "*.py"))):
        name = os.path.splitext(os.path.basename(path))[0]
        if name.startswith("_") or (only and name not in only):
            continue
        spec = importlib.util.spec_from_file_location("gallery_" + name, path)
        mod = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(mod)
        yield name, mod


def run_module(exe, out, name, mod):
    """One module in a gallery of its own; returns (written, failed, log text)."""
    g = Gallery(exe, out)
    g.module = name
    log = io.StringIO()
    try:
        mod.shots(g)
        failed = False
    except Exception:
        failed = True
        log.write("FAIL gallery module %s\n" % name)
        log.write(traceback.format_exc())
    return g.written, failed, log.getvalue()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    exe, out, only = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    os.makedirs(out, exist_ok=True)
    written, failures = [], []
    # Each module runs its own games (each in its own Xvfb): a few at a time.
    jobs = int(os.environ.get("BQ_GALLERY_JOBS", "3"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        futures = [(name, pool.submit(run_module, exe, out, name, mod))
                   for name, mod in modules(only)]
        for name, f in futures:
            w, failed, log = f.result()
            written += w
            if failed:
                failures.append(name)
                print(log, file=sys.stderr)
    print("%d screens written to %s, %d modules failed %s"
          % (len(written), out, len(failures), " ".join(failures)))
    sys.exit(1 if failures or not written else 0)


if __name__ == "__main__":
    main()
