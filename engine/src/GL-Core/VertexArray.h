// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: VertexArray and VertexLayout
//
// A VertexLayout says how the floats of one vertex split into attributes;
// VertexArray (move-only owner of a vertex array object) turns it into
// attribute pointers.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/GLName.h"

#include <cstdint>
#include <vector>

namespace velmora {

class VertexBuffer;

struct VertexLayoutElement {
    uint32_t type;
    uint32_t count;
    uint8_t normalized;
    uint32_t offset;
};

class VertexLayout {
public:
    // Appends a float attribute of count components at the current stride.
    void pushFloat(uint32_t count);
    // Appends an attribute of another OpenGL component type (GL_INT,
    // GL_UNSIGNED_BYTE, ...), sized as that type; throws
    // std::invalid_argument for a type that is not a vertex component type.
    void push(uint32_t type, uint32_t count, bool normalized);

    const std::vector<VertexLayoutElement>& getElements() const { return m_Elements; }
    uint32_t getStride() const { return m_Stride; }

private:
    std::vector<VertexLayoutElement> m_Elements;
    uint32_t m_Stride = 0;
};

class VertexArray {
public:
    VertexArray();

    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;
    VertexArray(VertexArray&& other) noexcept = default;
    VertexArray& operator=(VertexArray&& other) noexcept = default;

    void bind() const;
    void unbind() const;
    // Binds this array and the buffer and sets one attribute pointer per
    // layout element; leaves both bound.
    void addBuffer(const VertexBuffer& vb, const VertexLayout& layout);
    void release();

    uint32_t getRendererID() const { return m_RendererID.get(); }

private:
    GLName m_RendererID;
};

} // namespace velmora
