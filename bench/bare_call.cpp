// ---------------------------------------------------------------------------
// Velmora :: bench :: bare pybind11 calls
//
// The references for the engine's busiest calls, built for the same
// interpreter with the same flags: a bound method taking two floats
// (Object.move), a method taking nothing (Object.kill), a function
// taking spawn_object's seven arguments that returns a new object held by
// a shared pointer (Scene.spawn_object), and a method with Sound.play's
// four defaulted arguments that returns a new small object (a Voice).
// ---------------------------------------------------------------------------
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>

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

PYBIND11_MODULE(VELMORA_BARE_MODULE_NAME, m)
{
    pybind11::class_<Bare, std::shared_ptr<Bare>>(m, "Bare")
        .def(pybind11::init<>())
        .def("move", &Bare::move, pybind11::arg("offset_x"), pybind11::arg("offset_y"))
        .def("kill", &Bare::kill);
    m.def("spawn", &spawn, pybind11::arg("pos_x"), pybind11::arg("pos_y"), pybind11::arg("scale_x"),
          pybind11::arg("scale_y"), pybind11::arg("shader_source_path"), pybind11::arg("has_texture"),
          pybind11::arg("z_index"));
    pybind11::class_<BareVoice>(m, "BareVoice");
    pybind11::class_<BareSound>(m, "BareSound")
        .def(pybind11::init<>())
        .def("play", &BareSound::play, pybind11::arg("volume") = 1.0, pybind11::arg("pitch") = 1.0,
             pybind11::arg("pan") = 0.0, pybind11::arg("loop") = false);
}
