"""The fountain example, run headless: 50 000 sparks moved, turned and
recoloured with the array calls every frame, then drawn."""
import os
import re
import subprocess
import sys

import pytest

import screen

FOUNTAIN = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "fountain.py")

pytestmark = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen of scripts/xvfb-run.py")


def test_fountain_plays_headless(tmp_path):
    pytest.importorskip("numpy")
    shot = tmp_path / "fountain.png"
    run = subprocess.run([sys.executable, FOUNTAIN, "--frames", "30", "--screenshot", str(shot)],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stdout + run.stderr
    summary = re.search(r"^summary: frames (\d+), sparks (\d+), ([\d.]+) ms per frame .* highest spark at"
                        r" y = ([-\d.]+), positions read back (\w+)$", run.stdout, re.M)
    assert summary, run.stdout
    frames, sparks, _, highest, read_back = summary.groups()
    assert (int(frames), int(sparks), read_back) == (30, 50_000, "match")
    assert float(highest) > -40  # the jet rose well above the nozzle (y = -78)

    # What the window showed: white-hot sparks just over the nozzle, the
    # night sky (the clear colour) far from the jet. (3 pixels a world unit;
    # world y = -67 is pixel row 500.)
    width, height, rows = screen.read_png(str(shot))
    assert (width, height) == (800, 600)

    def pixel(x, y):
        return tuple(rows[y][3 * x:3 * x + 3])

    assert all(abs(c - s) <= 2 for c, s in zip(pixel(790, 100), (10, 8, 20))), pixel(790, 100)
    hottest = max(sum(pixel(x, 500)) for x in range(390, 411))
    assert hottest > 600, hottest
