#!/usr/bin/env python3
"""Regenerates the type stubs of the module built for the interpreter that
runs this script: bindings/stubs/velmora_pyXY.pyi, from the module in the
build directory's python/ folder (make stubs runs it for each interpreter).

The stub is what pybind11-stubgen reads off the module, less `__all__` (the
module has none). With --check it writes nothing and fails when the committed
stub differs from what the built module gives: `make test` runs that and
mypy's stubtest, so a stub that drifts fails the suite.

usage: make-stubs.py [--check] [BUILD_DIR]
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
STUBS = os.path.join(HERE, "..", "bindings", "stubs")


def main(argv):
    check = "--check" in argv
    args = [arg for arg in argv[1:] if arg != "--check"]
    build = args[0] if args else os.path.join(HERE, "..", "build")
    module = "velmora_py%d%d" % sys.version_info[:2]
    env = dict(os.environ, PYTHONPATH=os.path.join(os.path.abspath(build), "python"))
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, "-m", "pybind11_stubgen", module, "-o", out], check=True, env=env)
        with open(os.path.join(out, module + ".pyi")) as f:
            lines = [line for line in f if not line.startswith("__all__")]
    target = os.path.join(STUBS, module + ".pyi")
    if check:
        with open(target) as f:
            if f.read() != "".join(lines):
                sys.exit("%s differs from the built module: run `make stubs` and commit the result"
                         % os.path.normpath(target))
        print(os.path.normpath(target), "matches the built module")
        return
    with open(target, "w") as f:
        f.writelines(lines)
    print("wrote", os.path.normpath(target))


if __name__ == "__main__":
    main(sys.argv)
