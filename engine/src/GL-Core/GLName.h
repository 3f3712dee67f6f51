// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: GLName
//
// Move-only holder of one OpenGL object name, the context it was made in and
// the function that deletes it. Every GL owner keeps its name in one of
// these, so the release rule lives in one place: a name is deleted once, and
// only while the context that made it is alive; a moved-from holder holds 0.
// ---------------------------------------------------------------------------
#pragma once

#include <cstdint>

namespace velmora {

class GLName {
public:
    using Deleter = void (*)(uint32_t name);

    GLName() = default;
    // Takes a freshly made name of the current context.
    GLName(uint32_t name, Deleter deleter);
    ~GLName() { release(); }

    GLName(const GLName&) = delete;
    GLName& operator=(const GLName&) = delete;
    GLName(GLName&& other) noexcept;
    // Releases the held name first.
    GLName& operator=(GLName&& other) noexcept;

    uint32_t get() const { return m_Name; }
    operator uint32_t() const { return m_Name; }

    // Deletes the object while its context is alive, then holds 0. Once the
    // context is gone its names went with it: no call at all.
    void release();

private:
    uint32_t m_Name = 0;
    uint32_t m_ContextGeneration = 0;
    Deleter m_Delete = nullptr;
};

} // namespace velmora
