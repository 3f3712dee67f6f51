// ---------------------------------------------------------------------------
// Velmora :: Audio :: OpenAL owners (implementation)
// ---------------------------------------------------------------------------
#include "AlObjects.h"

#include <atomic>
#include <utility>

namespace velmora::audio {

namespace {

// Each new context gets the next count, and a name records the count of the
// context it was made in: a name of an older context is gone with it.
std::atomic<uint32_t> g_ContextGeneration{0};
std::atomic<bool> g_ContextAlive{false};

} // namespace

AlDevice::AlDevice(AlDevice&& other) noexcept : m_Device(std::exchange(other.m_Device, nullptr)) {}

AlDevice& AlDevice::operator=(AlDevice&& other) noexcept
{
    // Without this check a self-move would close the device and leave the owner empty.
    if (this != &other) {
        reset();
        m_Device = std::exchange(other.m_Device, nullptr);
    }
    return *this;
}

void AlDevice::reset()
{
    if (m_Device)
        alcCloseDevice(std::exchange(m_Device, nullptr));
}

AlContext::AlContext(ALCcontext* context) : m_Context(context)
{
    if (m_Context) {
        alcMakeContextCurrent(m_Context);
        // The count goes up before the flag is set, so a name of an older context cannot find the
        // flag true while its own count still stands.
        g_ContextGeneration.fetch_add(1);
        g_ContextAlive.store(true);
    }
}

AlContext::AlContext(AlContext&& other) noexcept : m_Context(std::exchange(other.m_Context, nullptr)) {}

AlContext& AlContext::operator=(AlContext&& other) noexcept
{
    if (this != &other) {
        reset();
        m_Context = std::exchange(other.m_Context, nullptr);
    }
    return *this;
}

void AlContext::reset()
{
    // An empty owner must return before the flag is touched. Audio::openOutput moves a new context
    // into an empty m_Context, and that context has already set the flag; clearing it here would
    // make later releases skip their delete.
    if (!m_Context)
        return;
    g_ContextAlive.store(false);
    if (alcGetCurrentContext() == m_Context)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(std::exchange(m_Context, nullptr));
}

void AlContext::abandon()
{
    g_ContextAlive.store(false);
    m_Context = nullptr;
}

AlName::AlName(ALuint name, Deleter deleter)
    : m_Name(name), m_ContextGeneration(g_ContextGeneration.load()), m_Delete(deleter)
{
}

AlName::AlName(AlName&& other) noexcept
    : m_Name(std::exchange(other.m_Name, 0)), m_ContextGeneration(other.m_ContextGeneration), m_Delete(other.m_Delete)
{
}

AlName& AlName::operator=(AlName&& other) noexcept
{
    if (this != &other) {
        release();
        m_Name = std::exchange(other.m_Name, 0);
        m_ContextGeneration = other.m_ContextGeneration;
        m_Delete = other.m_Delete;
    }
    return *this;
}

AlName AlName::makeBuffer()
{
    ALuint name = 0;
    // Clears an error left by an earlier call, which the check below would otherwise take for a
    // failure of alGenBuffers.
    alGetError();
    alGenBuffers(1, &name);
    if (alGetError() != AL_NO_ERROR)
        return {};
    return AlName(name, alDeleteBuffers);
}

AlName AlName::makeSource()
{
    ALuint name = 0;
    alGetError();
    alGenSources(1, &name);
    if (alGetError() != AL_NO_ERROR)
        return {};
    return AlName(name, alDeleteSources);
}

void AlName::release()
{
    // A name made under count 1 is not deleted once count 2 is current, since the same number may
    // belong to another object there. A name of 0, as a move or a failed make leaves behind, makes
    // no call either.
    if (m_Name && m_Delete && g_ContextAlive.load() && m_ContextGeneration == g_ContextGeneration.load())
        m_Delete(1, &m_Name);
    m_Name = 0;
}

} // namespace velmora::audio
