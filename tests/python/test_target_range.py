"""The target-range example, played by its autopilot with real mouse and key
events: three targets shot where world_to_screen says they are, a miss, the
wheel, a pan and a steadied aim, a shot through the zoomed view, Escape to
pause (the clock, the targets and the trigger stop) and resume, the round
run out, a name typed with a slip put right by Backspace, Enter to confirm
and Enter to play again."""
import ast
import os
import re
import shutil
import struct
import subprocess
import sys

import pytest

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "target_range.py")

# xdotool types into whatever has the focus: only into the private Xvfb.
pytestmark = pytest.mark.skipif(
    not os.environ.get("VELMORA_SCREEN_FILE") or not shutil.which("xdotool"),
    reason="needs the private Xvfb of scripts/xvfb-run.py and xdotool")


def test_target_range_plays_with_mouse_and_keyboard(tmp_path):
    shot = tmp_path / "aim.png"
    run = subprocess.run([sys.executable, EXAMPLE, "--frames", "3000", "--round", "8", "--autopilot",
                          "--screenshot", str(shot)], capture_output=True, text=True, timeout=180)
    out = run.stdout + run.stderr
    assert run.returncode == 0, out
    assert "the frames ran out" not in out, out
    report = {name: ast.literal_eval(value) for name, value in re.findall(r"^autopilot: ([^:]+): (.+)$", out, re.M)}

    assert report["first hits"] >= 2, out          # aimed through world_to_screen, hit through screen_to_world
    assert report["miss"] is True, out
    assert report["wheel zoom"] == pytest.approx(1.15 ** 3), out
    assert report["panned to"] > 20, out
    assert report["steady zoom"] == pytest.approx(1.15 ** 3 * 1.6, rel=1e-5), out
    assert report["zoomed hit"] is True, out
    assert report["frozen while paused"] is True, out
    (score, name), = report["table"]
    assert name == "Ada" and score > 0, out
    assert report["restarted"] == (0, 0, 8.0, 2), out
    summary = re.search(r"^summary: frames (\d+), rounds 2, state play, .*high scores: Ada (\d+)$", out, re.M)
    assert summary and int(summary.group(2)) == score, out

    with open(shot, "rb") as png:
        head = png.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (800, 600)
