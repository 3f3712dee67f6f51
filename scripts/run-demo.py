#!/usr/bin/env python3
"""Runs the demo: in a window where there is a display, otherwise under Xvfb
for a fixed number of frames, saving screenshots to build/screenshots."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main(argv):
    python, demo = argv[1], argv[2]
    if os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"):
        return subprocess.call([python, demo])
    shots = os.path.abspath(os.path.join(HERE, "..", "build", "screenshots"))
    print("No display: running the demo under Xvfb; screenshots go to", shots)
    return subprocess.call([python, os.path.join(HERE, "xvfb-run.py"), python, demo,
                            "--frames", "240", "--screenshots", shots])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
