"""The demo game, played by its autopilot with real key events for the first
part of its route: along a corridor past two gems into a wall, then down onto
a crate that it shoves until the crate meets the wall below; with its sounds
(silent where there is no output)."""
import os
import re
import shutil
import struct
import subprocess
import sys

import pytest

DEMO = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "demo.py")

# xdotool types into whatever has the focus: only into the private Xvfb.
pytestmark = pytest.mark.skipif(
    not os.environ.get("VELMORA_SCREEN_FILE") or not shutil.which("xdotool"),
    reason="needs the private Xvfb of scripts/xvfb-run.py and xdotool")


def test_demo_plays_headless(tmp_path):
    run = subprocess.run([sys.executable, DEMO, "--frames", "400", "--autopilot", "--screenshots", str(tmp_path)],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stdout + run.stderr
    out = run.stdout
    summary = re.search(r"^summary: frames (\d+), score (\d+) of (\d+), walked ([\d.]+), crates moved ([\d.]+)",
                        out, re.M)
    assert summary, out
    frames, score, total, walked, crates = (float(g) for g in summary.groups())
    assert frames == 400 and total > score >= 2, out
    assert walked > 100 and crates > 10, out

    # The player stopped flush against the wall's face, and the shoved crate
    # stopped flush against the wall below it.
    wall = re.search(r"stopped by the wall at x = ([-\d.]+) \(the wall's face is at x = ([-\d.]+)\)", out)
    assert wall and float(wall.group(1)) == pytest.approx(float(wall.group(2)), abs=1e-3), out
    crate = re.search(r"the crate went from y = ([-\d.]+) to y = ([-\d.]+) and stopped at y = ([-\d.]+)"
                      r" \(the wall's face is at y = ([-\d.]+)\)", out)
    assert crate and float(crate.group(2)) < float(crate.group(1)) - 10, out
    assert float(crate.group(3)) == pytest.approx(float(crate.group(4)), abs=1e-3), out

    # Sound: a chime per gem, the whoosh between rooms, bumps and scrapes,
    # and the second room's music still playing at the end.
    sound = re.search(r"^sound: (heard|silent \(no output device\)), (\d+) effects played, music (\w+)$", out, re.M)
    assert sound and int(sound.group(2)) >= score + 1 and sound.group(3) == "playing", out

    # Screenshots are real PNGs of the window, with the paths printed.
    shots = re.findall(r"^screenshot: (.+)$", out, re.M)
    assert len(shots) == 2 and all(os.path.dirname(s) == str(tmp_path) for s in shots), out
    for shot in shots:
        with open(shot, "rb") as png:
            head = png.read(24)
        assert head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (800, 600)
