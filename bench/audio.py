"""Sound benchmarks, each figure beside its reference from the same run.

Mixing: the process's CPU time (every thread: OpenAL Soft's mixer, its
PulseAudio client, the engine's service thread) over 10 s with the output
open and nothing playing, then over 10 s with 64 voices playing (looping mono
tones at 44.1 kHz, resampled to the sink's 48 kHz, at 64 pitches and pans).
The difference is what mixing 64 voices costs, as a share of one core. On a
private PulseAudio server with a null sink (scripts/sound_server.py), and
again without an output device (the engine then renders the mix itself and
throws it away).

Calls: Sound.play() beside a bare pybind11 method with the same four
defaulted arguments that returns a new small object (bench/bare_call.cpp),
in bursts of 1 000 calls with a pause between them (as a game plays its
sounds within a frame), best of many bursts; every voice busy, so each play
also cuts the oldest.

Music's memory over a 10-minute piece is bench_audio.cpp's (make bench runs
it too). Each part runs in an interpreter of its own, whose Audio opens the
output chosen for it.
"""
import importlib
import math
import os
import struct
import subprocess
import sys
import tempfile
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
import sound_server  # noqa: E402

SECONDS = float(os.environ.get("VELMORA_BENCH_MIX_SECONDS", "10"))
VOICES = 64
NO_DEVICE = {"PULSE_SERVER": "unix:/nonexistent/velmora/native", "ALSOFT_DRIVERS": "pulse"}


def write_tone(path, seconds, rate=44100, frequency=330.0):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * frequency * i / rate)))
                                 for i in range(int(seconds * rate))))


def share_of_a_core(seconds):
    cpu, wall = time.process_time(), time.monotonic()
    time.sleep(seconds)
    return (time.process_time() - cpu) / (time.monotonic() - wall)


def child_mixing(velmora, tone):
    audio = velmora.Application.audio
    sound = audio.load_sound(tone)
    # A fresh PulseAudio stream takes a second or two to settle.
    warm_up = sound.play(volume=0.0)
    while warm_up.playing:
        time.sleep(0.01)
    time.sleep(0.5)
    idle = share_of_a_core(SECONDS)
    voices = [sound.play(volume=0.01, pitch=0.75 + i / 128, pan=-1 + 2 * i / (VOICES - 1), loop=True)
              for i in range(VOICES)]
    time.sleep(0.5)
    busy = share_of_a_core(SECONDS)
    playing = sum(voice.playing for voice in voices)
    print("mixing %s %.5f %.5f %d" % ("device" if audio.has_device else "silent", idle, busy, playing))


def child_calls(velmora, tone):
    bare = importlib.import_module("velmora_bench_bare_py%d%d" % sys.version_info[:2])
    audio = velmora.Application.audio
    sound = audio.load_sound(tone)
    reference = bare.BareSound()
    for _ in range(VOICES):
        sound.play(volume=0.0)

    def burst(play, calls=1000):
        start = time.perf_counter()
        for _ in range(calls):
            play()
        return (time.perf_counter() - start) / calls * 1e9

    engine, bare_ns = [], []
    for _ in range(60):
        engine.append(burst(sound.play))
        time.sleep(0.01)  # the service thread takes the queue meanwhile
        bare_ns.append(burst(reference.play))
        time.sleep(0.01)
    print("calls %.1f %.1f" % (min(engine), min(bare_ns)))


def run_child(part, env, tone):
    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", part, tone], env=env,
                         capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        sys.exit("audio bench (%s) failed:\n%s%s" % (part, out.stdout, out.stderr))
    return out.stdout.split()


def main():
    print("Velmora sound benchmark (Python %d.%d)" % sys.version_info[:2], flush=True)
    with tempfile.TemporaryDirectory() as folder:
        tone = os.path.join(folder, "tone.wav")
        write_tone(tone, 1.0)
        outputs = []
        if sound_server.available():
            server = sound_server.SoundServer()
            outputs.append(("a PulseAudio null sink", server.client_env()))
        else:
            server = None
            print("mixing: PulseAudio is not installed; only the run without an output device")
        outputs.append(("no output device", dict(os.environ, **NO_DEVICE)))
        try:
            for name, env in outputs:
                _, kind, idle, busy, playing = run_child("mixing", env, tone)
                idle, busy = float(idle), float(busy)
                print("mixing on %s (%s): %d voices playing %.2f %% of one core, nothing playing %.2f %%;"
                      " the voices' cost %.2f %% of one core (goal: at most 3 %%)"
                      % (name, kind, int(playing), busy * 100, idle * 100, (busy - idle) * 100), flush=True)
            _, engine, reference = run_child("calls", outputs[0][1], tone)
            engine, reference = float(engine), float(reference)
            print("calls: Sound.play() %.0f ns, bare pybind11 method (four defaulted arguments, new object) %.0f ns;"
                  " ratio %.2f (goal: at most 2)" % (engine, reference, engine / reference), flush=True)
        finally:
            if server:
                server.close()


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        module = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])
        {"mixing": child_mixing, "calls": child_calls}[sys.argv[2]](module, sys.argv[3])
    else:
        main()
