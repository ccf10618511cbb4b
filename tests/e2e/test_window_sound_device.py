"""A windowed run opens a real sound device when there is one and runs silent otherwise,
without the sound library's configuration chatter on stderr."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bqdriver  # noqa: E402
from bqdriver import windowed_game  # noqa: E402


def has_sound_output():
    # A card, or a sound server that SDL may reach instead.
    if os.path.isdir("/dev/snd") and any(n.startswith("pcm") for n in os.listdir("/dev/snd")):
        return True
    run = os.environ.get("XDG_RUNTIME_DIR", "")
    return bool(os.environ.get("PULSE_SERVER")) or any(
        os.path.exists(os.path.join(run, p)) for p in ("pulse/native", "pipewire-0"))


def test_sound_device_opens_quietly(exe):
    # The driver picks SDL's dummy device by default; an empty name lets SDL probe the real
    # ones, as a player's run does.
    os.environ["SDL_AUDIODRIVER"] = ""
    g = windowed_game(exe)
    try:
        g.ok("step", frames=5)
        device = g.state()["audio"]["device"]
    finally:
        g.close()
    time.sleep(0.2)  # the stderr reader thread drains the last lines
    chatter = [line for line in g.stderr if line.startswith("ALSA lib")]
    assert not chatter, "".join(chatter[:5])
    if not has_sound_output():
        assert device == "silent", device
    else:
        assert device != "", device


if __name__ == "__main__":
    bqdriver.run([test_sound_device_opens_quietly])
