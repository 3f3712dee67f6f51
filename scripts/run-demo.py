#!/usr/bin/env python3
"""Runs the demo game: in a window where there is a display, otherwise under
a private Xvfb for a fixed number of frames, played by the demo's autopilot
(real key events through xdotool), saving screenshots to build/screenshots."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The autopilot's route takes about 600 frames; the rest is slack for key
# events that arrive late on a busy machine.
HEADLESS_FRAMES = 800


def main(argv):
    python, demo = argv[1], argv[2]
    # Which module `import velmora` gives this interpreter, said up front: a
    # wrong PYTHONPATH or a missing build shows here rather than mid-game.
    picked = subprocess.run([python, "-c", "import sys, velmora; print(velmora.Application.__module__,"
                             " '(Python %s)' % sys.version.split()[0])"], capture_output=True, text=True)
    if picked.returncode != 0:
        sys.stderr.write(picked.stderr)
        return 1
    print("velmora:", picked.stdout.strip(), flush=True)
    if os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"):
        return subprocess.call([python, demo])
    shots = os.path.abspath(os.path.join(HERE, "..", "build", "screenshots"))
    print("No display: the demo plays itself under Xvfb", flush=True)
    return subprocess.call([python, os.path.join(HERE, "xvfb-run.py"), python, demo,
                            "--frames", str(HEADLESS_FRAMES), "--autopilot", "--screenshots", shots])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
