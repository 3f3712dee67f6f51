// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: IndexBuffer (implementation)
// ---------------------------------------------------------------------------
#include "IndexBuffer.h"

#include "GLCheck.h"

#include <utility>

namespace velmora {

namespace {

// Indices are always 32-bit; the byte size is computed in 64 bits.
GLsizeiptr indexBytes(uint32_t count)
{
    // A count of 1,073,741,824 gives 4,294,967,296 bytes, which 32-bit arithmetic would wrap to 0.
    return static_cast<GLsizeiptr>(static_cast<uint64_t>(count) * sizeof(uint32_t));
}

void deleteBuffer(uint32_t name)
{
    GL_CHECKED(glDeleteBuffers(1, &name));
}

} // namespace

IndexBuffer::IndexBuffer(const uint32_t* data, uint32_t count, uint32_t usage) : m_Count(count), m_Usage(usage)
{
    uint32_t name = 0;
    GL_CHECKED(glGenBuffers(1, &name));
    m_RendererID = GLName(name, deleteBuffer);
    // This also attaches the new buffer to whichever vertex array is bound at construction.
    GL_CHECKED(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_RendererID));
    GL_CHECKED(glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes(count), data, usage));
}

IndexBuffer::IndexBuffer(IndexBuffer&& other) noexcept
    : m_RendererID(std::move(other.m_RendererID)), m_Count(other.m_Count), m_Usage(other.m_Usage)
{
    other.m_Count = 0;
}

IndexBuffer& IndexBuffer::operator=(IndexBuffer&& other) noexcept
{
    // Without this test, self-assignment would end with m_Count set to 0.
    if (this != &other) {
        m_RendererID = std::move(other.m_RendererID);
        m_Count = other.m_Count;
        m_Usage = other.m_Usage;
        other.m_Count = 0;
    }
    return *this;
}

void IndexBuffer::bind() const
{
    GL_CHECKED(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_RendererID));
}

// Called while a vertex array is bound, this detaches that array's index buffer.
void IndexBuffer::unbind() const
{
    GL_CHECKED(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void IndexBuffer::update(const uint32_t* data, uint32_t count)
{
    m_Count = count;
    // The element buffer binding belongs to whichever vertex array is bound.
    bind();
    GL_CHECKED(glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes(count), data, m_Usage));
}

// Null data gives the buffer a fresh, uninitialised store, while draws already issued keep the old
// one. m_Count is left alone; setCount changes it.
void IndexBuffer::orphan(uint32_t count)
{
    bind();
    GL_CHECKED(glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes(count), nullptr, m_Usage));
}

// Both arguments are in indices: first 6 and count 12 map bytes 24 to 71. OpenGL does not wait for
// draws still reading the range, and its old contents become undefined, so write every index that
// will be drawn.
uint32_t* IndexBuffer::mapRange(uint32_t first, uint32_t count)
{
    bind();
    void* data = nullptr;
    GL_CHECKED(data = glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, indexBytes(first), indexBytes(count),
                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT));
    return static_cast<uint32_t*>(data);
}

// Binds nothing itself, so the buffer mapped by mapRange must still be the bound element array
// buffer.
void IndexBuffer::unmap()
{
    GL_CHECKED(glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER));
}

void IndexBuffer::release()
{
    m_RendererID.release();
}

} // namespace velmora
