"""A private PulseAudio server whose only output is a null sink, and
recordings of what that sink plays (its monitor, read with parec).

What a player hears, without a sound card: the tests and the sound
benchmarks start one with SoundServer(), point the engine at it through
PULSE_SERVER (OpenAL Soft's PulseAudio output reads it), record, and stop it
at the end. The server gets its own runtime, state and home folders (no
user configuration, no autospawn, no D-Bus) and is killed with its folder.
The server and OpenAL Soft's mixing thread ask for real-time priority (as on
a desktop; granted where the system allows it), and OpenAL Soft buffers six
periods instead of three, so that a machine busy with other work does not
starve them into gaps in the sound.

Recordings are 16-bit stereo at RATE frames per second; Recording.channels()
gives the two channels as lists of floats in -1..1.
"""
import array
import os
import shutil
import subprocess
import tempfile
import threading
import time

RATE = 48000
SINK = "velmora"


def available():
    return bool(shutil.which("pulseaudio") and shutil.which("parec") and shutil.which("pactl"))


class SoundServer:
    def __init__(self, timeout=15):
        if not available():
            raise RuntimeError("pulseaudio, parec or pactl is not installed (run `make deps`)")
        self.folder = tempfile.mkdtemp(prefix="velmora-pulse-")
        for name in ("run", "home", "state", "config"):
            os.makedirs(os.path.join(self.folder, name))
        socket = os.path.join(self.folder, "run", "native")
        self.address = "unix:" + socket
        # Nothing of the user's sound settings, nor a sanitizer runtime
        # preloaded into the tests' interpreter.
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("PULSE_", "DBUS_", "XDG_")) and k != "LD_PRELOAD"}
        self.env.update(HOME=os.path.join(self.folder, "home"), XDG_RUNTIME_DIR=os.path.join(self.folder, "run"),
                        XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                        PULSE_RUNTIME_PATH=os.path.join(self.folder, "run"),
                        PULSE_STATE_PATH=os.path.join(self.folder, "state"),
                        DBUS_SESSION_BUS_ADDRESS="disabled:")
        # Settings for OpenAL Soft in its clients, so that a machine busy
        # with other tests does not starve the output into gaps: its mixing
        # thread at real-time priority where the system allows it (as a
        # desktop's does), and six periods buffered instead of three (the
        # period, the mixer's step, stays 1024 frames).
        self.openal_settings = os.path.join(self.folder, "config", "alsoft.conf")
        with open(self.openal_settings, "w") as settings:
            settings.write("[general]\nrt-prio = 1\nperiods = 6\n")
        self.log = open(os.path.join(self.folder, "server.log"), "wb")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=no",
             "--realtime=yes", "--high-priority=yes", "--log-target=stderr", "--log-level=error",
             "-L", "module-null-sink sink_name=%s rate=%d channels=2 format=s16le" % (SINK, RATE),
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % socket],
            env=self.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                self.close()
                raise RuntimeError("pulseaudio exited at start:\n" + self.server_log())
            ready = subprocess.run(["pactl", "--server=" + self.address, "info"], env=self.tool_env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
            if ready:
                break
            if time.monotonic() > deadline:
                self.close()
                raise RuntimeError("pulseaudio did not start in %d s" % timeout)
            time.sleep(0.05)

    def client_env(self, base=None):
        """An environment whose programs play on this server and nowhere else."""
        env = dict(os.environ if base is None else base)
        env["PULSE_SERVER"] = self.address
        env["ALSOFT_DRIVERS"] = "pulse"
        env["ALSOFT_CONF"] = self.openal_settings
        env.pop("PULSE_SINK", None)
        return env

    def tool_env(self):
        """The environment of the server's own tools (pactl, parec)."""
        return self.client_env(self.env)

    def record(self):
        return Recording(self)

    def server_log(self):
        try:
            with open(os.path.join(self.folder, "server.log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Recording:
    """parec on the null sink's monitor, from start() (which returns once
    samples flow) to stop()."""

    def __init__(self, server):
        self.server = server
        self.data = bytearray()
        self.process = None
        self.reader = None

    def start(self, timeout=10):
        self.process = subprocess.Popen(
            ["parec", "--server=" + self.server.address, "--device=%s.monitor" % SINK, "--raw", "--format=s16le",
             "--rate=%d" % RATE, "--channels=2", "--latency-msec=10"],
            env=self.server.tool_env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        deadline = time.monotonic() + timeout
        while len(self.data) < RATE // 10 * 4:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise RuntimeError("parec recorded nothing")
            time.sleep(0.005)
        return self

    def _read(self):
        while True:
            chunk = self.process.stdout.read1(65536)
            if not chunk:
                return
            self.data += chunk

    def frames(self):
        return len(self.data) // 4

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        if self.reader:
            self.reader.join(timeout=10)
        return self

    def channels(self):
        """(left, right): lists of floats in -1..1."""
        samples = array.array("h")
        samples.frombytes(bytes(self.data[:self.frames() * 4]))
        scale = 1.0 / 32768
        return [s * scale for s in samples[0::2]], [s * scale for s in samples[1::2]]

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
