// ---------------------------------------------------------------------------
// Velmora :: Audio :: OpenAL owners
//
// Move-only owners of the OpenAL device, the context and the buffer and
// source names made in it. The release rule lives here, as GLName keeps it
// for OpenGL: a name is deleted once, and only while the context that made
// it is alive; once the context is destroyed its names went with it, and
// their owners make no call at all. Only one context exists at a time (one
// Audio), made current for the whole process.
// ---------------------------------------------------------------------------
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>

namespace velmora::audio {

class AlDevice {
public:
    AlDevice() = default;
    explicit AlDevice(ALCdevice* device) : m_Device(device) {}
    ~AlDevice() { reset(); }
    AlDevice(const AlDevice&) = delete;
    AlDevice& operator=(const AlDevice&) = delete;
    AlDevice(AlDevice&& other) noexcept;
    AlDevice& operator=(AlDevice&& other) noexcept;

    ALCdevice* get() const { return m_Device; }
    explicit operator bool() const { return m_Device != nullptr; }
    // Closes the device (its context must be gone).
    void reset();
    // Forgets the device without a call (see AlContext::abandon).
    void abandon() { m_Device = nullptr; }

private:
    ALCdevice* m_Device = nullptr;
};

class AlContext {
public:
    AlContext() = default;
    // Takes a new context and makes it current.
    explicit AlContext(ALCcontext* context);
    ~AlContext() { reset(); }
    AlContext(const AlContext&) = delete;
    AlContext& operator=(const AlContext&) = delete;
    AlContext(AlContext&& other) noexcept;
    AlContext& operator=(AlContext&& other) noexcept;

    ALCcontext* get() const { return m_Context; }
    explicit operator bool() const { return m_Context != nullptr; }
    // Makes no context current and destroys this one: every name made in it
    // is gone.
    void reset();
    // Forgets the context without a call (a forked child, where OpenAL's
    // threads and locks are not its own): its names are taken as gone.
    void abandon();

private:
    ALCcontext* m_Context = nullptr;
};

class AlName {
public:
    using Deleter = void(AL_APIENTRY*)(ALsizei count, const ALuint* names);

    AlName() = default;
    ~AlName() { release(); }
    AlName(const AlName&) = delete;
    AlName& operator=(const AlName&) = delete;
    AlName(AlName&& other) noexcept;
    AlName& operator=(AlName&& other) noexcept;

    // A new buffer or source of the current context; 0 inside when OpenAL
    // could not make one.
    static AlName makeBuffer();
    static AlName makeSource();

    ALuint get() const { return m_Name; }
    operator ALuint() const { return m_Name; }

    // Deletes the object while its context is alive, then holds 0.
    void release();

private:
    AlName(ALuint name, Deleter deleter);

    ALuint m_Name = 0;
    uint32_t m_ContextGeneration = 0;
    Deleter m_Delete = nullptr;
};

} // namespace velmora::audio
