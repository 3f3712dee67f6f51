// ---------------------------------------------------------------------------
// Velmora :: Audio :: Audio, Sound and Voice (implementation)
// ---------------------------------------------------------------------------
#include "Audio.h"

#include "Audio/SoundDecode.h"

#include <AL/alext.h>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// The service thread's step: a play is heard at most this much later than
// the mixer's own step, and music is refilled at least this often.
constexpr auto kServiceTick = std::chrono::milliseconds(5);
// The rate of the loopback device when there is no output device.
constexpr int32_t kSilentSampleRate = 48000;
// Far past what OpenAL Soft mixes (it caps gains and pitches itself): the
// caps only keep a huge value a finite float.
constexpr double kMaxGain = 1.0e6;
constexpr double kMaxPitch = 1.0e6;

std::atomic<bool> g_AudioExists{false};
// Set in a child process made by fork(): it has none of our threads, and
// OpenAL's locks may have been copied held. Nothing is touched there.
std::atomic<bool> g_InForkedChild{false};
std::atomic<bool> g_NoOutputReported{false};

LPALCLOOPBACKOPENDEVICESOFT g_LoopbackOpen = nullptr;
LPALCRENDERSAMPLESSOFT g_RenderSamples = nullptr;

void markForkedChild() { g_InForkedChild.store(true); }

// OpenAL Soft writes its own errors to stderr (a missing sound card, a
// device left open at exit); the engine tells about a missing output in one
// line of its own. A level the user set is kept. Set before OpenAL's first
// call, when it reads its settings.
void quietOpenAL()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);
        pthread_atfork(nullptr, nullptr, markForkedChild);
    });
}

// ALSA's library writes errors of its own to stderr when OpenAL Soft looks
// for a sound card that is not there (a container, CI). While the engine
// opens its output, those go nowhere; afterwards ALSA reports as it always
// does. The library is found among those loaded, whatever its file is named
// (a wheel carries a renamed copy).
class QuietAlsa {
public:
    QuietAlsa()
    {
        std::string path;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* found) {
                if (info->dlpi_name && std::strstr(info->dlpi_name, "libasound")) {
                    *static_cast<std::string*>(found) = info->dlpi_name;
                    return 1;
                }
                return 0;
            },
            &path);
        if (path.empty())
            return;
        m_Library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (m_Library)
            m_SetHandler = reinterpret_cast<SetHandler>(dlsym(m_Library, "snd_lib_error_set_handler"));
        if (m_SetHandler)
            m_SetHandler(ignore);
    }
    ~QuietAlsa()
    {
        if (m_SetHandler)
            m_SetHandler(nullptr); // ALSA's own again
        if (m_Library)
            dlclose(m_Library);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
    using SetHandler = int (*)(Handler);
    static void ignore(const char*, int, const char*, int, const char*, ...) {}

    void* m_Library = nullptr;
    SetHandler m_SetHandler = nullptr;
};

std::string shown(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

float checkedVolume(double volume, const char* name)
{
    if (!std::isfinite(volume) || volume < 0.0)
        throw std::invalid_argument(std::string("[Audio] ") + name + " must be a finite number >= 0 (got "
                                    + shown(volume) + ")");
    return static_cast<float>(std::min(volume, kMaxGain));
}

float checkedPitch(double pitch)
{
    if (!std::isfinite(pitch) || pitch <= 0.0)
        throw std::invalid_argument("[Audio] pitch must be a finite number > 0 (got " + shown(pitch) + ")");
    return std::max(static_cast<float>(std::min(pitch, kMaxPitch)), 1.0e-6f);
}

float checkedPan(double pan)
{
    if (!std::isfinite(pan) || pan < -1.0 || pan > 1.0)
        throw std::invalid_argument("[Audio] pan must be a finite number from -1 to 1 (got " + shown(pan) + ")");
    return static_cast<float>(pan);
}

// On a circle in front of the listener, from hard left to hard right, so
// that OpenAL pans without attenuating.
void placeAt(ALuint source, float pan)
{
    alSource3f(source, AL_POSITION, pan, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - pan * pan)));
}

void nameThisThread()
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "velmora-audio");
#endif
}

} // namespace

// ---------------------------------------------------------------------------
// Voice and Sound
// ---------------------------------------------------------------------------

bool Voice::playing() const { return m_Audio && m_Audio->voicePlaying(*this); }

void Voice::stop()
{
    if (m_Audio)
        m_Audio->stopVoice(*this);
}

void Voice::setVolume(double volume)
{
    const float gain = checkedVolume(volume, "volume");
    if (m_Audio)
        m_Audio->voiceCommand(*this, Audio::Op::Volume, gain);
}

void Voice::setPitch(double pitch)
{
    const float rate = checkedPitch(pitch);
    if (m_Audio)
        m_Audio->voiceCommand(*this, Audio::Op::Pitch, rate);
}

void Voice::setPan(double pan)
{
    const float side = checkedPan(pan);
    if (m_Audio)
        m_Audio->voiceCommand(*this, Audio::Op::Pan, side);
}

Voice Sound::play(double volume, double pitch, double pan, bool loop)
{
    return m_Audio->play(*this, volume, pitch, pan, loop);
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

Audio::Audio(Output output, int32_t manualSampleRate) : m_Output(output)
{
    if (output == Output::Manual && (manualSampleRate < 8000 || manualSampleRate > 192000))
        throw std::invalid_argument("[Audio] manualSampleRate must be 8000 to 192000 (got "
                                    + std::to_string(manualSampleRate) + ")");
    bool none = false;
    if (!g_AudioExists.compare_exchange_strong(none, true))
        throw std::runtime_error("[Audio] Only one Audio may exist at a time");
    try {
        quietOpenAL();
        openOutput(output, manualSampleRate);
        makeVoices();
    } catch (...) {
        for (ServiceVoice& voice : m_Voices)
            voice.source.release();
        m_Music.release();
        m_Context.reset();
        m_Device.reset();
        g_AudioExists.store(false);
        throw;
    }
    for (int32_t slot = kVoiceLimit - 1; slot >= 0; --slot)
        m_FreeSlots.push_back(static_cast<uint16_t>(slot));
    m_Commands.reserve(256);
    m_Applying.reserve(256);
    if (output == Output::System) {
        m_RenderStart = Clock::now();
        m_Thread = std::make_unique<std::thread>([this] { serviceLoop(); });
    }
}

Audio::~Audio() { shutdown(); }

void Audio::openOutput(Output output, int32_t manualSampleRate)
{
    const ALCint sources[] = {ALC_MONO_SOURCES, kVoiceLimit + 1, ALC_STEREO_SOURCES, kVoiceLimit + 1};
    std::string noOutput;
    if (output == Output::System) {
        // OpenAL Soft loads its output libraries at its first call.
        alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT");
        QuietAlsa quiet;
        if (ALCdevice* device = alcOpenDevice(nullptr)) {
            m_Device = audio::AlDevice(device);
            // A 20 ms mixing step where OpenAL Soft takes the request; plain
            // stereo, never the headphone filters.
            const ALCint attributes[] = {ALC_REFRESH, 50, ALC_HRTF_SOFT, ALC_FALSE, sources[0], sources[1],
                                         sources[2], sources[3], 0};
            m_Context = audio::AlContext(alcCreateContext(device, attributes));
            if (m_Context) {
                m_HasDevice = true;
                alcGetIntegerv(device, ALC_FREQUENCY, 1, &m_SampleRate);
            } else {
                noOutput = "OpenAL Soft could not mix for the output device";
                m_Device.reset();
            }
        } else {
            noOutput = "OpenAL Soft found no sound server or sound card to play on";
        }
    }
    if (!m_Context) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            throw std::runtime_error("[Audio] OpenAL has no loopback device (ALC_SOFT_loopback)");
        g_LoopbackOpen = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        g_RenderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        const int32_t rate = output == Output::Manual ? manualSampleRate : kSilentSampleRate;
        ALCdevice* device = g_LoopbackOpen ? g_LoopbackOpen(nullptr) : nullptr;
        if (!device || !g_RenderSamples)
            throw std::runtime_error("[Audio] OpenAL Soft could not open a loopback device");
        m_Device = audio::AlDevice(device);
        // Floats without the limiter: a mix read back is the exact sum.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                     sources[0], sources[1], sources[2], sources[3], 0};
        m_Context = audio::AlContext(alcCreateContext(device, attributes));
        if (!m_Context)
            throw std::runtime_error("[Audio] OpenAL Soft could not mix into memory");
        m_Loopback = true;
        m_SampleRate = rate;
    }
    if (!noOutput.empty() && !g_NoOutputReported.exchange(true)) {
        std::fprintf(stderr, "[Audio] No sound output: %s; sound plays on in silence.\n", noOutput.c_str());
        std::fflush(stderr);
    }
}

void Audio::makeVoices()
{
    if (!alIsExtensionPresent("AL_SOFT_direct_channels"))
        throw std::runtime_error("[Audio] OpenAL has no direct channels (AL_SOFT_direct_channels)");
    // Pan places a voice on a circle around the listener: no distance, no
    // attenuation.
    alDistanceModel(AL_NONE);
    for (ServiceVoice& voice : m_Voices) {
        voice.source = audio::AlName::makeSource();
        if (!voice.source)
            throw std::runtime_error("[Audio] OpenAL Soft could not make " + std::to_string(kVoiceLimit) + " voices");
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(voice.source, AL_MAX_GAIN, static_cast<float>(kMaxGain));
    }
    if (!m_Music.create())
        throw std::runtime_error("[Audio] OpenAL Soft could not make the music source");
}

void Audio::shutdown()
{
    if (g_InForkedChild.load()) {
        // Our threads and OpenAL's are the parent's: leave everything be.
        (void)m_Thread.release();
        m_Context.abandon();
        m_Device.abandon();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Shut)
            return;
        m_Shut = true;
        m_Stopping = true;
        m_Commands.clear();
        m_MusicRequests.clear();
        for (VoiceSlot& slot : m_Slots)
            slot.active = false;
        m_FreeSlots.clear();
        m_MusicState = MusicState::None;
    }
    m_Wake.notify_all();
    if (m_Thread) {
        m_Thread->join();
        m_Thread.reset();
    }
    // The service side is this thread's now.
    for (ServiceVoice& voice : m_Voices) {
        if (voice.source) {
            alSourceStop(voice.source);
            alSourcei(voice.source, AL_BUFFER, 0);
        }
        voice.source.release();
        voice.started = false;
    }
    m_Music.release();
    m_Applying.clear();
    m_RequestsApplying.clear();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& entry : m_Sounds)
            entry.second->m_Buffer.release();
        m_Sounds.clear();
    }
    m_Context.reset();
    m_Device.reset();
    g_AudioExists.store(false);
}

// ---------------------------------------------------------------------------
// The caller's side
// ---------------------------------------------------------------------------

std::shared_ptr<Sound> Audio::loadSound(const std::string& path)
{
    bool live = !g_InForkedChild.load();
    if (live) {
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto found = m_Sounds.find(path);
        if (found != m_Sounds.end())
            return found->second;
        live = !m_Shut;
    }
    audio::DecodedSound decoded = audio::decodeSoundFile(path);
    if (!decoded.ok())
        throw std::runtime_error("[Audio] Could not load sound \"" + path + "\": " + decoded.error + ".");
    std::shared_ptr<Sound> sound(new Sound());
    sound->m_Audio = this;
    sound->m_Path = path;
    sound->m_Channels = decoded.channels;
    sound->m_SampleRate = decoded.sampleRate;
    sound->m_Frames = decoded.frames;
    // After shutdown a sound is still read (and its errors told) but not
    // kept: it plays nothing.
    if (!live)
        return sound;
    sound->m_Buffer = audio::AlName::makeBuffer();
    if (sound->m_Buffer) {
        alGetError();
        alBufferData(sound->m_Buffer, decoded.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     decoded.samples.data(), static_cast<ALsizei>(decoded.samples.size() * sizeof(int16_t)),
                     decoded.sampleRate);
        if (alGetError() != AL_NO_ERROR)
            sound->m_Buffer.release();
    }
    if (!sound->m_Buffer)
        throw std::runtime_error("[Audio] Could not load sound \"" + path
                                 + "\": OpenAL Soft could not take its samples (out of memory?).");
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Shut) {
        sound->m_Buffer.release();
        return sound;
    }
    // Another thread may have loaded the same path meanwhile: one Sound.
    return m_Sounds.emplace(path, sound).first->second;
}

Voice Audio::play(Sound& sound, double volume, double pitch, double pan, bool loop)
{
    const float gain = checkedVolume(volume, "volume");
    const float rate = checkedPitch(pitch);
    const float side = checkedPan(pan);
    if (g_InForkedChild.load())
        return {};
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Shut || !sound.m_Buffer)
        return {};
    uint16_t slot = 0;
    if (!m_FreeSlots.empty()) {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        // Every voice is busy: the oldest that does not loop makes way.
        int oldest = -1;
        for (int i = 0; i < kVoiceLimit; ++i)
            if (!m_Slots[i].looping && (oldest < 0 || m_Slots[i].order < m_Slots[oldest].order))
                oldest = i;
        if (oldest < 0)
            return {};
        slot = static_cast<uint16_t>(oldest);
    }
    VoiceSlot& voice = m_Slots[slot];
    if (++voice.generation == 0) // 0 is no voice's
        voice.generation = 1;
    voice.active = true;
    voice.looping = loop;
    voice.order = m_NextOrder++;
    post({Op::Start, slot, voice.generation, sound.m_Channels, loop, sound.m_Buffer.get(), gain, rate, side});
    return Voice(this, slot, voice.generation);
}

bool Audio::voicePlaying(const Voice& voice) const
{
    if (g_InForkedChild.load())
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    const VoiceSlot& slot = m_Slots[voice.m_Slot];
    return !m_Shut && slot.active && slot.generation == voice.m_Generation;
}

void Audio::voiceCommand(const Voice& voice, Op op, float value)
{
    if (g_InForkedChild.load())
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    const VoiceSlot& slot = m_Slots[voice.m_Slot];
    if (m_Shut || !slot.active || slot.generation != voice.m_Generation)
        return;
    post({op, voice.m_Slot, voice.m_Generation, 0, false, 0, value, value, value});
}

void Audio::stopVoice(const Voice& voice)
{
    if (g_InForkedChild.load())
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    VoiceSlot& slot = m_Slots[voice.m_Slot];
    if (m_Shut || !slot.active || slot.generation != voice.m_Generation)
        return;
    slot.active = false;
    m_FreeSlots.push_back(voice.m_Slot);
    post({Op::Stop, voice.m_Slot, voice.m_Generation, 0, false, 0, 0.0f, 0.0f, 0.0f});
}

void Audio::playMusic(const std::string& path, double volume, bool loop)
{
    const float gain = checkedVolume(volume, "volume");
    if (g_InForkedChild.load())
        return;
    std::string why;
    std::unique_ptr<audio::SoundStream> stream = audio::SoundStream::open(path, why);
    if (!stream)
        throw std::runtime_error("[Audio] Could not play music \"" + path + "\": " + why + ".");
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Shut)
        return;
    const uint32_t serial = ++m_MusicSerial;
    m_MusicState = MusicState::Playing;
    m_MusicRequests.push_back(std::make_unique<MusicRequest>(MusicRequest{std::move(stream), path, gain, loop, serial}));
    post({Op::MusicPlay, static_cast<uint16_t>(m_MusicRequests.size() - 1), serial, 0, loop, 0, gain, 0.0f, 0.0f});
}

void Audio::stopMusic()
{
    if (g_InForkedChild.load())
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Shut || m_MusicState == MusicState::None)
        return;
    m_MusicState = MusicState::None;
    post({Op::MusicStop, 0, 0, 0, false, 0, 0.0f, 0.0f, 0.0f});
}

void Audio::pauseMusic()
{
    if (g_InForkedChild.load())
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Shut || m_MusicState != MusicState::Playing || m_MusicEndedSerial == m_MusicSerial)
        return;
    m_MusicState = MusicState::Paused;
    post({Op::MusicPause, 0, 0, 0, false, 0, 0.0f, 0.0f, 0.0f});
}

void Audio::resumeMusic()
{
    if (g_InForkedChild.load())
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Shut || m_MusicState != MusicState::Paused)
        return;
    m_MusicState = MusicState::Playing;
    post({Op::MusicResume, 0, 0, 0, false, 0, 0.0f, 0.0f, 0.0f});
}

bool Audio::musicPlaying() const
{
    if (g_InForkedChild.load())
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    return !m_Shut && m_MusicState == MusicState::Playing && m_MusicEndedSerial != m_MusicSerial;
}

void Audio::setMusicVolume(double volume)
{
    const float gain = checkedVolume(volume, "volume");
    if (g_InForkedChild.load())
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Shut)
        post({Op::MusicVolume, 0, 0, 0, false, 0, gain, 0.0f, 0.0f});
}

void Audio::setMasterVolume(double volume)
{
    const float gain = checkedVolume(volume, "volume");
    if (g_InForkedChild.load())
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Shut)
        post({Op::MasterVolume, 0, 0, 0, false, 0, gain, 0.0f, 0.0f});
}

void Audio::post(const Command& command)
{
    m_Commands.push_back(command);
    // Only an idle service thread sleeps without a deadline: a busy one
    // takes the queue at its next step, and the caller makes no system call.
    if (m_Idle) {
        m_Idle = false;
        m_Wake.notify_one();
    }
}

// ---------------------------------------------------------------------------
// The service side
// ---------------------------------------------------------------------------

void Audio::update()
{
    if (!m_Context)
        return;
    noticeLostOutput();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Applying.swap(m_Commands);
        m_RequestsApplying.swap(m_MusicRequests);
    }
    for (const Command& command : m_Applying)
        apply(command);
    m_Applying.clear();
    m_RequestsApplying.clear();
    reclaimEndedVoices();
    // Without an output a piece cannot play: it ends at once (feeding it
    // would decode it as fast as the machine goes).
    if (m_OutputLost)
        m_Music.stop();
    if ((m_Music.feed() || m_OutputLost) && m_EndedMusicSerial != m_PlayingMusicSerial) {
        m_EndedMusicSerial = m_PlayingMusicSerial;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_MusicEndedSerial = m_PlayingMusicSerial;
    }
}

void Audio::noticeLostOutput()
{
    if (!m_HasDevice || m_OutputLost)
        return;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(m_Device.get(), ALC_CONNECTED, 1, &connected);
    if (connected)
        return;
    // OpenAL Soft stops every source of a device that went away (a sound
    // server stopped, a card unplugged): voices end, music ends, and new
    // ones end at once.
    m_OutputLost = true;
    std::fprintf(stderr, "[Audio] The sound output went away; sound plays on in silence.\n");
    std::fflush(stderr);
}

void Audio::apply(const Command& command)
{
    switch (command.op) {
    case Op::Start:
    case Op::Stop:
    case Op::Volume:
    case Op::Pitch:
    case Op::Pan:
        applyToVoice(command);
        break;
    case Op::MusicPlay: {
        MusicRequest& request = *m_RequestsApplying[command.slot];
        m_Music.start(std::move(request.stream), std::move(request.path), request.volume, request.loop);
        m_PlayingMusicSerial = request.serial;
        break;
    }
    case Op::MusicStop:
        m_Music.stop();
        break;
    case Op::MusicPause:
        m_Music.pause();
        break;
    case Op::MusicResume:
        m_Music.resume();
        break;
    case Op::MusicVolume:
        m_Music.setVolume(command.volume);
        break;
    case Op::MasterVolume:
        alListenerf(AL_GAIN, command.volume);
        break;
    }
}

void Audio::applyToVoice(const Command& command)
{
    ServiceVoice& voice = m_Voices[command.slot];
    const ALuint source = voice.source;
    // Changes reach the play they were meant for, not a later one.
    const bool sameVoice = voice.started && voice.generation == command.generation;
    switch (command.op) {
    case Op::Start:
        alSourceStop(source); // the voice cut for this one
        alSourcei(source, AL_BUFFER, static_cast<ALint>(command.buffer));
        // Stereo channels go to the matching speakers as recorded.
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, command.channels == 2 ? AL_TRUE : AL_FALSE);
        alSourcef(source, AL_GAIN, command.volume);
        alSourcef(source, AL_PITCH, command.pitch);
        placeAt(source, command.pan);
        alSourcei(source, AL_LOOPING, command.loop ? AL_TRUE : AL_FALSE);
        alSourcePlay(source);
        voice.generation = command.generation;
        voice.started = true;
        break;
    case Op::Stop:
        if (sameVoice) {
            alSourceStop(source);
            voice.started = false;
        }
        break;
    case Op::Volume:
        if (sameVoice)
            alSourcef(source, AL_GAIN, command.volume);
        break;
    case Op::Pitch:
        if (sameVoice)
            alSourcef(source, AL_PITCH, command.pitch);
        break;
    case Op::Pan:
        if (sameVoice)
            placeAt(source, command.pan);
        break;
    default:
        break;
    }
}

void Audio::reclaimEndedVoices()
{
    std::array<uint16_t, kVoiceLimit> ended{};
    int count = 0;
    for (int i = 0; i < kVoiceLimit; ++i) {
        ServiceVoice& voice = m_Voices[i];
        if (!voice.started)
            continue;
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            voice.started = false;
            ended[count++] = static_cast<uint16_t>(i);
        }
    }
    if (count == 0)
        return;
    std::lock_guard<std::mutex> lock(m_Lock);
    for (int i = 0; i < count; ++i) {
        VoiceSlot& slot = m_Slots[ended[i]];
        // Unless the caller stopped it already or started it again since.
        if (slot.active && slot.generation == m_Voices[ended[i]].generation) {
            slot.active = false;
            m_FreeSlots.push_back(ended[i]);
        }
    }
}

bool Audio::busy() const
{
    if (m_Loopback || m_Music.active())
        return true;
    for (const ServiceVoice& voice : m_Voices)
        if (voice.started)
            return true;
    return false;
}

void Audio::serviceLoop()
{
    nameThisThread();
    Clock::time_point next = Clock::now();
    std::unique_lock<std::mutex> lock(m_Lock);
    while (!m_Stopping) {
        lock.unlock();
        update();
        const Clock::time_point now = Clock::now();
        if (m_Loopback)
            renderInRealTime(now);
        const bool ticking = busy();
        lock.lock();
        if (m_Stopping)
            break;
        if (ticking || !m_Commands.empty()) {
            next += kServiceTick;
            if (next <= now) // late (a busy machine): no burst of catching up
                next = now + kServiceTick;
            m_Wake.wait_until(lock, next, [this] { return m_Stopping; });
        } else {
            // Nothing plays: sleep until a caller posts something. (With a
            // deadline, however far: the untimed wait of GCC 12's C++ runtime
            // is a newer symbol than the wheels' manylinux policy allows.)
            m_Idle = true;
            while (!m_Wake.wait_until(lock, Clock::now() + std::chrono::hours(1),
                                      [this] { return m_Stopping || !m_Commands.empty(); })) {
            }
            m_Idle = false;
            next = Clock::now();
        }
    }
}

void Audio::renderInRealTime(Clock::time_point now)
{
    // As many frames as a real device would have played by now, at most a
    // quarter of a second of them after a stall.
    const double seconds = std::chrono::duration<double>(now - m_RenderStart).count();
    const int64_t due = static_cast<int64_t>(seconds * m_SampleRate);
    const int64_t cap = m_SampleRate / 4;
    if (due - m_RenderedFrames > cap)
        m_RenderedFrames = due - cap;
    constexpr int32_t kSlice = 1024;
    m_Discarded.resize(static_cast<std::size_t>(kSlice) * 2);
    while (m_RenderedFrames < due) {
        const int32_t frames = static_cast<int32_t>(std::min<int64_t>(kSlice, due - m_RenderedFrames));
        render(m_Discarded.data(), frames);
        m_RenderedFrames += frames;
    }
}

void Audio::render(float* stereoFrames, int32_t frames)
{
    if (frames <= 0)
        return;
    if (!m_Loopback || !m_Context) {
        std::fill(stereoFrames, stereoFrames + static_cast<std::size_t>(frames) * 2, 0.0f);
        return;
    }
    g_RenderSamples(m_Device.get(), stereoFrames, frames);
}

} // namespace velmora
