#!/usr/bin/env python3
"""Run one command under a private Xvfb screen.

Starts Xvfb on a free display (it reports the number itself), with its frame
buffer mapped to a file, exports DISPLAY and VELMORA_SCREEN_FILE (the XWD file
holding what the screen shows), runs the command and stops the server. Where
a display is already set and VELMORA_FORCE_XVFB is not, the command runs as is.
"""
import os
import shutil
import subprocess
import sys
import tempfile

SCREEN = os.environ.get("VELMORA_XVFB_SCREEN", "1024x768x24")


def main(argv):
    if len(argv) < 2:
        sys.exit("usage: xvfb-run.py COMMAND [ARGS...]")
    command = argv[1:]
    if os.environ.get("DISPLAY") and not os.environ.get("VELMORA_FORCE_XVFB"):
        return subprocess.call(command)
    if not shutil.which("Xvfb"):
        sys.exit("xvfb-run.py: Xvfb is not installed (run `make deps`)")

    fbdir = tempfile.mkdtemp(prefix="velmora-xvfb-")
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", SCREEN, "-fbdir", fbdir,
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    try:
        with os.fdopen(read_fd) as reader:
            display = reader.readline().strip()
        if not display:
            sys.exit("xvfb-run.py: Xvfb did not start")
        env = dict(os.environ, DISPLAY=":" + display,
                   VELMORA_SCREEN_FILE=os.path.join(fbdir, "Xvfb_screen0"))
        return subprocess.call(command, env=env)
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(fbdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
