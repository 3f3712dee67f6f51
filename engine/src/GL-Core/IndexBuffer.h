// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: IndexBuffer
//
// Move-only owner of one OpenGL element array buffer of 32-bit indices.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/GLName.h"

#include <cstdint>

namespace velmora {

class IndexBuffer {
public:
    // Creates the buffer and uploads count indices (data may be null); every
    // later upload uses the same usage hint.
    IndexBuffer(const uint32_t* data, uint32_t count, uint32_t usage);

    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;
    IndexBuffer(IndexBuffer&& other) noexcept;
    IndexBuffer& operator=(IndexBuffer&& other) noexcept;

    void bind() const;
    void unbind() const;
    void update(const uint32_t* data, uint32_t count);
    // As VertexBuffer's, in indices; binding the buffer attaches it to the
    // bound vertex array.
    void orphan(uint32_t count);
    uint32_t* mapRange(uint32_t first, uint32_t count);
    void unmap();
    void setCount(uint32_t count) { m_Count = count; }
    void release();

    uint32_t getCount() const { return m_Count; }
    uint32_t getUsage() const { return m_Usage; }
    uint32_t getRendererID() const { return m_RendererID.get(); }

private:
    GLName m_RendererID;
    uint32_t m_Count = 0;
    uint32_t m_Usage = 0;
};

} // namespace velmora
