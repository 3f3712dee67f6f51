"""The module's identity: import, version check, definition, doc string."""
import ctypes
import glob
import importlib
import importlib.util
import os
import sys

import pytest

from conftest import MODULE_NAME, OTHER_NAME


def built_file(name):
    directory = os.environ.get("VELMORA_MODULE_DIR", "")
    matches = glob.glob(os.path.join(directory, name + ".*"))
    return matches[0] if matches else None


def test_second_import_returns_the_same_module(vm):
    assert importlib.import_module(MODULE_NAME) is vm
    # Even when dropped from sys.modules, the interpreter gets the cached
    # module back and the body does not run again.
    saved = sys.modules.pop(MODULE_NAME)
    try:
        again = importlib.import_module(MODULE_NAME)
        assert again is vm
        assert again.Vec2 is vm.Vec2
    finally:
        sys.modules[MODULE_NAME] = saved


def test_other_interpreters_build_is_refused():
    path = built_file(OTHER_NAME)
    if path is None:
        pytest.skip(OTHER_NAME + " was not built")
    compiled_for = "3.%s" % OTHER_NAME[-2:]
    module_spec = importlib.util.spec_from_file_location(OTHER_NAME, path)
    with pytest.raises(ImportError) as raised:
        module = importlib.util.module_from_spec(module_spec)
        module_spec.loader.exec_module(module)
    assert str(raised.value) == (
        "Python version mismatch: module was compiled for Python %s, "
        "but the interpreter version is incompatible: %s." % (compiled_for, sys.version))
    assert OTHER_NAME not in sys.modules
    with pytest.raises(ImportError):
        importlib.import_module(OTHER_NAME)
    assert OTHER_NAME not in sys.modules


class ModuleDefBase(ctypes.Structure):
    _fields_ = [("ob_refcnt", ctypes.c_ssize_t), ("ob_type", ctypes.c_void_p),
                ("m_init", ctypes.c_void_p), ("m_index", ctypes.c_ssize_t), ("m_copy", ctypes.c_void_p)]


class ModuleDef(ctypes.Structure):
    _fields_ = [("m_base", ModuleDefBase), ("m_name", ctypes.c_char_p), ("m_doc", ctypes.c_char_p),
                ("m_size", ctypes.c_ssize_t), ("m_methods", ctypes.c_void_p), ("m_slots", ctypes.c_void_p)]


class ModuleDefSlot(ctypes.Structure):
    _fields_ = [("slot", ctypes.c_int), ("value", ctypes.c_void_p)]


def test_entry_point_returns_a_multi_phase_definition(vm):
    if sys.implementation.name != "cpython":
        pytest.skip("reads CPython's module definition")
    if hasattr(sys, "_is_gil_enabled"):
        pytest.skip("free-threaded layout differs")
    library = ctypes.PyDLL(vm.__file__)
    entry = getattr(library, "PyInit_" + MODULE_NAME)
    entry.restype = ctypes.c_void_p
    definition = ModuleDef.from_address(entry())
    assert definition.m_name.decode() == MODULE_NAME
    assert definition.m_doc is None
    assert definition.m_size == 0
    assert definition.m_methods is None

    slots = []
    address = definition.m_slots
    while True:
        slot = ModuleDefSlot.from_address(address)
        if slot.slot == 0:
            break
        slots.append((slot.slot, slot.value))
        address += ctypes.sizeof(ModuleDefSlot)
    py_mod_create, py_mod_exec, py_mod_multiple_interpreters = 1, 2, 3
    kinds = [kind for kind, _ in slots]
    if sys.version_info >= (3, 12):
        assert kinds == [py_mod_create, py_mod_exec, py_mod_multiple_interpreters]
        assert slots[2][1] is None  # Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED
    else:
        assert kinds == [py_mod_create, py_mod_exec]
