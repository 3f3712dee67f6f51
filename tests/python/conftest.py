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


@pytest.fixture(scope="session", autouse=True)
def sound_server():
    """A private PulseAudio server with a null sink for the whole session
    (scripts/sound_server.py), made the engine's output before any test can
    open it: None where PulseAudio is not installed."""
    import sound_server as servers
    if not servers.available():
        yield None
        return
    server = servers.SoundServer()
    names = ("PULSE_SERVER", "ALSOFT_DRIVERS", "ALSOFT_CONF")
    saved = {name: os.environ.get(name) for name in names}
    os.environ.update({name: server.client_env()[name] for name in names})
    try:
        yield server
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        server.close()
