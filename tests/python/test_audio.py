"""Sound as a player hears it: the engine plays on the session's private
PulseAudio server (a null sink, conftest.py) and the tests record what comes
out of it: a tone at its level and length, pan, pitch, a loop and its stop,
every file format, music that plays, pauses and switches. Then the calls'
contract (errors, ranges, handles), and the process's exit in every state,
with and without an output device, in fresh interpreters."""
import functools
import math
import os
import subprocess
import sys
import time

import pytest

import sound_server as servers
from conftest import MODULE_NAME
from sound_check import (RATE, convert, frequency, have_sox, rms, seconds, stretches, tool_env,
                         write_tone)

needs_server = pytest.mark.skipif(not servers.available(), reason="needs PulseAudio (pulseaudio, pulseaudio-utils)")
needs_sox = pytest.mark.skipif(not have_sox(), reason="needs SoX")

FORMATS = ["wav", "flac", "ogg", "opus", "mp3", "aiff"]
# The mixer's step on OpenAL Soft's PulseAudio output (1024 frames at the
# sink's 48 kHz) and the service thread's.
PERIOD = 1024 / RATE
TICK = 0.005


def wait_until(condition, timeout=5.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.002)
    return True


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("sounds")

    class Files:
        stereo = write_tone(folder / "stereo.wav", 0.3, 440, 0.5, channels=2)
        mono = write_tone(folder / "mono.wav", 0.2, 440, 0.5)
        long = write_tone(folder / "long.wav", 0.4, 440, 0.5)
        loop = write_tone(folder / "loop.wav", 0.1, 480, 0.5, channels=2)  # whole periods: seamless
        quiet = write_tone(folder / "quiet.wav", 0.05, 440, 0.0)
        music_a = write_tone(folder / "music-a.wav", 0.5, 400, 0.5, channels=2)
        music_b = write_tone(folder / "music-b.wav", 0.5, 600, 0.5, channels=2)
        root = folder
    return Files


@pytest.fixture(scope="module")
def audio(vm, sound_server, files):
    """The process's Audio, on the null sink, once the sink has started to
    take sound (a fresh null sink holds its first second or two back)."""
    audio = vm.Application.audio
    if sound_server is not None:
        assert audio.has_device
        warm_up = audio.load_sound(files.quiet).play()
        assert wait_until(lambda: not warm_up.playing, 15.0)
    yield audio
    audio.stop_music()
    audio.set_master_volume(1.0)


@pytest.fixture
def server(sound_server, audio):
    if sound_server is None:
        pytest.skip("needs PulseAudio (pulseaudio, pulseaudio-utils)")
    return sound_server


def heard(test):
    """A recorded test, tried up to three times: on a machine busy with other
    work, the sound server or OpenAL Soft's output thread can be starved
    into a gap that is no fault of the engine (a fault of the engine shows
    every time). Not in the sanitized build, which runs a few times slower
    beside other suites: there the starved output drops whole periods of
    sound, and a recording tells nothing about the engine (the loopback
    tests in C++ check the same mixes sample for sample)."""
    @pytest.mark.skipif(bool(os.environ.get("VELMORA_SANITIZED")),
                        reason="real-time recordings are checked in the plain build")
    @functools.wraps(test)
    def tries(*args, **kwargs):
        for attempt in range(3):
            try:
                return test(*args, **kwargs)
            except AssertionError as failure:
                if attempt == 2:
                    raise
                print("attempt %d: %s" % (attempt + 1, str(failure).splitlines()[0]))
    return tries


def single(left, right):
    found = stretches(left, right)
    assert len(found) == 1, [(seconds(a), seconds(b)) for a, b in found]
    return found[0]


# ---------------------------------------------------------------------------
# Heard on the null sink
# ---------------------------------------------------------------------------

@heard
def test_a_tone_is_heard_at_its_level_for_its_length(audio, files, server):
    sound = audio.load_sound(files.stereo)
    with server.record() as recording:
        voice = sound.play()
        time.sleep(0.5)
    assert not voice.playing
    left, right = recording.channels()
    first, end = single(left, right)
    assert seconds(end - first) == pytest.approx(0.3, abs=0.002)
    # Stereo plays as recorded: the left at 0.5, the right at half of it.
    assert rms(left, first, end) == pytest.approx(0.5 / math.sqrt(2), rel=0.01)
    assert rms(right, first, end) == pytest.approx(0.25 / math.sqrt(2), rel=0.01)
    assert frequency(left, first, end) == pytest.approx(440, abs=3)


@heard
def test_pan_moves_a_mono_sound_between_the_channels_and_master_volume_scales(audio, files, server):
    sound = audio.load_sound(files.mono)
    with server.record() as recording:
        for pan in (-1.0, 0.0, 1.0):
            sound.play(pan=pan)
            time.sleep(0.3)
        audio.set_master_volume(0.5)
        sound.play(pan=-1.0)
        time.sleep(0.3)
        audio.set_master_volume(1.0)
    left, right = recording.channels()
    found = stretches(left, right)
    assert len(found) == 4, found
    levels = [(rms(left, a, b), rms(right, a, b)) for a, b in found]
    full = 0.5 / math.sqrt(2)
    (hard_left, centre, hard_right, quieter) = levels
    assert hard_left[0] == pytest.approx(full, rel=0.01) and hard_left[1] < 0.001
    assert hard_right[1] == pytest.approx(full, rel=0.01) and hard_right[0] < 0.001
    assert centre[0] == pytest.approx(centre[1], rel=0.01) and 0.3 * full < centre[0] < full
    assert quieter[0] == pytest.approx(full / 2, rel=0.01) and quieter[1] < 0.001


@heard
def test_pitch_two_halves_the_length_and_doubles_the_frequency(audio, files, server):
    sound = audio.load_sound(files.long)
    with server.record() as recording:
        sound.play(pitch=2.0, pan=-1.0)
        time.sleep(0.4)
    left, right = recording.channels()
    first, end = single(left, right)
    assert seconds(end - first) == pytest.approx(0.2, abs=0.002)
    assert frequency(left, first, end) == pytest.approx(880, abs=6)


@heard
def test_a_loop_keeps_playing_until_stop_silences_it_within_a_period(audio, files, server):
    sound = audio.load_sound(files.loop)
    with server.record() as recording:
        played = time.perf_counter()
        voice = sound.play(loop=True)
        time.sleep(0.7)
        assert voice.playing
        stopped = time.perf_counter()
        voice.stop()
        assert not voice.playing
        time.sleep(0.3)
    left, right = recording.channels()
    first, end = single(left, right)  # no gap where the loop starts over
    heard = seconds(end - first)
    # Start and stop take the same way to the speaker: the sound lasts as
    # long as the calls were apart, give or take a mixer step and a service
    # step (and the machine's scheduling).
    print("loop heard for %.4f s, calls %.4f s apart" % (heard, stopped - played))
    assert heard == pytest.approx(stopped - played, abs=PERIOD + TICK + 0.02)
    assert frequency(left, first, end) == pytest.approx(480, abs=3)


@needs_sox
@heard
def test_every_format_plays_as_an_effect_and_as_music(audio, files, server):
    # One tone per format, each at its own pitch, played one after another.
    tones = {}
    for index, extension in enumerate(FORMATS):
        wav = write_tone(files.root / ("format-%d.wav" % index), 0.1, 300 + 100 * index, 0.5)
        tones[extension] = (300 + 100 * index, wav if extension == "wav" else
                            convert(wav, files.root / ("format-%d.%s" % (index, extension))))
    for extension, (_, path) in tones.items():
        sound = audio.load_sound(path)
        assert (sound.channels, sound.sample_rate) == (1, RATE), extension
        # MP3 adds the coder's delay and padding.
        assert sound.duration == pytest.approx(0.1, abs=0.06 if extension == "mp3" else 0.001), extension

    for as_music in (False, True):
        with server.record() as recording:
            for extension, (_, path) in tones.items():
                if as_music:
                    audio.play_music(path, volume=1.0, loop=False)
                    assert wait_until(lambda: not audio.music_playing), extension
                else:
                    voice = audio.load_sound(path).play(pan=-1.0)
                    assert wait_until(lambda: not voice.playing), extension
                time.sleep(0.05)
        left, right = recording.channels()
        found = stretches(left, right)
        assert len(found) == len(FORMATS), (as_music, found)
        for (first, end), (extension, (tone, _)) in zip(found, tones.items()):
            # The middle: lossy coders smear the edges.
            middle = (end - first) // 5
            assert frequency(left, first + middle, end - middle) == pytest.approx(tone, abs=8), (as_music, extension)


@heard
def test_music_plays_and_a_new_piece_replaces_it_without_a_gap(audio, files, server):
    with server.record() as recording:
        audio.play_music(files.music_a)
        assert audio.music_playing
        time.sleep(0.3)
        audio.play_music(files.music_b, volume=0.5)
        time.sleep(0.7)  # past the end of b: it loops
        assert audio.music_playing
        audio.stop_music()
        assert not audio.music_playing
        time.sleep(0.2)
    left, right = recording.channels()
    first, end = single(left, right)  # no gap at the switch, nor where b starts over
    switch = next(i for i in range(first, end, 240)
                  if frequency(left, i, i + 2400) > 500)
    assert frequency(left, first, switch - 2400) == pytest.approx(400, abs=3)
    assert rms(left, first, switch - 2400) == pytest.approx(0.5 / math.sqrt(2), rel=0.01)
    assert frequency(left, switch + 2400, end) == pytest.approx(600, abs=3)
    assert rms(left, switch + 2400, end) == pytest.approx(0.25 / math.sqrt(2), rel=0.01)
    assert seconds(end - switch) == pytest.approx(0.7, abs=0.1)


@heard
def test_paused_music_is_silent_and_resumes_where_it_was(audio, files, server):
    with server.record() as recording:
        audio.play_music(files.music_a, loop=False)
        time.sleep(0.2)
        audio.pause_music()
        assert not audio.music_playing
        time.sleep(0.3)
        audio.resume_music()
        assert audio.music_playing
        assert wait_until(lambda: not audio.music_playing, 3.0)  # played out
        time.sleep(0.1)
    left, right = recording.channels()
    found = stretches(left, right)
    assert len(found) == 2, found
    (a, b), (c, d) = found
    assert seconds(c - b) == pytest.approx(0.3, abs=PERIOD + TICK + 0.03)
    assert seconds((b - a) + (d - c)) == pytest.approx(0.5, abs=0.002)  # nothing lost, nothing repeated


@heard
def test_quit_does_not_stop_sound(vm, audio, files, server):
    app = vm.Application("velmora sound", "@embed/Font/Default")
    assert app.init(160, 120) == 0
    voice = vm.Application.audio.load_sound(files.loop).play(loop=True)
    app.render()
    app.quit()
    assert voice.playing
    with server.record() as recording:
        time.sleep(0.3)
        assert voice.playing
    voice.stop()
    left, right = recording.channels()
    first, end = stretches(left, right)[-1]
    assert seconds(end - first) > 0.25 and end == len(left)  # sounding to the end of the recording
    assert frequency(left, first, end) == pytest.approx(480, abs=3)


# ---------------------------------------------------------------------------
# The calls' contract
# ---------------------------------------------------------------------------

def test_audio_is_the_process_s_own_with_or_without_a_window(vm, audio):
    assert vm.Application.audio is audio
    assert vm.Application("t", "@embed/Font/Default").audio is audio
    for cls in (vm.Audio, vm.Sound, vm.Voice):
        with pytest.raises(TypeError):
            cls()
    with pytest.raises(AttributeError):
        vm.Application.audio.music_playing = True
    with pytest.raises(AttributeError):
        audio.anything = 1


def test_sounds_are_decoded_once_per_path(audio, files):
    sound = audio.load_sound(files.stereo)
    assert audio.load_sound(path=files.stereo) is sound
    assert (sound.channels, sound.sample_rate, sound.duration) == (2, RATE, pytest.approx(0.3))
    mono = audio.load_sound(files.mono)
    assert mono is not sound and mono.channels == 1
    with pytest.raises(AttributeError):
        sound.duration = 1.0


def test_files_that_cannot_be_played_raise_naming_path_and_reason(audio, files, tmp_path):
    with open(files.stereo, "rb") as f:
        whole = f.read()
    (tmp_path / "cut.wav").write_bytes(whole[:len(whole) // 2])
    (tmp_path / "text.ogg").write_text("not a sound at all\n")
    (tmp_path / "empty.wav").write_bytes(b"")
    (tmp_path / "folder.wav").mkdir()
    cases = [("missing.wav", "no such file"), ("folder.wav", "not a regular file"), ("empty.wav", "the file is empty"),
             ("text.ogg", "not a sound file this engine decodes"),
             ("cut.wav", "cut short (the header promises 57600 bytes of samples, the file holds 28778)")]
    for name, reason in cases:
        path = str(tmp_path / name)
        with pytest.raises(RuntimeError) as raised:
            audio.load_sound(path)
        assert str(raised.value).startswith('[Audio] Could not load sound "%s": %s' % (path, reason))
        with pytest.raises(RuntimeError) as raised:
            audio.play_music(path)
        assert str(raised.value).startswith('[Audio] Could not play music "%s": %s' % (path, reason))
    assert not audio.music_playing


def test_values_out_of_range_raise_value_error_naming_the_argument(audio, files):
    sound = audio.load_sound(files.mono)
    voice = sound.play(volume=0.0, loop=True)
    nan, inf = float("nan"), float("inf")
    calls = [
        ("volume", lambda v: sound.play(volume=v), [-0.01, nan, inf, -inf]),
        ("pitch", lambda v: sound.play(pitch=v), [0.0, -1.0, nan, inf]),
        ("pan", lambda v: sound.play(pan=v), [-1.01, 1.01, nan, inf]),
        ("volume", voice.set_volume, [-1.0, nan]),
        ("pitch", voice.set_pitch, [0.0, inf]),
        ("pan", voice.set_pan, [2.0, nan]),
        ("volume", audio.set_master_volume, [-1.0, nan]),
        ("volume", audio.set_music_volume, [inf]),
        ("volume", lambda v: audio.play_music(files.mono, volume=v), [-1.0]),
    ]
    for name, call, values in calls:
        for value in values:
            with pytest.raises(ValueError, match=r"^\[Audio\] %s must be a finite number" % name):
                call(value)
    # The edges are in range; the failed calls changed nothing.
    for voice_pan in (-1.0, 1.0):
        voice.set_pan(voice_pan)
    voice.set_volume(0.0)
    voice.set_pitch(1e-3)
    assert voice.playing and not audio.music_playing
    voice.stop()
    with pytest.raises(TypeError):
        sound.play(volume="loud")


def test_a_voice_that_ended_or_was_cut_answers_not_playing_and_ignores_calls(audio, files):
    sound = audio.load_sound(files.quiet)
    ended = sound.play()
    assert ended.playing
    assert wait_until(lambda: not ended.playing)
    ended.set_volume(2.0)
    ended.stop()
    # Past the limit of 64 voices, the oldest that does not loop is cut.
    looping = sound.play(volume=0.0, loop=True)
    voices = [sound.play(volume=0.0, pitch=0.01) for _ in range(63)]
    newest = sound.play(volume=0.0, pitch=0.01)
    assert looping.playing and not voices[0].playing
    assert all(v.playing for v in voices[1:]) and newest.playing
    voices[0].stop()  # does not reach the voice that took its place
    assert newest.playing
    for voice in voices + [newest, looping]:
        voice.stop()
    assert not any(v.playing for v in voices + [newest, looping])


# ---------------------------------------------------------------------------
# The process: without an output device, and its exit in every state
# ---------------------------------------------------------------------------

SCRIPT = """
import sys, time
import %s as velmora
state, sound_path, music_path = sys.argv[1:4]
audio = velmora.Application.audio
sound = audio.load_sound(sound_path)
if state == "voices":
    voices = [sound.play(pitch=0.5 + i / 10) for i in range(10)]
elif state == "loops":
    voices = [sound.play(loop=True, pan=i / 64) for i in range(64)]
elif state == "music":
    audio.play_music(music_path)
elif state == "paused":
    audio.play_music(music_path)
    time.sleep(0.1)
    audio.pause_music()
elif state == "window":
    app = velmora.Application("exit", "@embed/Font/Default")
    assert app.init(160, 120) == 0
    voice = sound.play(loop=True)
    app.render()
elif state == "raising":
    audio.play_music(music_path)
    voice = sound.play(loop=True)
    time.sleep(0.05)
    print("done", flush=True)
    raise SystemExit("leaving on an error")
elif state == "silent":
    before = time.perf_counter()
    voice = sound.play()
    assert voice.playing
    while voice.playing:
        time.sleep(0.002)
    print("voice ended after %%.3f s" %% (time.perf_counter() - before), flush=True)
    audio.play_music(music_path, loop=False)
    while audio.music_playing:
        time.sleep(0.002)
    print("music ended after %%.3f s" %% (time.perf_counter() - before), flush=True)
    assert velmora.Application.audio is audio and not audio.has_device
    voice = sound.play(loop=True)
time.sleep(0.05)
print("done", flush=True)
""" % MODULE_NAME


def run_script(state, files, env):
    return subprocess.run([sys.executable, "-c", SCRIPT, state, files.mono, files.music_a], env=env,
                          capture_output=True, text=True, timeout=60)


# A machine whose only output is a sound server that is not running.
NO_DEVICE = {"PULSE_SERVER": "unix:/nonexistent/velmora/native", "ALSOFT_DRIVERS": "pulse"}


def test_without_an_output_everything_works_in_silence_and_says_so_once(files):
    run = run_script("silent", files, dict(os.environ, **NO_DEVICE))
    assert run.returncode == 0, run.stderr
    assert run.stderr.splitlines() == [run.stderr.splitlines()[0]] and run.stderr.startswith(
        "[Audio] No sound output: "), run.stderr
    assert run.stderr.rstrip().endswith("; sound plays on in silence.")
    # Sounds still take their time: 0.2 s for the voice, 0.5 s more for the music.
    voice = float(run.stdout.split("voice ended after ")[1].split()[0])
    music = float(run.stdout.split("music ended after ")[1].split()[0])
    assert 0.18 < voice < 3 and voice + 0.45 < music < voice + 4, run.stdout


@pytest.mark.parametrize("state", ["voices", "loops", "music", "paused", "window", "raising"])
@pytest.mark.parametrize("device", ["server", "no device"])
def test_the_interpreter_exits_cleanly_in_every_state(files, sound_server, state, device):
    if device == "server":
        if sound_server is None:
            pytest.skip("needs PulseAudio")
        env = sound_server.client_env()
    else:
        env = dict(os.environ, **NO_DEVICE)
    if state == "window" and not os.environ.get("DISPLAY"):
        pytest.skip("needs a display (scripts/xvfb-run.py)")
    run = run_script(state, files, env)  # a hang fails here, on the timeout
    assert run.returncode == (1 if state == "raising" else 0), run.stderr
    assert run.stdout.rstrip().endswith("done"), run.stdout + run.stderr
    lines = run.stderr.splitlines()
    expected = (["[Audio] No sound output: OpenAL Soft found no sound server or sound card to play on; "
                 "sound plays on in silence."] if device == "no device" else [])
    expected += ["leaving on an error"] if state == "raising" else []
    assert lines == expected, run.stderr


LOSE_OUTPUT = """
import sys, time
import %s as velmora
audio = velmora.Application.audio
sound = audio.load_sound(sys.argv[1])
voice = sound.play(volume=0.0)
while voice.playing:
    time.sleep(0.01)
audio.play_music(sys.argv[2])
loop = sound.play(loop=True)
print("playing", audio.music_playing, loop.playing, flush=True)
sys.stdin.readline()
deadline = time.monotonic() + 10
while (audio.music_playing or loop.playing) and time.monotonic() < deadline:
    time.sleep(0.01)
cpu = time.process_time()
time.sleep(0.5)
print("after", audio.music_playing, loop.playing, "%%.3f" %% (time.process_time() - cpu), flush=True)
voice = sound.play()
audio.play_music(sys.argv[2])
time.sleep(0.1)
print("new", audio.music_playing, voice.playing, flush=True)
""" % MODULE_NAME


def test_an_output_that_goes_away_leaves_sound_silent(files):
    if not servers.available():
        pytest.skip("needs PulseAudio")
    server = servers.SoundServer()
    try:
        child = subprocess.Popen([sys.executable, "-c", LOSE_OUTPUT, files.mono, files.music_a],
                                 env=server.client_env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        assert child.stdout.readline().split() == ["playing", "True", "True"]
    finally:
        server.close()  # the sound server goes away under the playing sounds
    out, err = child.communicate("\n", timeout=60)
    assert child.returncode == 0, err
    assert err == "[Audio] The sound output went away; sound plays on in silence.\n"
    lines = [line.split() for line in out.splitlines()]
    # Everything ended, nothing spins (0.5 s of CPU would be a core's share),
    # and what starts now ends at once.
    assert lines[0][:3] == ["after", "False", "False"] and float(lines[0][3]) < 0.1, out
    assert lines[1] == ["new", "False", "False"], out
