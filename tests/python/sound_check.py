"""Sound files for the tests, and what can be read off a recording.

Files: tones written with the standard library's `wave`, turned into the
other formats with SoX (FLAC, Ogg Vorbis, MP3, AIFF) or, for Opus, which
Debian's SoX only reads, with libsndfile itself (through ctypes: the engine
needs it anyway).

Recordings: lists of floats per channel (scripts/sound_server.py); a sound
is found as a stretch that rises above a threshold, and measured by its
length, its level (RMS) and its frequency (sign changes).
"""
import ctypes
import ctypes.util
import math
import os
import shutil
import struct
import subprocess
import wave

RATE = 48000


def tool_env():
    """The test's environment for helper programs, without the sanitizer
    runtime the sanitized suite preloads into Python."""
    return {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}


def write_tone(path, seconds, frequency=440.0, amplitude=0.5, channels=1, rate=RATE, right=0.5):
    """A 16-bit WAV sine; in stereo the right channel is `right` times the
    left (so that they can be told apart)."""
    frames = int(round(seconds * rate))
    data = bytearray()
    for i in range(frames):
        value = amplitude * math.sin(2 * math.pi * frequency * i / rate)
        left = int(round(value * 32767))
        data += struct.pack("<h", left)
        if channels == 2:
            data += struct.pack("<h", int(round(value * right * 32767)))
    with wave.open(str(path), "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(data))
    return str(path)


def have_sox():
    return shutil.which("sox") is not None


def convert(wav, target):
    """The WAV in the format of target's extension (sox, or libsndfile for
    .opus)."""
    target = str(target)
    if target.endswith(".opus"):
        _write_opus(wav, target)
    else:
        subprocess.run(["sox", str(wav), target], check=True, env=tool_env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return target


class _Info(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


def _write_opus(wav, target):
    library = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
    library.sf_open.restype = ctypes.c_void_p
    library.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(_Info)]
    library.sf_writef_short.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int64]
    library.sf_close.argtypes = [ctypes.c_void_p]
    with wave.open(str(wav), "rb") as source:
        channels, rate = source.getnchannels(), source.getframerate()
        frames = source.readframes(source.getnframes())
    SF_FORMAT_OGG, SF_FORMAT_OPUS, SFM_WRITE = 0x200000, 0x0064, 0x20
    info = _Info(0, rate, channels, SF_FORMAT_OGG | SF_FORMAT_OPUS, 0, 0)
    handle = library.sf_open(target.encode(), SFM_WRITE, ctypes.byref(info))
    if not handle:
        raise RuntimeError("libsndfile cannot write Opus")
    library.sf_writef_short(handle, frames, len(frames) // (2 * channels))
    library.sf_close(handle)


# ---------------------------------------------------------------------------
# Reading recordings
# ---------------------------------------------------------------------------

def stretches(left, right, threshold=0.01, bridge=0.004):
    """(first, end) frame ranges where either channel rises above the
    threshold; quieter runs shorter than `bridge` seconds (a sine's zero
    crossings) do not split a stretch."""
    bridge_frames = int(bridge * RATE)
    found, start, last = [], None, None
    for i in range(len(left)):
        if abs(left[i]) > threshold or abs(right[i]) > threshold:
            if start is None:
                start = i
            elif i - last > bridge_frames:
                found.append((start, last + 1))
                start = i
            last = i
    if start is not None:
        found.append((start, last + 1))
    return found


def rms(samples, first, end):
    return math.sqrt(sum(x * x for x in samples[first:end]) / max(1, end - first))


def frequency(samples, first, end):
    """From the sign changes: half periods between the first and the last."""
    crossings = [i for i in range(first + 1, end) if (samples[i - 1] < 0) != (samples[i] < 0)]
    if len(crossings) < 2:
        return 0.0
    return (len(crossings) - 1) / 2 / ((crossings[-1] - crossings[0]) / RATE)


def seconds(frames):
    return frames / RATE
