import importlib
import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))

MODULE_NAME = "velmora_py%d%d" % sys.version_info[:2]
OTHER_NAME = {"velmora_py313": "velmora_py311", "velmora_py311": "velmora_py313"}[MODULE_NAME]


@pytest.fixture(scope="session")
def vm():
    """The module built for the running interpreter."""
    return importlib.import_module(MODULE_NAME)


@pytest.fixture
def app(vm):
    """An initialised Application with a small window, quit afterwards."""
    application = vm.Application("velmora tests", "@embed/Font/Default")
    assert application.init(320, 240) == 0
    yield application
    application.quit()
