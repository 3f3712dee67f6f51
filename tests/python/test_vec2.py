"""Vec2: construction, conversion from sequences, immutability."""
import struct

import pytest


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


@pytest.mark.parametrize("args, kwargs, expected", [
    ((), {}, (0.0, 0.0)),
    ((3,), {}, (3.0, 0.0)),
    ((1.5, -2), {}, (1.5, -2.0)),
    ((), {"y": 4}, (0.0, 4.0)),
    ((), {"x": 0.1}, (single(0.1), 0.0)),
    (([1, 2],), {}, (1.0, 2.0)),
    (((1, 2),), {}, (1.0, 2.0)),
    ((range(5, 7),), {}, (5.0, 6.0)),
    ((("7", 8),), {}, None),  # a string element is no number
])
def test_construction(vm, args, kwargs, expected):
    if expected is None:
        with pytest.raises(RuntimeError):
            vm.Vec2(*args, **kwargs)
        return
    v = vm.Vec2(*args, **kwargs)
    assert (v.x, v.y) == expected


@pytest.mark.parametrize("value", [[1, 2, 3], (1,), [], "abc"])
def test_sequence_of_wrong_length(vm, value):
    with pytest.raises(RuntimeError, match="^Vec2 must have exactly two elements$"):
        vm.Vec2(value)


def test_sequence_length_error_propagates(vm):
    class BrokenLength:
        def __len__(self):
            raise ZeroDivisionError("no length")

        def __getitem__(self, index):
            return 0

    with pytest.raises(ZeroDivisionError):
        vm.Vec2(BrokenLength())


def test_not_a_sequence_is_a_type_error(vm):
    with pytest.raises(TypeError):
        vm.Vec2({"x": 1, "y": 2}.values())
    with pytest.raises(TypeError):
        vm.Vec2(x="1")


def test_read_only_and_closed(vm):
    v = vm.Vec2(1, 2)
    with pytest.raises(AttributeError):
        v.x = 5
    with pytest.raises(AttributeError):
        v.z = 5
    assert (v.x, v.y) == (1.0, 2.0)
