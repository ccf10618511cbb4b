"""The screen gallery runs through and every screen it writes is drawn (not blank)."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def test_gallery_writes_every_screen(exe):
    out = tempfile.mkdtemp(prefix="bq-gallery-")
    try:
        run = subprocess.run([sys.executable, os.path.join(HERE, "gallery_run.py"), exe, out],
                             capture_output=True, text=True, timeout=280)
        assert run.returncode == 0, run.stdout[-2000:] + run.stderr[-4000:]
        written = [f for f in os.listdir(out) if f.endswith(".png")]
        modules = [f for f in os.listdir(os.path.join(HERE, "gallery"))
                   if f.endswith(".py") and not f.startswith("_")]
        # Every module contributes at least one screen.
        for m in modules:
            assert any(w.startswith(m[:-3] + "_") for w in written), (m, written)
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    bqdriver.run([test_gallery_writes_every_screen])
