// ---------------------------------------------------------------------------
// Velmora :: bindings :: sound (Audio, Sound, Voice, Application.audio)
//
// The process has one Audio, made at the first read of Application.audio
// (with or without a window) and stopped when the interpreter exits: an
// atexit hook runs while Python still stands, so its service thread is
// joined and OpenAL is closed before anything is torn down. Application.quit
// does not touch it. No call here releases the GIL, and the service thread
// never takes it.
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "Audio/Audio.h"
#include "High/Application.h"

#include <memory>
#include <string>

namespace velmora::bindings {

namespace {

Audio& processAudio()
{
    static Audio s_Audio(Audio::Output::System);
    static const bool s_StoppedAtExit = [] {
        py::module_::import("atexit").attr("register")(py::cpp_function([] { processAudio().shutdown(); }));
        return true;
    }();
    (void)s_StoppedAtExit;
    return s_Audio;
}

} // namespace

void registerAudio(py::module_& m)
{
    py::class_<Voice>(m, "Voice")
        .def_property_readonly("playing", &Voice::playing)
        .def("stop", &Voice::stop)
        .def("set_volume", &Voice::setVolume, py::arg("volume"))
        .def("set_pitch", &Voice::setPitch, py::arg("pitch"))
        .def("set_pan", &Voice::setPan, py::arg("pan"));

    py::class_<Sound, std::shared_ptr<Sound>>(m, "Sound")
        .def_property_readonly("duration", &Sound::duration)
        .def_property_readonly("channels", &Sound::channels)
        .def_property_readonly("sample_rate", &Sound::sampleRate)
        .def("play", &Sound::play, py::arg("volume") = 1.0, py::arg("pitch") = 1.0, py::arg("pan") = 0.0,
             py::arg("loop") = false);

    py::class_<Audio>(m, "Audio")
        .def("load_sound", &Audio::loadSound, py::arg("path"))
        .def("play_music", &Audio::playMusic, py::arg("path"), py::arg("volume") = 1.0, py::arg("loop") = true)
        .def("stop_music", &Audio::stopMusic)
        .def("pause_music", &Audio::pauseMusic)
        .def("resume_music", &Audio::resumeMusic)
        .def_property_readonly("music_playing", &Audio::musicPlaying)
        .def("set_music_volume", &Audio::setMusicVolume, py::arg("volume"))
        .def("set_master_volume", &Audio::setMasterVolume, py::arg("volume"))
        .def_property_readonly("has_device", &Audio::hasDevice);

    // Like `input`: the process's own, read on the class or on an instance;
    // Python never owns it.
    declaredClass<py::class_<Application>>(m, "Application")
        .def_property_readonly_static(
            "audio", [](const py::object&) -> Audio& { return processAudio(); }, py::return_value_policy::reference);
}

} // namespace velmora::bindings
