// ---------------------------------------------------------------------------
// Velmora :: bindings :: many objects in one call (Scene.set_positions,
// set_rotations, set_colors, get_positions)
//
// A sequence of Objects and an array of float32 or float64 values, read
// through the buffer protocol (NumPy arrays, array.array, memoryview; NumPy
// itself is not needed). Everything is checked before anything changes:
// every item of the sequence (an Object, of this scene), then the array's
// element type, shape, layout and values; only then does the engine loop
// run, over the ids gathered on the way, each read once from its Object.
// The array is taken and the sequence read before the checks start (either
// may run Python code: a class's own __buffer__ or __getitem__); from the
// first check to the end of the call no Python code runs.
//
// An Object's id is read from the instance pybind11 holds (a type check,
// then the held pointer) rather than through the generic cast, which costs
// several times the engine's own work per object; an item that is not an
// Object the engine made is refused, never read.
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "World/Object.h"
#include "World/Scene.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velmora::bindings {

// The objects parameter: any sequence, its items checked one by one (a
// wrong item raises TypeError naming its index). Shown as Sequence[Object].
class ObjectSequence : public py::object {
public:
    PYBIND11_OBJECT_DEFAULT(ObjectSequence, object, PySequence_Check)
};

} // namespace velmora::bindings

namespace pybind11::detail {

template <>
struct handle_type_name<velmora::bindings::ObjectSequence> {
    static constexpr auto name = const_name("collections.abc.Sequence[") + make_caster<velmora::Object>::name
                                 + const_name("]");
};

} // namespace pybind11::detail

namespace velmora::bindings {

namespace {

enum class Element { Float, Double };

// One array argument, lent by its exporter for the length of the call.
class Array {
public:
    Array(const py::buffer& exporter, const char* name) : m_Name(name)
    {
        if (PyObject_GetBuffer(exporter.ptr(), &m_View, PyBUF_RECORDS_RO) != 0)
            throw py::error_already_set();
    }
    ~Array() { PyBuffer_Release(&m_View); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // Checks that the array holds `count` records of `width` values: float32
    // or float64, shaped (count, width) or flat (count * width,), C-contiguous
    // and, when `forWriting`, writable. Returns the element type.
    Element check(std::size_t count, std::size_t width, bool forWriting)
    {
        m_Element = elementOf();
        const std::size_t values = count * width;
        const bool flat = m_View.ndim == 1 && static_cast<std::size_t>(m_View.shape[0]) == values;
        const bool rows = width > 1 && m_View.ndim == 2 && static_cast<std::size_t>(m_View.shape[0]) == count
                          && static_cast<std::size_t>(m_View.shape[1]) == width;
        if (!flat && !rows)
            fail(std::string(m_Name) + " must be shaped " + expectedShape(count, width) + " for "
                 + std::to_string(count) + (count == 1 ? " object" : " objects") + ", not " + shape());
        if (!PyBuffer_IsContiguous(&m_View, 'C'))
            fail(std::string(m_Name) + " must be C-contiguous (one value after the other), not a strided view");
        if (forWriting && m_View.readonly)
            fail(std::string(m_Name) + " is read-only");
        m_Values = values;
        return m_Element;
    }

    // Refuses NaN and infinite values, and float64 values beyond float32's
    // range (they would arrive infinite). `width` values per object.
    void checkFinite(std::size_t width) const
    {
        const std::size_t bad = m_Element == Element::Float ? firstNonFinite<float>() : firstNonFinite<double>();
        if (bad < m_Values)
            fail(std::string(m_Name) + " holds a NaN or infinite value (or one beyond float32's range) for objects["
                 + std::to_string(bad / width) + "]");
    }

    // The values, aligned for Value: the exporter's memory, or a copy of it
    // when it is not aligned (a memoryview cast from an odd offset).
    template <typename Value>
    const Value* values()
    {
        // An empty array may lend any address, or none: nothing is read.
        if (m_Values == 0)
            return nullptr;
        if (aligned<Value>())
            return static_cast<const Value*>(m_View.buf);
        m_Copy.resize(m_Values * sizeof(Value));
        std::memcpy(m_Copy.data(), m_View.buf, m_Values * sizeof(Value));
        return reinterpret_cast<const Value*>(m_Copy.data());
    }

    // Where to write the values: the exporter's memory when aligned, else a
    // scratch copy that finishWriting() hands over.
    template <typename Value>
    Value* target()
    {
        if (m_Values == 0)
            return nullptr;
        if (aligned<Value>())
            return static_cast<Value*>(m_View.buf);
        m_Copy.resize(m_Values * sizeof(Value));
        return reinterpret_cast<Value*>(m_Copy.data());
    }
    void finishWriting()
    {
        if (!m_Copy.empty())
            std::memcpy(m_View.buf, m_Copy.data(), m_Copy.size());
    }

private:
    [[noreturn]] static void fail(const std::string& message) { throw py::value_error(message); }

    Element elementOf() const
    {
        // The struct-module format of one value: a byte-order mark that
        // means this machine's order may come first.
        const char* format = m_View.format ? m_View.format : "B";
        const char mark = format[0];
        const bool native = mark == '@' || mark == '=' || (mark == '<' && PY_LITTLE_ENDIAN)
                            || ((mark == '>' || mark == '!') && !PY_LITTLE_ENDIAN);
        const char* code = native ? format + 1 : format;
        if (code[0] != '\0' && code[1] == '\0') {
            if (code[0] == 'f' && m_View.itemsize == 4)
                return Element::Float;
            if (code[0] == 'd' && m_View.itemsize == 8)
                return Element::Double;
        }
        fail(std::string(m_Name) + " must hold float32 or float64 values, not buffer format '" + format + "'");
    }

    std::string shape() const
    {
        std::string text = "(";
        for (int axis = 0; axis < m_View.ndim; ++axis)
            text += (axis ? ", " : "") + std::to_string(m_View.shape[axis]);
        return text + (m_View.ndim == 1 ? ",)" : ")");
    }

    static std::string expectedShape(std::size_t count, std::size_t width)
    {
        if (width == 1)
            return "(" + std::to_string(count) + ",)";
        return "(" + std::to_string(count) + ", " + std::to_string(width) + ") or flat ("
               + std::to_string(count * width) + ",)";
    }

    template <typename Value>
    bool aligned() const
    {
        return reinterpret_cast<std::uintptr_t>(m_View.buf) % alignof(Value) == 0;
    }

    // The index of the first value that is not finite once a float, or
    // m_Values when all are.
    template <typename Value>
    std::size_t firstNonFinite() const
    {
        const auto* bytes = static_cast<const unsigned char*>(m_View.buf);
        // All at once first, with no branch per value; the one at fault is
        // looked for only when there is one.
        bool allFinite = true;
        for (std::size_t i = 0; i < m_Values; ++i) {
            Value value;
            std::memcpy(&value, bytes + i * sizeof(Value), sizeof(Value));
            allFinite &= std::isfinite(static_cast<float>(value));
        }
        if (allFinite)
            return m_Values;
        for (std::size_t i = 0; i < m_Values; ++i) {
            Value value;
            std::memcpy(&value, bytes + i * sizeof(Value), sizeof(Value));
            if (!std::isfinite(static_cast<float>(value)))
                return i;
        }
        return m_Values;
    }

    Py_buffer m_View{};
    const char* m_Name;
    Element m_Element = Element::Float;
    std::size_t m_Values = 0;
    std::vector<unsigned char> m_Copy;
};

// The engine object a Python item holds when it is an Object the engine
// made, or null for anything else (another type, or an instance of a
// script's subclass that never got an engine object).
const Object* heldObject(PyObject* item, const py::detail::type_info* objectType)
{
    if (!PyObject_TypeCheck(item, objectType->type))
        return nullptr;
    auto* instance = reinterpret_cast<py::detail::instance*>(item);
    // The exact type (every Object the engine hands out) is looked up
    // inline; a subclass through pybind11's own search.
    const py::detail::value_and_holder held = Py_TYPE(item) == objectType->type
                                                  ? py::detail::value_and_holder(instance, objectType, 0, 0)
                                                  : instance->get_value_and_holder(objectType, false);
    if (!held || !held.holder_constructed())
        return nullptr;
    return static_cast<const Object*>(held.value_ptr());
}

// The ids of the sequence's Objects, each read once, after checking that
// every item is an Object the engine made, of `scene`.
std::vector<uint32_t> idsOf(const ObjectSequence& objects, Scene& scene)
{
    const py::object fast =
        py::reinterpret_steal<py::object>(PySequence_Fast(objects.ptr(), "objects must be a sequence of Object"));
    if (!fast)
        throw py::error_already_set();
    const auto count = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(fast.ptr()));
    PyObject* const* items = PySequence_Fast_ITEMS(fast.ptr());

    const py::detail::type_info* objectType = py::detail::get_type_info(typeid(Object));
    const std::weak_ptr<Scene> owner = scene.weak_from_this();
    std::vector<uint32_t> ids(count);
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* item = items[i];
        const Object* object = heldObject(item, objectType);
        if (!object) {
            const std::string at = "objects[" + std::to_string(i) + "]";
            if (!PyObject_TypeCheck(item, objectType->type))
                throw py::type_error(at + " must be an Object, not " + Py_TYPE(item)->tp_name);
            throw py::type_error(at + " is not an Object the engine made");
        }
        if (!object->isOf(owner))
            throw py::value_error("objects[" + std::to_string(i) + "] belongs to another scene");
        ids[i] = object->getId();
    }
    return ids;
}

// The body of the three setters: check everything, then `apply(ids, values)`
// with the values as float or as double. (Out of line, one call per array
// call: bench/moving.py counts its instructions by its name.)
template <typename Apply>
[[gnu::noinline]] void setFromArray(Scene& scene, const ObjectSequence& objects, const py::buffer& values, const char* name,
                  std::size_t width, Apply&& apply)
{
    Array array(values, name);
    const std::vector<uint32_t> ids = idsOf(objects, scene);
    const Element element = array.check(ids.size(), width, false);
    array.checkFinite(width);
    if (element == Element::Float)
        apply(ids, array.values<float>());
    else
        apply(ids, array.values<double>());
}

} // namespace

void registerSceneArrays(py::module_& m)
{
    using SceneClass = py::class_<Scene, std::shared_ptr<Scene>>;
    declaredClass<SceneClass>(m, "Scene")
        .def(
            "set_positions",
            [](Scene& scene, const ObjectSequence& objects, const py::buffer& positions) {
                setFromArray(scene, objects, positions, "positions", 2, [&](const auto& ids, const auto* values) {
                    scene.moveObjectsTo(ids.data(), ids.size(), values);
                });
            },
            py::arg("objects"), py::arg("positions"))
        .def(
            "set_rotations",
            [](Scene& scene, const ObjectSequence& objects, const py::buffer& angles) {
                setFromArray(scene, objects, angles, "angles", 1, [&](const auto& ids, const auto* values) {
                    scene.setRotations(ids.data(), ids.size(), values);
                });
            },
            py::arg("objects"), py::arg("angles"))
        .def(
            "set_colors",
            [](Scene& scene, const ObjectSequence& objects, const py::buffer& colors) {
                setFromArray(scene, objects, colors, "colors", 4, [&](const auto& ids, const auto* values) {
                    scene.setObjectColors(ids.data(), ids.size(), values);
                });
            },
            py::arg("objects"), py::arg("colors"))
        .def(
            "get_positions",
            [](Scene& scene, const ObjectSequence& objects, const py::buffer& out) {
                Array array(out, "out");
                const std::vector<uint32_t> ids = idsOf(objects, scene);
                if (array.check(ids.size(), 2, true) == Element::Float)
                    scene.getPositions(ids.data(), ids.size(), array.target<float>());
                else
                    scene.getPositions(ids.data(), ids.size(), array.target<double>());
                array.finishWriting();
            },
            py::arg("objects"), py::arg("out"));
}

} // namespace velmora::bindings
