"""The sound board example, played by its script on the session's sound
server and recorded: its summary, a clean exit (nothing on stderr), and
sound in both channels for most of the run (music under the effects)."""
import os
import re
import subprocess
import sys

import pytest

import sound_server as servers
from sound_check import rms, stretches

BOARD = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "sound_board.py")

pytestmark = pytest.mark.skipif(not os.environ.get("VELMORA_SCREEN_FILE"),
                                reason="needs the private Xvfb of scripts/xvfb-run.py")


def test_the_sound_board_plays_its_script_and_is_heard(sound_server, tmp_path):
    if sound_server is None:
        pytest.skip("needs PulseAudio (pulseaudio, pulseaudio-utils)")
    shot = str(tmp_path / "board.png")
    with sound_server.record() as recording:
        run = subprocess.run([sys.executable, BOARD, "--frames", "200", "--screenshot", shot],
                             env=sound_server.client_env(), capture_output=True, text=True, timeout=120)
    assert run.returncode == 0 and run.stderr == "", run.stdout + run.stderr
    summary = re.search(r"^summary: frames 200, effects 7, loops 1, music switches 1, pauses 1, sound heard$",
                        run.stdout, re.M)
    assert summary, run.stdout
    assert os.path.getsize(shot) > 1000

    # Music plays under everything, so the recording sounds most of the way.
    left, right = recording.channels()
    found = stretches(left, right)
    sounding = sum(end - first for first, end in found)
    assert sounding > 0.5 * len(left), (sounding, len(left))
    assert rms(left, 0, len(left)) > 0.01 and rms(right, 0, len(right)) > 0.01
