"""Runs every benchmark in this folder."""
import os
import runpy
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

for name in sorted(os.listdir(HERE)):
    if name.endswith(".py") and name != os.path.basename(__file__):
        sys.argv = [name]
        runpy.run_path(os.path.join(HERE, name), run_name="__main__")
