// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: GLName (implementation)
// ---------------------------------------------------------------------------
#include "GLName.h"

#include "GLCheck.h"

namespace velmora {

// Stamps each name with the context generation current at construction; moves carry that stamp
// along, and release() compares it before calling the deleter.
GLName::GLName(uint32_t name, Deleter deleter)
    : m_Name(name), m_ContextGeneration(g_GLContextGeneration), m_Delete(deleter)
{
}

GLName::GLName(GLName&& other) noexcept
    : m_Name(other.m_Name), m_ContextGeneration(other.m_ContextGeneration), m_Delete(other.m_Delete)
{
    // Leaves one owner: canRelease() refuses 0, so the destructor of `other` deletes nothing.
    other.m_Name = 0;
}

GLName& GLName::operator=(GLName&& other) noexcept
{
    if (this != &other) {
        // Must precede the copies, which overwrite the old name, generation and deleter it needs.
        release();
        m_Name = other.m_Name;
        m_ContextGeneration = other.m_ContextGeneration;
        m_Delete = other.m_Delete;
        other.m_Name = 0;
    }
    return *this;
}

void GLName::release()
{
    if (m_Delete && gl::canRelease(m_Name, m_ContextGeneration)) {
        m_Delete(m_Name);
        // Makes a later release(), such as the destructor's, do nothing.
        m_Name = 0;
    }
}

} // namespace velmora
