"""The pixel-art example, run headless: a knight animated from a sprite
sheet over tiles of a tile set, with a health bar of shapes."""
import os
import re
import subprocess
import sys

import pytest

import screen

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "pixel_art.py")

pytestmark = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen of scripts/xvfb-run.py")


def test_pixel_art_plays_headless(tmp_path):
    shot = tmp_path / "pixel_art.png"
    run = subprocess.run([sys.executable, EXAMPLE, "--frames", "40", "--screenshot", str(shot)],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stdout + run.stderr
    summary = re.search(r"^summary: frames (\d+), knight frames shown (\d+) of (\d+), knight at x = ([-\d.]+), "
                        r"region \(([^)]*)\), tile sprites (\d+)$", run.stdout, re.M)
    assert summary, run.stdout
    frames, shown, count, x, region, _ = summary.groups()
    assert (int(frames), int(shown), int(count)) == (40, 4, 4)
    # 40 frames at 20 units a second to the right: x = 40 / 60 * 20.
    assert abs(float(x) - 40 / 60 * 20) < 0.1
    assert [float(v) for v in region.split(",")][2:] == [16.0, 16.0]

    width, height, rows = screen.read_png(str(shot))
    assert (width, height) == (800, 600)

    def pixel(x, y):
        return tuple(rows[y][3 * x:3 * x + 3])

    colours = {pixel(x, y) for x in range(0, 800, 4) for y in range(0, 600, 4)}
    sky = (140, 191, 242)
    assert any(all(abs(c - s) <= 2 for c, s in zip(colour, sky)) for colour in colours)
    # The knight's blue tunic, the health bar's white outline, grass green.
    assert any(b > 180 and r < 80 and g < 110 for r, g, b in colours)
    assert (255, 255, 255) in colours
    assert any(g > 130 and r < 90 and b < 70 for r, g, b in colours)
