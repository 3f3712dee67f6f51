// ---------------------------------------------------------------------------
// Velmora :: Audio :: Audio, Sound and Voice
//
// The process's sound, mixed by OpenAL Soft on its own thread and heard on
// the system's output: sound effects decoded whole once (a Sound, cached by
// path) and played on up to kVoiceLimit voices at once (a Voice per play),
// and one piece of music at a time, read from its file as it plays.
//
// Threads: no caller ever makes a call that can wait for the mixer. What a
// caller asks for is queued, and a small service thread of ours applies the
// queue every few milliseconds, notices the voices that ended and keeps the
// music fed. Callers and the service thread share one mutex, held only for a
// few steps of bookkeeping on either side, never around an OpenAL call or
// decoding; the service thread never touches Python. Loading a sound decodes
// and uploads it on the caller's thread (once per path).
//
// Without an output device (no sound card, no sound server: CI, a container)
// everything works in silence: the mix goes to an OpenAL loopback device
// that the service thread renders in real time and throws away, so voices
// still end when their sound ends and music still advances. One line on
// stderr says so, once per process.
//
// An output that goes away while playing (a sound server stopped) is told
// once on stderr; from then on sound plays in silence as without one.
//
// Only one Audio exists at a time (OpenAL's current context is the
// process's), and its Sounds and Voices must not outlive it (Python's do not:
// the process's Audio lives until the interpreter is gone). A forked child
// process has no sound: its calls do nothing.
// ---------------------------------------------------------------------------
#pragma once

#include "Audio/AlObjects.h"
#include "Audio/MusicPlayer.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace velmora {

class Audio;

// One play of a Sound. A handle: after its sound ended, was stopped or was
// cut for a newer one, it answers playing() == false and ignores calls.
class Voice {
public:
    Voice() = default;

    bool playing() const;
    void stop();
    // As Sound::play checks them: std::invalid_argument naming the argument
    // for a value out of range, NaN or infinite (also on an ended voice).
    void setVolume(double volume);
    void setPitch(double pitch);
    void setPan(double pan);

private:
    friend class Audio;
    Voice(Audio* audio, uint16_t slot, uint32_t generation) : m_Audio(audio), m_Slot(slot), m_Generation(generation) {}

    Audio* m_Audio = nullptr;
    uint16_t m_Slot = 0;
    uint32_t m_Generation = 0;
};

// A sound decoded whole and held by OpenAL for the life of its Audio.
class Sound {
public:
    const std::string& path() const { return m_Path; }
    int32_t channels() const { return m_Channels; }
    int32_t sampleRate() const { return m_SampleRate; }
    int64_t frames() const { return m_Frames; }
    double duration() const { return static_cast<double>(m_Frames) / m_SampleRate; }

    // volume >= 0 (1 as recorded; above 1 amplifies), pitch > 0 (2 is an
    // octave up and twice as fast), pan in -1..1 (left to right; a stereo
    // sound keeps its own channels and ignores it). std::invalid_argument
    // naming the argument for a value out of range, NaN or infinite. Past
    // kVoiceLimit voices the oldest non-looping one is cut; when all of them
    // loop, this play is dropped (the Voice answers playing() == false).
    Voice play(double volume = 1.0, double pitch = 1.0, double pan = 0.0, bool loop = false);

private:
    friend class Audio;
    Sound() = default;

    Audio* m_Audio = nullptr;
    std::string m_Path;
    int32_t m_Channels = 0;
    int32_t m_SampleRate = 0;
    int64_t m_Frames = 0;
    audio::AlName m_Buffer;
};

class Audio {
public:
    enum class Output {
        System, // the default output device, mixed in real time (silent without one)
        Manual, // an OpenAL loopback device: no thread; the caller runs update() and render()
    };
    static constexpr int32_t kVoiceLimit = 64;

    // Opens the output and, for Output::System, starts the service thread.
    // std::runtime_error when OpenAL cannot even mix into memory, or while
    // another Audio exists.
    explicit Audio(Output output = Output::System, int32_t manualSampleRate = 48000);
    // shutdown().
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // False when there is no output device and sound plays on in silence.
    bool hasDevice() const { return m_HasDevice; }
    int32_t sampleRate() const { return m_SampleRate; }

    // Decodes the file whole once and keeps it (the same Sound for the same
    // path). std::runtime_error naming the path and the reason for a file
    // that is missing, not audio, damaged or cut short.
    std::shared_ptr<Sound> loadSound(const std::string& path);

    // Replaces any music with this file, streamed from it. The file is
    // opened and its header checked here (std::runtime_error naming the
    // path and the reason, as loadSound); volume as Sound::play's.
    void playMusic(const std::string& path, double volume = 1.0, bool loop = true);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    // True from playMusic to its end, stopMusic or pauseMusic (and again
    // after resumeMusic).
    bool musicPlaying() const;
    void setMusicVolume(double volume);
    // Scales everything heard; volume as Sound::play's.
    void setMasterVolume(double volume);

    // Stops every sound, the service thread and the output, and releases
    // every OpenAL object; later calls do nothing and voices are not
    // playing. Safe to call more than once.
    void shutdown();

    // Output::Manual only (tests, benchmarks): what the service thread does
    // every few milliseconds, and the mix of the next `frames` stereo frames
    // as 32-bit floats. One thread at a time.
    void update();
    void render(float* stereoFrames, int32_t frames);

private:
    friend class Voice;
    friend class Sound;

    enum class Op : uint8_t {
        Start,
        Stop,
        Volume,
        Pitch,
        Pan,
        MusicPlay,
        MusicStop,
        MusicPause,
        MusicResume,
        MusicVolume,
        MasterVolume,
    };
    struct Command {
        Op op;
        uint16_t slot; // the voice, or the music request of MusicPlay
        uint32_t generation;
        int32_t channels;
        bool loop;
        ALuint buffer;
        float volume;
        float pitch;
        float pan;
    };
    struct MusicRequest {
        std::unique_ptr<audio::SoundStream> stream;
        std::string path;
        float volume;
        bool loop;
        uint32_t serial;
    };
    // A voice as callers see it.
    struct VoiceSlot {
        uint32_t generation = 0;
        bool active = false; // playing, or about to
        bool looping = false;
        uint64_t order = 0; // when it started: the oldest is cut first
    };
    // A voice as the service thread drives it.
    struct ServiceVoice {
        audio::AlName source;
        uint32_t generation = 0;
        bool started = false;
    };
    enum class MusicState : uint8_t { None, Playing, Paused };

    Voice play(Sound& sound, double volume, double pitch, double pan, bool loop);
    bool voicePlaying(const Voice& voice) const;
    void voiceCommand(const Voice& voice, Op op, float value);
    void stopVoice(const Voice& voice);

    void openOutput(Output output, int32_t manualSampleRate);
    void makeVoices();
    // Queues a command (m_Lock held) and wakes an idle service thread.
    void post(const Command& command);
    void apply(const Command& command);
    void applyToVoice(const Command& command);
    void noticeLostOutput();
    void reclaimEndedVoices();
    bool busy() const; // service side: anything playing or queued
    void serviceLoop();
    void renderInRealTime(std::chrono::steady_clock::time_point now);

    // Caller side, under m_Lock.
    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::vector<Command> m_Commands;
    std::vector<std::unique_ptr<MusicRequest>> m_MusicRequests;
    std::array<VoiceSlot, kVoiceLimit> m_Slots{};
    std::vector<uint16_t> m_FreeSlots;
    uint64_t m_NextOrder = 0;
    MusicState m_MusicState = MusicState::None;
    uint32_t m_MusicSerial = 0;
    uint32_t m_MusicEndedSerial = 0;
    bool m_Idle = false;
    bool m_Stopping = false;
    bool m_Shut = false;
    std::unordered_map<std::string, std::shared_ptr<Sound>> m_Sounds;

    // Service side.
    std::vector<Command> m_Applying;
    std::vector<std::unique_ptr<MusicRequest>> m_RequestsApplying;
    std::array<ServiceVoice, kVoiceLimit> m_Voices;
    audio::MusicPlayer m_Music;
    uint32_t m_PlayingMusicSerial = 0;
    uint32_t m_EndedMusicSerial = 0; // the latest the callers were told of
    bool m_OutputLost = false;
    std::vector<float> m_Discarded; // the silent mix
    std::chrono::steady_clock::time_point m_RenderStart;
    int64_t m_RenderedFrames = 0;

    // The output.
    audio::AlDevice m_Device;
    audio::AlContext m_Context;
    Output m_Output = Output::System;
    bool m_HasDevice = false;
    bool m_Loopback = false;
    int32_t m_SampleRate = 0;
    std::unique_ptr<std::thread> m_Thread;
};

} // namespace velmora
