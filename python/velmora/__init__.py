"""Velmora, a small 2D game engine: `import velmora` gives the extension
module built for the running interpreter (velmora_py313 on Python 3.13,
velmora_py311 on Python 3.11). Every public name of that module is here as
the very same object; besides them, the package's own pure-Python helpers
(SpriteSheet, in _sprite_sheet.py)."""
import importlib as _importlib
import sys as _sys

_MODULES = {(3, 13): "velmora_py313", (3, 11): "velmora_py311"}

if _sys.version_info[:2] not in _MODULES:
    raise ImportError("velmora runs on Python 3.13 and 3.11 only (velmora_py313, velmora_py311); "
                      "this interpreter is Python %s" % _sys.version.split()[0])

_module = _importlib.import_module(_MODULES[_sys.version_info[:2]])
__doc__ = _module.__doc__
globals().update({_name: getattr(_module, _name) for _name in dir(_module) if not _name.startswith("_")})
del _importlib, _sys, _MODULES, _module

# Pure-Python helpers of the package, beside the module's names.
from velmora._sprite_sheet import SpriteSheet  # noqa: E402
