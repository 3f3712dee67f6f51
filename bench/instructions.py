"""Instructions per drawn sprite: the engine's sprite drawing (cull,
transform, writing the vertices into the mapped buffer) beside a bare loop
doing the same per-sprite work on a plain array (scale, rotate and move the
four corners once, cull by their box, write four vertices and six indices),
counted by valgrind's callgrind over static frames. The draw calls
themselves are skipped. The engine's count is given twice: its own code,
and with the OpenGL driver's work for it (here Mesa's software driver,
which zeroes the fresh storage of every streamed buffer).
Instruction counts do not wobble with the machine's load as times do.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.join(os.environ.get("VELMORA_BENCH_DIR", os.path.join(HERE, "..", "build", "bench")),
                     "velmora_bench_renderer")
COUNTS = [int(n) for n in sys.argv[1:]] or [1_000, 10_000, 100_000]
FRAMES = 4
def collected(count, functions):
    """Instructions executed within any of `functions` (callees included)
    over one run."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        env = dict(os.environ, LP_NUM_THREADS="0")
        toggles = ["--toggle-collect=*" + function + "*" for function in functions]
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + toggles
                       + [BENCH, "--static-frames", str(count), str(FRAMES)],
                       check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        listing = subprocess.run(["callgrind_annotate", "--auto=no", out],
                                 check=True, capture_output=True, text=True).stdout
    total = re.search(r"([\d,]+) \([ \d.]+%\)\s+PROGRAM TOTALS", listing)
    return int(total.group(1).replace(",", ""))


def main():
    if not shutil.which("valgrind") or not shutil.which("callgrind_annotate"):
        print("instructions: valgrind not found (Debian's valgrind package); skipped")
        return
    if not os.path.exists(BENCH):
        sys.exit("not built: %s" % BENCH)
    print("Velmora instructions per drawn sprite (callgrind, %d static frames, draw calls skipped)" % FRAMES)
    for count in COUNTS:
        # engineFrame runs once more than referenceFrame (the first frame,
        # which grows the buffers, is averaged in).
        engine = collected(count, ["engineFrame"])
        driver = collected(count, ["driverBufferData", "driverMapBufferRange", "driverUnmapBuffer"])
        reference = collected(count, ["referenceFrame"])
        per = lambda total, frames: total / frames / count
        engine_all = per(engine, FRAMES + 1)
        engine_own = per(engine - driver, FRAMES + 1)
        bare = per(reference, FRAMES)
        print("%8d sprites: engine %6.1f instructions (%6.1f with the driver's), bare loop %6.1f;"
              " ratios %.2f (%.2f)" % (count, engine_own, engine_all, bare, engine_own / bare, engine_all / bare))


if __name__ == "__main__":
    main()
