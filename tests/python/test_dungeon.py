"""The dungeon example, run headless: a level made in Tiled, loaded with
velmora.tiled, walked through by its autoplay to the exit."""
import os
import re
import subprocess
import sys

import pytest

import screen

DUNGEON = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "dungeon.py")

pytestmark = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen of scripts/xvfb-run.py")


def test_dungeon_plays_to_the_exit(tmp_path):
    shot = tmp_path / "dungeon.png"
    run = subprocess.run([sys.executable, DUNGEON, "--autoplay", "--screenshot", str(shot), "--shot-at", "170"],
                         capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr
    summary = re.search(r"^summary: frames (\d+), tiles (\d+), walls (\d+), objects (\d+), coins (\d+) of (\d+), "
                        r"score (\d+), stopped at the wall at x = ([-\d.]+) \(its face at x = ([-\d.]+)\), "
                        r"at the exit (\w+), player at", run.stdout, re.M)
    assert summary, run.stdout
    frames, tiles, walls, objects, coins, total, score = (int(g) for g in summary.groups()[:7])
    stopped, face, at_exit = float(summary.group(8)), float(summary.group(9)), summary.group(10)
    # 14 x 40 cells: every floor and wall cell is drawn, plus the pond, the crate and the stairs.
    assert tiles == 14 * 40 + 12 + 1 + 1
    # The wall tiles, the pond's twelve water tiles, the crate and the rubble rectangle.
    assert walls == sum(row.count("#") for row in LEVEL_ROWS) + 12 + 1 + 1
    assert (objects, total, coins, score, at_exit) == (8, 5, 3, 30, "yes")
    # The player (6 units half wide) leaned on the west wall and stopped at its face.
    assert stopped == pytest.approx(face + 6, abs=1e-3)

    where = re.search(r"^screenshot: .*, the player at pixel \((\d+), (\d+)\)$", run.stdout, re.M)
    assert where, run.stdout
    px, py = int(where.group(1)), int(where.group(2))
    width, height, rows = screen.read_png(str(shot))
    assert (width, height) == (800, 600)

    def pixel(x, y):
        return tuple(rows[y][3 * x:3 * x + 3])

    # Frame 170: walking east along the pond. The player's tunic (its region
    # of the tile set) where the engine says the player is drawn; the pond's
    # water (animated, blue) two cells south-east; the wall above.
    tunic = [pixel(x, y) for y in range(py - 3, py + 6) for x in range(px - 6, px + 7)]
    assert any(g > 120 and r < 90 and b < 120 for r, g, b in tunic), tunic[:5]
    water = pixel(px - 60, py + 110)
    assert water[2] > 150 and water[0] < 120, water
    brick = [pixel(x, y) for y in range(py - 124, py - 115) for x in range(px - 4, px + 5)]
    assert all(r > g + 25 and r > b + 25 for r, g, b in brick), brick


LEVEL_ROWS = []


def setup_module():
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
    import make_level
    LEVEL_ROWS.extend(make_level.LEVEL)
