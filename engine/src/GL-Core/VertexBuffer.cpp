// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: VertexBuffer (implementation)
// ---------------------------------------------------------------------------
#include "VertexBuffer.h"

#include "GLCheck.h"

namespace velmora {

VertexBuffer::VertexBuffer(const void* data, uint32_t size, uint32_t usage)
{
    m_RendererID = 0;
    GL_CHECKED(glGenBuffers(1, &m_RendererID));
    m_ContextGeneration = g_GLContextGeneration;
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_RendererID));
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, size, data, usage));
}

VertexBuffer::~VertexBuffer()
{
    release();
}

VertexBuffer::VertexBuffer(VertexBuffer&& other) noexcept
    : m_RendererID(other.m_RendererID), m_ContextGeneration(other.m_ContextGeneration)
{
    other.m_RendererID = 0;
}

VertexBuffer& VertexBuffer::operator=(VertexBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_RendererID = other.m_RendererID;
        m_ContextGeneration = other.m_ContextGeneration;
        other.m_RendererID = 0;
    }
    return *this;
}

void VertexBuffer::bind() const
{
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_RendererID));
}

void VertexBuffer::unbind() const
{
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

void VertexBuffer::update(const void* data, uint32_t size)
{
    bind();
    // One call: new storage (so the driver need not wait for draws still
    // reading the old contents) filled with the data.
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, size, data, GL_DYNAMIC_DRAW));
}

void VertexBuffer::release()
{
    // Once the context is gone its names went with it: no call at all.
    if (gl::canRelease(m_RendererID, m_ContextGeneration)) {
        GL_CHECKED(glDeleteBuffers(1, &m_RendererID));
        m_RendererID = 0;
    }
}

} // namespace velmora
