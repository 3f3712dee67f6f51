"""`import velmora`: the module of the running interpreter under one name."""
import os
import subprocess

import pytest

from conftest import MODULE_NAME

SCRIPTS = os.path.join(os.path.dirname(__file__), "..", "..", "scripts")


# The package's own submodules, which `import velmora.tiled` adds to it.
SUBMODULES = {"tiled"}


def public(module):
    return {name for name in dir(module) if not name.startswith("_")} - SUBMODULES


# The package's own pure-Python helpers, beside the module's names.
HELPERS = {"SpriteSheet"}


def test_package_offers_exactly_the_modules_names(vm):
    import velmora
    assert public(velmora) == public(vm) | HELPERS
    for name in public(vm):
        assert getattr(velmora, name) is getattr(vm, name), name
    assert velmora.__doc__ == vm.__doc__


def test_the_map_loader_is_a_submodule_of_the_package():
    import velmora.tiled
    assert velmora.tiled.load_map.__module__ == "velmora.tiled"


def test_package_exports_the_enum_members_as_the_module_does(vm):
    import velmora
    assert velmora.Left is velmora.Direction.Left and velmora.Left is not velmora.Key.Left
    assert velmora.TopLeft is vm.Anchor.TopLeft and velmora.Hold is vm.InputTrigger.Hold
    assert velmora.Application.__module__ == MODULE_NAME


def test_star_import_gives_the_same_names(vm):
    names = {}
    exec("from velmora import *", names)
    names.pop("__builtins__")
    assert set(names) - SUBMODULES == public(vm) | HELPERS


def other_interpreter():
    """A Python that is neither 3.13 nor 3.11, where one is installed."""
    for version in ("3.12", "3.10", "3.14"):
        found = subprocess.run([os.path.join(SCRIPTS, "find-python.sh"), version],
                               capture_output=True, text=True).stdout.strip()
        if found:
            return found
    return None


def test_other_interpreters_get_an_import_error_naming_the_supported_versions():
    python = other_interpreter()
    if python is None:
        pytest.skip("no interpreter other than 3.13 and 3.11 here")
    run = subprocess.run([python, "-c", "import velmora"], capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.environ.get("VELMORA_MODULE_DIR", "")))
    assert run.returncode != 0
    last = run.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: velmora runs on Python 3.13 and 3.11 only"), run.stderr
    assert "this interpreter is Python %s" % subprocess.run(
        [python, "-c", "import sys; print(sys.version.split()[0])"], capture_output=True, text=True).stdout.strip() in last

