// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: VertexBuffer (implementation)
// ---------------------------------------------------------------------------
#include "VertexBuffer.h"

#include "GLCheck.h"

namespace velmora {

namespace {

// Wraps the life of one OpenGL array buffer: the constructor generates and fills it, and update,
// orphan and mapRange bind it before working on its storage. The GL_ARRAY_BUFFER binding is shared
// state that they leave changed.
void deleteBuffer(uint32_t name)
{
    GL_CHECKED(glDeleteBuffers(1, &name));
}

} // namespace

VertexBuffer::VertexBuffer(const void* data, uint32_t size, uint32_t usage)
{
    uint32_t name = 0;
    GL_CHECKED(glGenBuffers(1, &name));
    // Owned before the upload, so an exception further down still destroys the member holding the
    // name.
    m_RendererID = GLName(name, deleteBuffer);
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_RendererID));
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, size, data, usage));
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

void VertexBuffer::orphan(uint32_t size)
{
    bind();
    // Null data allocates without filling: the contents are undefined until written.
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW));
}

void* VertexBuffer::mapRange(uint32_t offset, uint32_t size)
{
    bind();
    void* data = nullptr;
    // Invalidating discards the range's old bytes, so the caller must rewrite all those it needs.
    GL_CHECKED(data = glMapBufferRange(GL_ARRAY_BUFFER, offset, size,
                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT));
    return data;
}

void VertexBuffer::unmap()
{
    // Binds nothing itself: the buffer mapRange() bound must still be the bound one.
    GL_CHECKED(glUnmapBuffer(GL_ARRAY_BUFFER));
}

void VertexBuffer::release()
{
    m_RendererID.release();
}

} // namespace velmora
