// ---------------------------------------------------------------------------
// Velmora :: bench :: bare pybind11 calls
//
// The references for the engine's busiest calls, built for the same
// interpreter with the same flags: a bound method taking two floats
// (Object.move), a method taking nothing (Object.kill), a function
// taking spawn_object's seven arguments that returns a new object held by
// a shared pointer (Scene.spawn_object), and a method with Sound.play's
// four defaulted arguments that returns a new small object (a Voice).
//
// And for the input and window queries, static and bound calls of the same
// shapes: nothing in, a bool out (the barest static call there is); an enum
// member in, a bool out (is_mouse_down); a string in, a bool out
// (is_action_active); a new two-float value out (get_mouse_pos, a class
// with the same unique holder as Vec2); a string out (get_typed_text); a
// pair of ints out (get_window_size); two floats in, a two-float value out
// (screen_to_world).
// ---------------------------------------------------------------------------
#include <pybind11/pybind11.h>

#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace {

struct Bare {
    float x = 0.0f;
    float y = 0.0f;
    bool alive = true;
    void move(float offsetX, float offsetY)
    {
        x += offsetX;
        y += offsetY;
    }
    void kill() { alive = false; }
};

std::shared_ptr<Bare> spawn(float posX, float posY, float scaleX, float scaleY, const std::string& shaderSourcePath,
                            bool hasTexture, int zIndex)
{
    auto made = std::make_shared<Bare>();
    made->x = posX + scaleX + static_cast<float>(zIndex);
    made->y = posY + scaleY + static_cast<float>(shaderSourcePath.size()) + (hasTexture ? 1.0f : 0.0f);
    return made;
}

enum class BareButton : int { First = 0, Second = 1, Third = 2 };

struct BarePair {
    float x = 0.0f;
    float y = 0.0f;
};

struct BareInput {
    static bool nothing() { return false; }
    static bool flag(BareButton button)
    {
        static const std::array<bool, 3> flags{};
        return flags[static_cast<int>(button) % 3];
    }
    static bool named(const std::string& name) { return name.size() == 1; }
    static BarePair pair() { return {1.0f, 2.0f}; }
    static const std::string& text()
    {
        static const std::string s_Text;
        return s_Text;
    }
};

// What a Voice holds: whose, which slot, which play of it.
struct BareVoice {
    const void* owner = nullptr;
    uint16_t slot = 0;
    uint32_t generation = 0;
};

struct BareSound {
    uint32_t plays = 0;
    BareVoice play(double volume, double pitch, double pan, bool loop)
    {
        ++plays;
        return BareVoice{this, static_cast<uint16_t>(plays % 64),
                         plays + (volume > 0 ? 1u : 0u) + (pitch > 0 ? 1u : 0u) + (pan > 0 ? 1u : 0u)
                             + (loop ? 1u : 0u)};
    }
};

} // namespace

// Calls f(*args) n times straight through the C API: what a measurement
// counts inside this function is the calls themselves (the binding layer
// and what it calls), without the interpreter's loop around them.
// Instruction counters collect inside it by its name (bench/input.py gives
// it to callgrind), so it has a plain one, outside any namespace.
[[gnu::noinline]] void velmoraBenchCallManyTimes(pybind11::object f, pybind11::tuple args, int n)
{
    for (int i = 0; i < n; ++i) {
        PyObject* result = PyObject_Call(f.ptr(), args.ptr(), nullptr);
        if (!result)
            throw pybind11::error_already_set();
        Py_DECREF(result);
    }
}

PYBIND11_MODULE(VELMORA_BARE_MODULE_NAME, m)
{
    pybind11::class_<BarePair>(m, "BarePair")
        .def(pybind11::init<>())
        .def_readonly("x", &BarePair::x)
        .def_readonly("y", &BarePair::y);
    pybind11::enum_<BareButton>(m, "BareButton")
        .value("First", BareButton::First)
        .value("Second", BareButton::Second)
        .value("Third", BareButton::Third);
    pybind11::class_<Bare, std::shared_ptr<Bare>>(m, "Bare")
        .def(pybind11::init<>())
        .def("move", &Bare::move, pybind11::arg("offset_x"), pybind11::arg("offset_y"))
        .def("kill", &Bare::kill)
        .def("size", [](const Bare&) { return std::pair<int, int>(320, 240); })
        .def("flag", [](const Bare& bare) { return !bare.alive; })
        .def("convert", [](const Bare& bare, float x, float y) { return BarePair{x + bare.x, y - bare.y}; },
             pybind11::arg("x"), pybind11::arg("y"));

    pybind11::class_<BareInput>(m, "BareInput")
        .def(pybind11::init<>())
        .def_static("nothing", &BareInput::nothing)
        .def_static("flag", &BareInput::flag, pybind11::arg("button"))
        .def_static("named", &BareInput::named, pybind11::arg("name"))
        .def_static("pair", &BareInput::pair)
        .def_static("text", &BareInput::text);
    m.def("call_many_times", &velmoraBenchCallManyTimes, pybind11::arg("f"), pybind11::arg("args"), pybind11::arg("n"));
    m.def("spawn", &spawn, pybind11::arg("pos_x"), pybind11::arg("pos_y"), pybind11::arg("scale_x"),
          pybind11::arg("scale_y"), pybind11::arg("shader_source_path"), pybind11::arg("has_texture"),
          pybind11::arg("z_index"));
    pybind11::class_<BareVoice>(m, "BareVoice");
    pybind11::class_<BareSound>(m, "BareSound")
        .def(pybind11::init<>())
        .def("play", &BareSound::play, pybind11::arg("volume") = 1.0, pybind11::arg("pitch") = 1.0,
             pybind11::arg("pan") = 0.0, pybind11::arg("loop") = false);
}
