// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: VertexBuffer
//
// Move-only owner of one OpenGL array buffer.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/GLName.h"

#include <cstdint>

namespace velmora {

class VertexBuffer {
public:
    // Creates the buffer, uploads size bytes of data (which may be null) with
    // the usage hint and leaves the buffer bound.
    VertexBuffer(const void* data, uint32_t size, uint32_t usage);

    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;
    VertexBuffer(VertexBuffer&& other) noexcept = default;
    VertexBuffer& operator=(VertexBuffer&& other) noexcept = default;

    void bind() const;
    void unbind() const;
    // Replaces the storage with size bytes of data (GL_DYNAMIC_DRAW).
    void update(const void* data, uint32_t size);
    // New storage of `size` bytes; draws already queued keep the old one.
    void orphan(uint32_t size);
    // Maps bytes [offset, offset + size) for writing without waiting for
    // queued draws: the caller writes only where none of them reads (past
    // what they use, or after orphan()). Null when the driver refuses.
    void* mapRange(uint32_t offset, uint32_t size);
    void unmap();
    // Deletes the buffer while the context is alive; otherwise does nothing.
    void release();

    uint32_t getRendererID() const { return m_RendererID.get(); }

private:
    GLName m_RendererID;
};

} // namespace velmora
